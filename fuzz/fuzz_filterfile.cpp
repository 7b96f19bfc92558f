// SPDX-License-Identifier: BSD-3-Clause
// The filter file reader: any bytes as a filter file. The texts read are the
// keys C0, C1, ... up to the first gap, each a number; written back they read
// the same, and the other sections stay as they were.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "settings/filterfile.h"
#include "settings/numbertext.h"
#include "settings/profilefile.h"
#include "settings/stationsettings.h"
#include "util/asciitext.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path path = ScratchDir() / "coefficients.filter";
    WriteScratchFile(path, data, size);
    std::vector<std::string> texts;
    try {
        texts = LoadFilterTexts(path.string());
    } catch (const EIniFileError& e) {
        // The bad coefficient's key exists and does not read as a number.
        const TProfileFile ini(path.string());
        FUZZ_CHECK(e.CoefIndex >= 0);
        const std::optional<std::string> bad = ini.ReadValue("Filter", FilterKey(static_cast<std::size_t>(e.CoefIndex)));
        double value = 0;
        FUZZ_CHECK(bad && !TryTextToNumber(*bad, value));
        return 0;
    }
    const TProfileFile ini(path.string());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        FUZZ_CHECK(ini.ReadValue("Filter", FilterKey(i)) == texts[i]);
        double value = 0;
        FUZZ_CHECK(TryTextToNumber(texts[i], value));
    }
    FUZZ_CHECK(!ini.ValueExists("Filter", FilterKey(texts.size())));

    std::vector<double> numbers;
    int badIndex = 0;
    FUZZ_CHECK(ReadCoefficientTexts(texts, numbers, badIndex) && numbers.size() == texts.size() && badIndex == -1);

    // Written back, shortened by one: the same texts, the other sections untouched.
    std::vector<std::string> shorter = texts;
    if (!shorter.empty())
        shorter.pop_back();
    TProfileFile written = ini;
    WriteFilterTexts(written, shorter);
    FUZZ_CHECK(ReadFilterTexts(written) == shorter);
    for (const std::string& section : ini.ReadSections()) {
        if (AsciiLower(section) == "filter")
            continue;
        for (const std::string& key : ini.ReadSection(section))
            FUZZ_CHECK(written.ReadValue(section, key) == ini.ReadValue(section, key));
    }
    return 0;
}
