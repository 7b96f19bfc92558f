#include "check/imfcheckcommand.h"

#include "check/dayfilecheck.h"
#include "version.h"

namespace {

const char* const Usage =
    "Usage: imfcheck [--values] FILE...\n"
    "Checks IMFV1.22 day files (1-minute and 5-second) and IAGA-2002 files and reports\n"
    "for each whether its structure holds, its first errors, the number of values and\n"
    "missing values, the first and last time and each component's minimum and maximum.\n"
    "  --values    print every record as time,X,Y,Z,F instead (CSV, a missing value as\n"
    "              an empty field); the reports of files that do not hold go to the\n"
    "              error output\n"
    "  -h, --help  this text\n"
    "  --version   the version\n"
    "Exit status: 0 every file holds, 1 a file does not, 2 usage error.\n";

} // namespace

int RunImfCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    bool values = false;
    bool optionsEnd = false;
    std::vector<std::string> files;
    for (const std::string& arg : args) {
        if (!optionsEnd && arg == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && (arg == "--help" || arg == "-h")) {
            out << Usage;
            return 0;
        } else if (!optionsEnd && arg == "--version") {
            out << "imfcheck " << ImfVersion << '\n';
            return 0;
        } else if (!optionsEnd && arg == "--values") {
            values = true;
        } else if (!optionsEnd && arg.size() > 1 && arg[0] == '-') {
            err << "imfcheck: unknown option " << arg << "\n" << Usage;
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        err << "imfcheck: no file given\n" << Usage;
        return 2;
    }
    bool allHold = true;
    for (const std::string& file : files) {
        const TDayFileCheck check = CheckDayFile(file);
        allHold = allHold && check.Holds();
        if (!values)
            out << FormatCheckReport(check);
        else {
            out << FormatValuesCsv(check);
            if (!check.Holds())
                err << FormatCheckReport(check);
        }
    }
    out.flush();
    return allHold ? 0 : 1;
}
