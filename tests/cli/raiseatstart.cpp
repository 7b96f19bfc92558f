// SPDX-License-Identifier: BSD-3-Clause
// Preloaded into a program by a test (LD_PRELOAD), this library raises SIGTERM
// while the program's libraries start, before its main: a signal in the
// program's first moments that comes at a known point instead of by chance.
#include <csignal>

[[gnu::constructor]] static void RaiseAtStart()
{
    std::raise(SIGTERM);
}
