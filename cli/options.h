// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// imfconvert's command line: the options, their help and their errors.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "settings/iaga2002settings.h"

enum class TOnError { Ask, Skip, Abort };

// Inclusive day numbers (day 0 is 30 December 1899).
struct TDayRange {
    std::int64_t First = 0;
    std::int64_t Last = 0;
};

struct TOptions {
    std::optional<std::string> Ini;
    std::optional<std::string> Filter;
    std::optional<std::string> Out;
    std::optional<TOnError> OnError;
    std::optional<TDayRange> Days;
    TOutputFormat Format = TOutputFormat::Imf; // not the settings file's: IMFV1.22 unless told
    bool Quiet = false;
    bool Replace = false;
    bool ReplaceAll = false; // --replace also where the new day lacks values the old file holds
    bool Follow = false; // the one INPUT grows (or is a daily pattern): follow it, publishing every complete hour
    bool Help = false;
    bool Version = false;
    std::vector<std::string> Inputs;
};

// A command line that cannot be used; the message says why.
class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// args: the arguments after the program name. EUsage on an error; with
// --help (or --version) anywhere, Help (or Version) is set and nothing else is checked.
TOptions ParseArguments(const std::vector<std::string>& args);

// "YYYY-MM-DD" or "YYYY-MM-DD..YYYY-MM-DD": the days, or the reason it is not one.
std::optional<TDayRange> ParseDays(const std::string& text, std::string& error);

// The help text.
std::string ImfConvertUsage();
// The answer to --version: "imfconvert 1.0".
std::string ImfConvertVersion();
