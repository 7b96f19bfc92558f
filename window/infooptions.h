// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// imfencoder --help and --version: answered on standard output before the
// application object exists, so they need no display and open no window.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The help text.
std::string ImfEncoderUsage();

// args: the arguments after the program name. When the first is -h, --help or
// --version, writes the answer to out and gives the exit status; otherwise nothing
// (the first argument is then the input file, as always).
std::optional<int> AnswerInfoOption(const std::vector<std::string>& args, std::ostream& out);
