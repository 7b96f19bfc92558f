// SPDX-License-Identifier: BSD-3-Clause
// The input line decoder: any bytes. A decoded line is a real second of a
// real day with finite components; every field reads the same by the quick
// path and by the general number rule.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "engine/parseline.h"
#include "fuzzcheck.h"
#include "settings/numbertext.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    TDateTime time = -1;
    std::array<double, 3> values{-1, -1, -1};
    if (ParseLine(line, time, values)) {
        FUZZ_CHECK(DayOf(time) >= EncodeDate(1, 1, 1) && DayOf(time) <= EncodeDate(9999, 12, 31));
        FUZZ_CHECK(SecondOfDay(time) >= 0 && SecondOfDay(time) < 86400);
        for (const double value : values)
            FUZZ_CHECK(std::isfinite(value));
        TDateTime again = -1;
        std::array<double, 3> valuesAgain{};
        FUZZ_CHECK(ParseLine(line, again, valuesAgain));
        FUZZ_CHECK(std::bit_cast<std::uint64_t>(again) == std::bit_cast<std::uint64_t>(time));
    } else {
        FUZZ_CHECK(time == -1 && values[0] == -1 && values[1] == -1 && values[2] == -1);
    }

    std::string_view rest = line;
    while (!rest.empty()) {
        const std::string_view field = PopField(rest);
        double quick = 0, general = 0;
        const bool quickNumber = TryFieldToNumber(field, quick);
        FUZZ_CHECK(quickNumber == TryTextToNumber(field, general));
        if (quickNumber)
            FUZZ_CHECK(std::bit_cast<std::uint64_t>(quick) == std::bit_cast<std::uint64_t>(general));
        int integer = 0;
        TryFieldToInt(field, integer);
    }
    return 0;
}
