// SPDX-License-Identifier: BSD-3-Clause
// IAGA-2002 input against the line format: the same samples as an IAGA-2002
// one-second file and as lines of the line format give, per component, the
// same minute values, so the same IMFV1.22 and IAGA-2002 day files byte for
// byte, with the same status. The first byte chooses CR LF line ends for the
// IAGA-2002 file; the rest are the samples.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzzrun.h"

using namespace fuzzrun;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::vector<TFuzzSample> samples = SamplesOf(data + 1, size - 1, 1200);
    if (samples.empty())
        return 0;
    const fs::path dir = ScratchDir();
    WriteText(dir / "station.ini", StationIni);
    WriteText(dir / "lines.txt", LineFormat(samples));
    WriteText(dir / "tst20240315vsec.sec", Iaga2002Format(samples, data[0] & 1));
    const std::vector<std::string> settings = {"--ini", (dir / "station.ini").string(), "--format", "both"};

    std::vector<std::string> fromLines = settings;
    fromLines.push_back((dir / "lines.txt").string());
    std::vector<std::string> fromIaga = settings;
    fromIaga.push_back((dir / "tst20240315vsec.sec").string());
    const TRunResult lines = Convert(fromLines, dir / "lines");
    const TRunResult iaga = Convert(fromIaga, dir / "iaga");
    if (lines.Status != iaga.Status || lines.Files != iaga.Files)
        std::fprintf(stderr, "from lines (status %d):\n%s\nfrom IAGA-2002 (status %d):\n%s\n", lines.Status,
                     lines.Err.c_str(), iaga.Status, iaga.Err.c_str());
    FUZZ_CHECK(lines.Status == iaga.Status);
    FUZZ_CHECK(lines.Files.size() == iaga.Files.size());
    for (const auto& [name, bytes] : lines.Files) {
        FUZZ_CHECK(iaga.Files.count(name) == 1);
        FUZZ_CHECK(bytes == iaga.Files.at(name));
    }
    return 0;
}
