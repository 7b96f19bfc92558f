// SPDX-License-Identifier: BSD-3-Clause
// The series join: two inputs that overlap in time (each of either format, the
// overlap carrying the same samples) convert to the same day files, byte for
// byte and with the same status, as the same inputs with the overlap cut off
// the second. The first byte chooses the formats and where the second input
// begins; the rest are the samples.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzzrun.h"

using namespace fuzzrun;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::uint8_t choice = data[0];
    const std::uint8_t cut = data[1];
    const std::vector<TFuzzSample> samples = SamplesOf(data + 2, size - 2, 900);
    if (samples.size() < 2)
        return 0;
    // The first input ends at end; the second begins at begin, earlier, or at end when cut off.
    const std::size_t end = 1 + cut % (samples.size() - 1);
    const std::size_t begin = end - 1 - (cut / 16u) * end / 16u % end;
    const std::vector<TFuzzSample> first(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(end));
    const std::vector<TFuzzSample> second(samples.begin() + static_cast<std::ptrdiff_t>(begin), samples.end());
    const std::vector<TFuzzSample> rest(samples.begin() + static_cast<std::ptrdiff_t>(end), samples.end());

    const auto text = [&](const std::vector<TFuzzSample>& part, int bit) {
        return choice >> bit & 1 ? Iaga2002Format(part, choice >> (bit + 2) & 1) : LineFormat(part);
    };
    const fs::path dir = ScratchDir();
    WriteText(dir / "station.ini", StationIni);
    WriteText(dir / "first.txt", text(first, 0));
    WriteText(dir / "second.txt", text(second, 1));
    WriteText(dir / "rest.txt", text(rest, 1));
    const std::vector<std::string> settings = {"--ini", (dir / "station.ini").string(), "--format", "both"};

    std::vector<std::string> overlapping = settings;
    overlapping.insert(overlapping.end(), {(dir / "first.txt").string(), (dir / "second.txt").string()});
    std::vector<std::string> joined = settings;
    joined.push_back((dir / "first.txt").string());
    if (!rest.empty())
        joined.push_back((dir / "rest.txt").string());
    const TRunResult withOverlap = Convert(overlapping, dir / "overlap");
    const TRunResult withoutOverlap = Convert(joined, dir / "cut");
    if (withOverlap.Status != withoutOverlap.Status || withOverlap.Files != withoutOverlap.Files)
        std::fprintf(stderr, "with the overlap (status %d):\n%s\nwithout (status %d):\n%s\n", withOverlap.Status,
                     withOverlap.Err.c_str(), withoutOverlap.Status, withoutOverlap.Err.c_str());
    FUZZ_CHECK(withOverlap.Status == ExitDone);
    FUZZ_CHECK(withOverlap.Status == withoutOverlap.Status);
    // Each IMFV1.22 day file has its IAGA-2002 twin; samples that fill no filter window give none.
    FUZZ_CHECK(withOverlap.Files.size() % 2 == 0);
    FUZZ_CHECK(withOverlap.Files == withoutOverlap.Files);
    return 0;
}
