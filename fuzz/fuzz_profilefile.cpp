// SPDX-License-Identifier: BSD-3-Clause
// The settings file reader: any bytes as a settings file. What is read is read
// again from the file's own text; a written key reads back and changes no other
// key; the settings restore keeps its arrays in step.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "datafiles/filter.h"
#include "fuzzcheck.h"
#include "settings/profilefile.h"
#include "settings/stationsettings.h"
#include "util/asciitext.h"

namespace {

using TKeys = std::map<std::pair<std::string, std::string>, std::string>;


// Every key of every section with its text, by names in lower case.
TKeys AllKeys(const TProfileFile& ini)
{
    TKeys keys;
    for (const std::string& section : ini.ReadSections()) {
        FUZZ_CHECK(ini.SectionExists(section));
        for (const std::string& key : ini.ReadSection(section)) {
            const std::optional<std::string> value = ini.ReadValue(section, key);
            FUZZ_CHECK(value.has_value());
            FUZZ_CHECK(ini.ValueExists(section, key));
            FUZZ_CHECK(keys.emplace(std::make_pair(AsciiLower(section), AsciiLower(key)), *value).second);
        }
    }
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path path = ScratchDir() / "settings.ini";
    WriteScratchFile(path, data, size);
    TProfileFile ini(path.string());
    const TKeys keys = AllKeys(ini);

    // The file's own text reads as the same keys.
    const std::string text = ini.Text();
    WriteScratchFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    FUZZ_CHECK(AllKeys(TProfileFile(path.string())) == keys);

    // A written key reads back; no other key changes.
    TProfileFile changed = ini;
    changed.WriteString("Intermagnet", "IDC", "ABC");
    changed.WriteInteger("Filter", "C0", -7);
    TKeys expected = keys;
    expected[{"intermagnet", "idc"}] = "ABC";
    expected[{"filter", "c0"}] = "-7";
    FUZZ_CHECK(AllKeys(changed) == expected);
    FUZZ_CHECK(changed.ReadInteger("Filter", "C0", 0) == -7);
    changed.DeleteKey("Intermagnet", "IDC");
    FUZZ_CHECK(!changed.ValueExists("Intermagnet", "IDC"));
    changed.EraseSection("Filter");
    FUZZ_CHECK(!changed.SectionExists("Filter"));

    // The restore keeps the texts and the numbers of the filter in step, texts cut to their widths.
    ResetSettings();
    try {
        RestoreSettings(ini);
    } catch (const EIniFileError&) {
    }
    FUZZ_CHECK(FilterCoefs.size() == FilterCoefTexts.size());
    FUZZ_CHECK(HeaderIDC.size() <= IDCLength && HeaderCOMP.size() <= COMPLength && HeaderGIN.size() <= GINLength);
    FUZZ_CHECK(HeaderCOLA.size() <= COLALength && HeaderLONG.size() <= LONGLength &&
               HeaderDECBAS.size() <= DECBASLength);
    return 0;
}
