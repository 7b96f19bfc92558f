// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The imfcheck command: checks day files and reports on each.
#include <ostream>
#include <string>
#include <vector>

// args without the program name. Exit status: 0 when every file holds, 1 when
// one does not (or cannot be read), 2 on a usage error.
int RunImfCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
