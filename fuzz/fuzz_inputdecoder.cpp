// SPDX-License-Identifier: BSD-3-Clause
// The input decoder and the run's filter behind it: any bytes as the lines of
// one input. A sample is a real second of a real day whose components with a
// value are finite and below the format's reserved codes; the run takes the
// samples in time order and every grid value it decides names only components
// the input can carry.
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/conversionrun.h"
#include "engine/inputdecoder.h"
#include "fuzzcheck.h"

namespace {

class TCheckingOutput final : public IGridValueSink {
public:
    void TakeGridValue(const TGridValue& value) override
    {
        FUZZ_CHECK(value.Second % 5 == 0);
        FUZZ_CHECK((value.Missing & ~0b1111) == 0);
        FUZZ_CHECK(value.Present || value.Missing == 0);
        FUZZ_CHECK(value.FRecorded || (value.Missing & 0b1000) == 0);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    TInputDecoder decoder;
    TConversionRun run({0.1, 0.2, 0.4, 0.2, 0.1}, 5);
    TCheckingOutput output;
    run.AddOutput(output);
    std::int64_t newest = 0;
    bool any = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        TSample sample;
        const TDecodedLine kind = decoder.Decode(line, sample);
        FUZZ_CHECK(line.size() <= TInputDecoder::MaxLineLength || kind == TDecodedLine::Undecodable);
        if (kind != TDecodedLine::Sample)
            continue;
        FUZZ_CHECK(sample.Second >= EncodeDate(1, 1, 1) * SecondsPerDay);
        FUZZ_CHECK(sample.Second < (EncodeDate(9999, 12, 31) + 1) * SecondsPerDay);
        FUZZ_CHECK((sample.Present & ~0b1111) == 0);
        FUZZ_CHECK(sample.FRecorded || !sample.Has(FComponent));
        FUZZ_CHECK(decoder.Format() != TInputFormat::Lines || sample.Present == 0b0111);
        for (std::size_t j = 0; j < SampleComponents; ++j)
            if (sample.Has(j))
                FUZZ_CHECK(std::isfinite(sample.Values[j]) &&
                           (decoder.Format() != TInputFormat::Iaga2002 || sample.Values[j] < 88888.0));
        // In time order, as the run's continuity check hands them on.
        if (any && sample.Second <= newest)
            continue;
        run.Take(sample);
        newest = sample.Second;
        any = true;
    }
    run.Finish();
    return 0;
}
