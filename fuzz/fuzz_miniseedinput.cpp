// SPDX-License-Identifier: BSD-3-Clause
// The miniSEED input on any bytes: libmseed reads only records this program
// hands it (its own reading past a record is guarded), every line is the header,
// a fault naming the file and a byte, or a sample whose text reads back to the
// very sample; kept samples come in time order and repeats only at times given
// before; the bytes fed as a logger appends them give the lines of the whole
// file; and the run's filter takes the samples.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/conversionrun.h"
#include "engine/miniseedinput.h"
#include "engine/miniseedtext.h"
#include "fuzzcheck.h"
#include "util/datetime.h"

namespace {

TMiniSeedMapping Mapping(bool station)
{
    return MiniSeedMappingOf({"", station ? "BOU" : "", "", "LFH,LFE,LFZ,LFF", "0.01,0.01,2.5e-3,1"});
}

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every line of bytes fed in pieces of step bytes (0: whole), as files split at the given places.
std::vector<std::string> Lines(std::string_view bytes, bool station, std::size_t step, std::vector<std::size_t> cuts,
                               TConversionRun* run)
{
    TMiniSeedInput input(Mapping(station), "HEZF");
    cuts.push_back(bytes.size());
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        input.BeginFile("f" + std::to_string(from));
        const std::string_view file = bytes.substr(from, cut - from);
        const std::size_t piece = step == 0 ? file.size() + 1 : step;
        for (std::size_t at = 0; at <= file.size(); at += piece)
            input.Feed(file.substr(at, piece), at + piece > file.size());
        from = cut;
    }
    input.ReleaseAll();
    std::vector<std::string> lines;
    TMiniSeedLine line;
    bool anyKept = false;
    std::int64_t lastKept = 0;
    while (input.NextLine(line)) {
        lines.push_back(line.FullText());
        const std::string& text = lines.back();
        if (line.Kind == TMiniSeedLine::TKind::Header) {
            FUZZ_CHECK(lines.size() == 1 && IsMiniSeedTextHeader(text));
            continue;
        }
        FUZZ_CHECK(lines.size() > 1);
        if (line.Kind == TMiniSeedLine::TKind::Fault) {
            FUZZ_CHECK(text.starts_with("! f") && text.find(" byte ") != std::string::npos);
            continue;
        }
        const TSample& sample = line.Sample.Sample;
        TSample back;
        const TMiniSeedTextLine kind = DecodeMiniSeedTextLine(text, back);
        FUZZ_CHECK(kind == (line.Sample.Repeat ? TMiniSeedTextLine::Repeat : TMiniSeedTextLine::Sample));
        FUZZ_CHECK(back.Second == sample.Second && back.Present == sample.Present && back.FRecorded);
        FUZZ_CHECK(sample.Present != 0);
        FUZZ_CHECK(sample.Second >= EncodeDate(1, 1, 1) * SecondsPerDay);
        FUZZ_CHECK(sample.Second < (EncodeDate(9999, 12, 31) + 1) * SecondsPerDay);
        for (std::size_t c = 0; c < SampleComponents; ++c)
            if (sample.Has(c))
                FUZZ_CHECK(std::isfinite(sample.Values[c]) && SameBits(back.Values[c], sample.Values[c]));
        if (line.Sample.Repeat) {
            FUZZ_CHECK(anyKept && sample.Second <= lastKept);
            continue;
        }
        FUZZ_CHECK(!anyKept || sample.Second > lastKept);
        anyKept = true;
        lastKept = sample.Second;
        if (run)
            run->Take(sample);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TConversionRun run({0.25, 0.5, 0.25}, 60);
    const std::vector<std::string> whole = Lines(bytes, false, 0, {}, &run);
    run.Finish();
    FUZZ_CHECK(Lines(bytes, false, 61, {}, nullptr) == whole);
    // The settings' station, and the bytes as two files: other lines, the same rules.
    Lines(bytes, true, 0, {size / 2}, nullptr);
    return 0;
}
