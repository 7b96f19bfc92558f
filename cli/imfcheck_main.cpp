// SPDX-License-Identifier: BSD-3-Clause
// imfcheck: checks IMFV1.22 and IAGA-2002 day files.
#include <iostream>
#include <string>
#include <vector>

#include "check/imfcheckcommand.h"

int main(int argc, char* argv[])
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    return RunImfCheck(args, std::cout, std::cerr);
}
