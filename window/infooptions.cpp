// SPDX-License-Identifier: BSD-3-Clause
#include "window/infooptions.h"

#include "version.h"

std::string ImfEncoderUsage()
{
    return "Usage: imfencoder [FILE]\n"
           "Opens the window of the INTERMAGNET encoder: a text data file of one-second\n"
           "magnetometer samples goes through an FIR filter into IMFV1.22 (and IAGA-2002)\n"
           "day files. A FILE named here is loaded and converted as soon as the window is\n"
           "on the screen.\n"
           "\n"
           "  -h, --help  this text (as the first argument; no window opens)\n"
           "  --version   the version (as the first argument; no window opens)\n"
           "\n"
           "Run from a folder of its own that can be written, the window keeps its settings\n"
           "in imfencoder.ini beside itself and writes the INTERMAGNET tree there.\n"
           "Installed (or when its folder cannot be written) it keeps them in\n"
           "$XDG_CONFIG_HOME/imfencoder/imfencoder.ini (~/.config/...), copied from the\n"
           "example settings the first time, and writes the tree under the folder chosen\n"
           "with File, Output folder (default: the home folder).\n";
}

// Only the first argument is looked at, so a help or version flag in any later place yields
// nullopt and the window opens.
std::optional<int> AnswerInfoOption(const std::vector<std::string>& args, std::ostream& out)
{
    if (args.empty())
        return std::nullopt;
    if (args.front() == "-h" || args.front() == "--help") {
        out << ImfEncoderUsage();
    } else if (args.front() == "--version") {
        out << "imfencoder " << ImfVersion << '\n';
    } else {
        return std::nullopt;
    }
    out.flush();
    // The stream's state is checked after the flush, so a failed write to out gives exit status 1
    // instead of 0.
    return out ? 0 : 1;
}
