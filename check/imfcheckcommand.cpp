// SPDX-License-Identifier: BSD-3-Clause
#include "check/imfcheckcommand.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "check/dayfilecheck.h"
#include "check/dayfilefolder.h"
#include "version.h"

namespace {

const char* const Usage =
    "Usage: imfcheck [--values] [--partial] FILE|FOLDER...\n"
    "Checks IMFV1.22 day files (1-minute and 5-second) and IAGA-2002 files and reports\n"
    "for each whether its structure holds, its first errors, the number of values and\n"
    "missing values, the first and last time and each component's minimum and maximum.\n"
    "A FOLDER stands for every day file under it (subfolders too), in name order.\n"
    "  --values    print every record as time,X,Y,Z,F instead (CSV, a missing value as\n"
    "              an empty field); the reports of files that do not hold go to the\n"
    "              error output\n"
    "  --partial   accept IAGA-2002 files that start after 00:00 or end before the\n"
    "              day's last grid time (IMFV1.22 files may hold any whole hours\n"
    "              either way)\n"
    "  -h, --help  this text\n"
    "  --version   the version\n"
    "Exit status: 0 every file holds, 1 a file does not hold or cannot be read (or the\n"
    "report cannot be written), 2 usage error.\n";

// One argument: the file, or the day files under the folder (an entry with an
// error for a folder that cannot be read or holds none).
std::vector<TFolderEntry> Entries(const std::string& arg)
{
    // The error_code overload keeps a path that cannot be examined from throwing here; it is then
    // taken as a file, and its check reports why it cannot be read.
    std::error_code error;
    if (!std::filesystem::is_directory(arg, error))
        return {{arg, {}}};
    std::vector<TFolderEntry> entries = DayFilesInFolder(arg);
    // An empty folder still yields one entry, so it gets a report and makes the exit status 1.
    if (entries.empty())
        entries.push_back({arg, "is a folder without day files"});
    return entries;
}

} // namespace

int RunImfCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    bool values = false;
    bool optionsEnd = false;
    TCheckOptions options;
    std::vector<std::string> files;
    for (const std::string& arg : args) {
        // Options and file names may come in any order; after "--" every argument counts as a
        // file, so a file named "-x" can still be given.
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
        } else if (!optionsEnd && arg == "--partial") {
            options.Partial = true;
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
    // Any entry that does not hold, throws or carries an error turns this false for good.
    bool allHold = true;
    // Every entry gets its report whatever befalls another, and each report
    // leaves at once, so that a later failure cannot take it along.
    for (const std::string& file : files) {
        for (const TFolderEntry& entry : Entries(file)) {
            std::string report, csv;
            bool holds = false;
            try {
                if (!entry.Error.empty()) {
                    report = entry.Path + ": " + entry.Error + "\n";
                } else {
                    const TDayFileCheck check = CheckDayFile(entry.Path, options);
                    holds = check.Holds();
                    // With --values, a file that holds prints only its CSV; a failing one still
                    // gets its report so the reason is visible.
                    if (!values || !holds)
                        report = FormatCheckReport(check);
                    if (values)
                        csv = FormatValuesCsv(check);
                }
            } catch (const std::exception& e) {
                // The report is rebuilt and any CSV dropped, so a check that throws midway prints
                // no partial values and counts as not holding.
                holds = false;
                report = entry.Path + ": cannot be checked: " + e.what() + "\n";
                csv.clear();
            }
            allHold = allHold && holds;
            // Without --values all reports go to out; with it, out carries only CSV so it can be
            // piped, and reports go to err.
            if (!values)
                out << report;
            else {
                out << csv;
                err << report;
            }
            out.flush();
            err.flush();
        }
    }
    // A failed write leaves the stream's fail state set, so checking once after the loop catches a
    // failure at any entry and gives status 1 even when every file holds.
    if (!out) {
        err << "imfcheck: writing standard output failed\n";
        return 1;
    }
    return allHold ? 0 : 1;
}
