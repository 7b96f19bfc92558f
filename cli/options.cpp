// SPDX-License-Identifier: BSD-3-Clause
#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <memory>

#include "util/datetime.h"
#include "version.h"

namespace {

// Printed after the usage line in the help text.
const char* const Description =
    "Converts the INPUT files, read in the order given as one series of one-second\n"
    "samples, into INTERMAGNET IMFV1.22 day files under DIR/INTERMAGNET/yyyy/mm/, and\n"
    "IAGA-2002 day files under DIR/IAGA2002/yyyy/mm/ when asked. Each INPUT is told\n"
    "apart by its content: the line format (year month day hour minute second and\n"
    "three field components a line), IAGA-2002 one-second files (*vsec.sec), or\n"
    "miniSEED records, one channel a component.\n";

const char* const Footer =
    "Standard output receives every line the window's output pane would show;\n"
    "prompts, errors and, unless --quiet, a summary go to standard error. A prompt\n"
    "gives the line number within its file, counting from 0, and, with several\n"
    "inputs, names the file.\n"
    "Without --ini and --out, an installed imfconvert (or one whose folder cannot be\n"
    "written) reads $XDG_CONFIG_HOME/imfencoder/imfencoder.ini and writes under the\n"
    "current folder; it never writes beside itself.\n"
    "With --follow, INPUT is the file a logger appends to, or a pattern with\n"
    "strftime fields naming one file a day (UT), e.g. /data/raw/%Y%m%d.txt; it is\n"
    "read as it grows, from the first day of --days (default: today, UT) on, and\n"
    "each day file is put under its name whenever an hour is complete. It runs\n"
    "until SIGINT or SIGTERM (status 3), or until the last day of --days is whole.\n"
    "Exit status: 0 all lines done, 1 a failure during the conversion,\n"
    "2 usage, settings or input errors, 3 ended by Cancel or a signal,\n"
    "4 a day named by --days got no file, 5 a day file was not replaced by a\n"
    "new day that lacks values it holds (the new day went beside it).\n";

// Usage first, then what the program does, the arguments and the rest.
class TFormatter final : public CLI::Formatter {
public:
    // The mode argument is ignored: groups are always laid out Normal, between the positionals and
    // Footer.
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode) const override
    {
        return make_usage(app, name) + "\n" + Description + make_positionals(app) +
               make_groups(app, CLI::AppFormatMode::Normal) + "\n" + Footer;
    }
};

// The options write into these; the texts are turned into values after parsing.
struct TParsed {
    // The options write into text fields. ParseArguments copies each into TOptions only when count
    // shows it was given, so the optionals of options not given stay empty.
    TOptions Options;
    std::string OnError;
    std::string Format;
    std::string Days;
    std::string Ini, Filter, Out;
};

// A CLI11 validator accepts on an empty return and refuses with the message otherwise, so an
// option given as an empty argument is a usage error.
std::string NotEmpty(std::string& value)
{
    return value.empty() ? "needs a value" : "";
}

// ParseDays runs here only for its error text; ParseArguments parses the same text again for the
// range.
std::string DaysCheck(std::string& value)
{
    std::string error;
    ParseDays(value, error);
    return error;
}

// The options are bound to fields of parsed, so parsed must outlive the returned app. The same app
// serves both parsing and ImfConvertUsage.
std::unique_ptr<CLI::App> MakeApp(TParsed& parsed)
{
    auto app = std::make_unique<CLI::App>("", "imfconvert");
    app->formatter(std::make_shared<TFormatter>());
    app->get_formatter()->column_width(24);
    // An empty label keeps the required INPUT from being marked in the help.
    app->get_formatter()->label("REQUIRED", "");
    const CLI::Validator notEmpty(NotEmpty, "", "");
    // A repeated option takes its last value, as it always has.
    const auto last = CLI::MultiOptionPolicy::TakeLast;
    app->add_option("--ini", parsed.Ini,
                    "settings file (default: the window's own, imfencoder.ini\n"
                    "beside the program or, installed, in the user's\n"
                    "configuration folder)")
        ->type_name("FILE")->check(notEmpty)->multi_option_policy(last);
    app->add_option("--filter", parsed.Filter, "take the filter coefficients from a *.filter file")
        ->type_name("FILE")->check(notEmpty)->multi_option_policy(last);
    app->add_option("--out", parsed.Out, "base folder of the output tree (default: the program's\n"
                    "folder or, installed, the current folder)")
        ->type_name("DIR")->check(notEmpty)->multi_option_policy(last);
    // IsMember limits the text to the three names, so the mapping in ParseArguments meets only
    // those; when the option is absent, OnError stays empty.
    app->add_option("--on-error", parsed.OnError,
                    "at a line that cannot be decoded, a break in the time\n"
                    "series or a miniSEED record that is not read: ask\n"
                    "(default when standard input is a terminal), skip (go\n"
                    "on), abort (default otherwise: end the run)")
        ->type_name("MODE")->check(CLI::IsMember({"ask", "skip", "abort"}))->multi_option_policy(last);
    app->add_option("--days", parsed.Days,
                    "write only the values of these UT days (YYYY-MM-DD)\n"
                    "and only their files; samples outside still feed the\n"
                    "filter, so neighbouring inputs complete the days' edges")
        ->type_name("FIRST[..LAST]")->check(CLI::Validator(DaysCheck, "", ""))->multi_option_policy(last);
    app->add_option("--format", parsed.Format,
                    "imf (default): IMFV1.22 files; iaga2002: IAGA-2002 files;\n"
                    "both. IAGA-2002 files take the station values of section\n"
                    "IAGA2002 of the settings file")
        ->type_name("FORMAT")->check(CLI::IsMember({"imf", "iaga2002", "both"}))->multi_option_policy(last);
    app->add_flag("--replace", parsed.Options.Replace,
                  "replace a day file of the same name instead of writing\n"
                  "the next _N copy, once the day is written whole and\n"
                  "holds a value wherever the old file does; otherwise\n"
                  "(or when the run is stopped) the old file stays and the\n"
                  "new day goes beside it (status 5 when it lacked values)");
    app->add_flag("--replace-all", parsed.Options.ReplaceAll,
                  "as --replace, also when the new day lacks values that\n"
                  "the old file holds: a deliberate re-processing that\n"
                  "removes bad data");
    app->add_flag("--follow", parsed.Options.Follow,
                  "INPUT grows: convert what it holds, then wait for more\n"
                  "and publish each day file at every complete hour");
    app->add_flag("-q,--quiet", parsed.Options.Quiet, "no echo on standard output, no progress bar, no summary");
    app->set_help_flag("-h,--help", "this text");
    app->set_version_flag("--version", ImfConvertVersion(), "the version");
    // The empty type name shows no type after INPUT in the help.
    app->add_option("INPUT", parsed.Options.Inputs, "input text data files, converted as one series\n"
                    "(where they overlap in time, the later one's samples\n"
                    "already taken are skipped), or miniSEED files, their\n"
                    "records read together at their own times")
        ->required()->type_name("");
    return app;
}

// "--ini=" with nothing after the "=" would take the next argument as its value.
void RefuseEmptyAssignments(const std::vector<std::string>& args)
{
    // Everything after "--" is positional, so the scan stops there. "--ini=" has size 6, ends in
    // '=' and has its first '=' at 5, so it throws "--ini: needs a value". "--ini=a=" has its
    // first '=' at 5, not 7, and passes; "--=" is too short.
    for (const std::string& arg : args) {
        if (arg == "--")
            return;
        if (arg.starts_with("--") && arg.size() > 3 && arg.back() == '=' &&
            arg.find('=') == arg.size() - 1)
            throw EUsage(arg.substr(0, arg.size() - 1) + ": needs a value");
    }
}

// The layout and the digits are checked first, so from_chars always gets four or two digits.
// "2024-02-30" is refused because 30 exceeds DaysInMonth(2024, 2); year 0000 is refused by year <
// 1.
bool ParseDate(std::string_view text, std::int64_t& day)
{
    // YYYY-MM-DD exactly.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    int parts[3] = {};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i) {
        const char* begin = text.data() + starts[i];
        const char* end = begin + lengths[i];
        for (const char* c = begin; c != end; ++c)
            if (*c < '0' || *c > '9')
                return false;
        std::from_chars(begin, end, parts[i]);
    }
    const int year = parts[0], month = parts[1], dayOfMonth = parts[2];
    if (year < 1 || month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > DaysInMonth(year, month))
        return false;
    day = EncodeDate(year, month, dayOfMonth);
    return true;
}

} // namespace

// Without "..", substr(0, npos) is the whole text and serves as both first and last.
// "2024-03-01.." leaves an empty last, which fails the ten-character check.
std::optional<TDayRange> ParseDays(const std::string& text, std::string& error)
{
    const std::size_t dots = text.find("..");
    const std::string_view first = std::string_view(text).substr(0, dots);
    const std::string_view last = dots == std::string::npos ? first : std::string_view(text).substr(dots + 2);
    TDayRange range;
    if (!ParseDate(first, range.First) || !ParseDate(last, range.Last)) {
        error = "takes FIRST or FIRST..LAST, dates as YYYY-MM-DD, not \"" + text + "\"";
        return std::nullopt;
    }
    // Both must be dates first. "2024-03-05..2024-03-01" then fails here, and a single day gives
    // First equal to Last.
    if (range.Last < range.First) {
        error = "the last day " + std::string(last) + " is before the first " + std::string(first);
        return std::nullopt;
    }
    // An empty error is what DaysCheck returns as acceptance.
    error.clear();
    return range;
}

TOptions ParseArguments(const std::vector<std::string>& args)
{
    TParsed parsed;
    const std::unique_ptr<CLI::App> app = MakeApp(parsed);
    try {
        RefuseEmptyAssignments(args);
        std::vector<std::string> reversed(args.rbegin(), args.rend()); // CLI11 takes them from the back
        app->parse(reversed);
    } catch (const CLI::CallForHelp&) {
        TOptions help;
        help.Help = true;
        return help;
    } catch (const CLI::CallForVersion&) {
        TOptions version;
        version.Version = true;
        return version;
    } catch (const CLI::ParseError& e) {
        // This covers a missing INPUT, an unknown option and any validator's refusal, whose text
        // becomes the usage message.
        throw EUsage(e.what());
    }
    TOptions& options = parsed.Options;
    if (app->count("--ini"))
        options.Ini = parsed.Ini;
    if (app->count("--filter"))
        options.Filter = parsed.Filter;
    if (app->count("--out"))
        options.Out = parsed.Out;
    if (app->count("--on-error"))
        options.OnError = parsed.OnError == "ask" ? TOnError::Ask
                          : parsed.OnError == "skip" ? TOnError::Skip
                                                     : TOnError::Abort;
    // Dereferenced without a check, since IsMember has already limited the text to imf, iaga2002
    // or both.
    if (app->count("--format"))
        options.Format = *OutputFormatFromText(parsed.Format);
    if (app->count("--days")) {
        std::string error;
        // The error is not looked at: the DaysCheck validator already refused any text ParseDays
        // cannot read, so the range is set here.
        options.Days = ParseDays(parsed.Days, error);
    }
    // --replace-all implies --replace, so later code need test only Replace for replacing at all.
    options.Replace = options.Replace || options.ReplaceAll;
    // These checks come after the merge above; ReplaceAll is tested on its own because Replace
    // alone is allowed with --follow.
    if (options.Follow) {
        if (options.ReplaceAll)
            throw EUsage("--follow never replaces a day file with one that lacks its values: --replace-all cannot go with it");
        if (options.Inputs.size() != 1)
            throw EUsage("--follow takes one INPUT: the file the logger appends to, or a pattern of one file a day");
        if (options.OnError == TOnError::Ask)
            throw EUsage("--follow cannot ask at a prompt: give --on-error skip or abort");
    }
    return options;
}

// A throwaway TParsed exists only because MakeApp binds the options to one.
std::string ImfConvertUsage()
{
    TParsed unused;
    return MakeApp(unused)->help();
}

std::string ImfConvertVersion()
{
    return std::string("imfconvert ") + ImfVersion;
}
