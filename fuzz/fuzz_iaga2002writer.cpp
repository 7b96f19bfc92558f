// SPDX-License-Identifier: BSD-3-Clause
// The IAGA-2002 writer and the settings: any settings file that imfconvert
// accepts, with any input, gives day files in both formats that the checker
// passes, every one of them. The bytes are the settings file, a line "%%",
// and the input.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/dayfilecheck.h"
#include "fuzzrun.h"

using namespace fuzzrun;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = bytes.find("\n%%\n");
    if (split == std::string_view::npos)
        return 0;
    const fs::path dir = ScratchDir();
    WriteText(dir / "settings.ini", std::string(bytes.substr(0, split + 1)));
    WriteText(dir / "input.txt", std::string(bytes.substr(split + 4)));
    const TRunResult run = Convert({"--ini", (dir / "settings.ini").string(), "--format", "both",
                                    (dir / "input.txt").string()},
                                   dir / "out");
    for (const auto& [name, file] : run.Files) {
        const TDayFileCheck check = CheckDayFileBytes((dir / "out" / name).string(), file);
        if (!check.Holds())
            std::fprintf(stderr, "%s\n%s", run.Err.c_str(), FormatCheckReport(check).c_str());
        FUZZ_CHECK(check.Holds());
    }
    return 0;
}
