// SPDX-License-Identifier: BSD-3-Clause
#include "settings/miniseedsettings.h"

#include <algorithm>

#include "settings/numbertext.h"
#include "settings/profilefile.h"
#include "util/asciitext.h"

TMiniSeedSettings MiniSeedSettings;

namespace {

// Whether the global holds what the file holds (or what the operator set), so that a save may write.
bool GMiniSeedSettled = false;

struct TKey {
    const char* Name;
    std::string TMiniSeedSettings::*Value;
};

// This one table drives both restore and save, so a key missing from it is neither read nor
// written.
const TKey Keys[] = {
    {"Network", &TMiniSeedSettings::Network},   {"Station", &TMiniSeedSettings::Station},
    {"Location", &TMiniSeedSettings::Location}, {"Channels", &TMiniSeedSettings::Channels},
    {"Scales", &TMiniSeedSettings::Scales},
};

// The 18-digit limit also keeps the mantissa below 10^18, well inside std::int64_t.
constexpr int MaxScaleDigits = 18; // the mantissa of a scale times any count fits 128 bits

std::string KeyText(const char* key)
{
    return std::string("[") + MiniSeedSection + "] " + key;
}

// The result always has at least one item, and every item is trimmed. An empty text gives one
// empty item, and "a,,b" gives an empty middle item. At the last item, comma is npos, so substr
// takes the rest of the text.
std::vector<std::string> CommaSeparated(const std::string& text)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        items.emplace_back(TrimProfileBlanks(std::string_view(text).substr(start, comma - start)));
        if (comma == std::string::npos)
            return items;
        start = comma + 1;
    }
}

bool IsCodeCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A SEED code of at most length letters and digits, upper case as records hold them.
std::string Code(const char* key, const std::string& text, std::size_t length, bool mayBeEmpty)
{
    // The text is trimmed and converted before the checks, so the length limit counts the trimmed
    // code.
    const std::string code = AsciiUpper(TrimProfileBlanks(text));
    // all_of is true for an empty code, so whether a code may be empty is decided by mayBeEmpty
    // alone.
    const bool letters = std::all_of(code.begin(), code.end(), IsCodeCharacter);
    if (code.size() > length || !letters || (!mayBeEmpty && code.empty()))
        throw EMiniSeedSettingsError(KeyText(key) + " \"" + text + "\" is no SEED code of " +
                                     (mayBeEmpty ? "up to " : "1 to ") + std::to_string(length) +
                                     " letters and digits");
    return code;
}

} // namespace

EMiniSeedSettingsError::EMiniSeedSettingsError(const std::string& message)
    : EBasicException(message, 0, "TMiniSeedSettings", "MiniSeedMappingOf")
{
}

void ResetMiniSeedSettings()
{
    MiniSeedSettings = {};
    GMiniSeedSettled = false;
}

void RestoreMiniSeedSettings(const TProfileFile& ini)
{
    TMiniSeedSettings settings;
    for (const TKey& key : Keys)
        settings.*key.Value = ini.ReadString(MiniSeedSection, key.Name, "");
    MiniSeedSettings = std::move(settings);
    GMiniSeedSettled = true;
}

void SaveMiniSeedSettings(TProfileFile& ini)
{
    if (!GMiniSeedSettled)
        return;
    for (const TKey& key : Keys) {
        const std::string& value = MiniSeedSettings.*key.Value;
        // An empty value deletes its key, so a cleared field leaves no key behind in the file.
        if (!value.empty())
            ini.WriteString(MiniSeedSection, key.Name, value);
        else
            ini.DeleteKey(MiniSeedSection, key.Name);
    }
}

void SetMiniSeedSettings(const TMiniSeedSettings& settings)
{
    MiniSeedSettings = settings;
    GMiniSeedSettled = true;
}

// Worked example for "0.0125". The leading '0' before the point changes nothing. The '.' sets
// point. The '0' after the point makes the exponent -1. The digits '1', '2' and '5' extend digits
// to "125" and take the exponent to -4, giving mantissa 125 and exponent -4.
bool ReadMiniSeedScale(const std::string& text, TMiniSeedScale& scale)
{
    const std::string_view number = TrimProfileBlanks(text);
    double value = 0;
    // The parsing below relies on the text having passed TryTextToNumber. A zero scale is refused
    // here.
    if (!TryTextToNumber(number, value) || value == 0)
        return false;
    // The digits as one integer and the place of the point, then the exponent.
    bool negative = false;
    std::string digits;
    int exponent = 0;
    bool point = false;
    std::size_t i = 0;
    if (i < number.size() && (number[i] == '+' || number[i] == '-'))
        negative = number[i++] == '-';
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        if (number[i] == '.') {
            point = true;
            continue;
        }
        if (digits.empty() && number[i] == '0') {
            exponent -= point ? 1 : 0;
            continue;
        }
        digits += number[i];
        exponent -= point ? 1 : 0;
    }
    if (i < number.size()) {
        // TryTextToNumber took the exponent: digits with an optional sign, perhaps very many.
        const std::string_view written = number.substr(i + 1);
        long long power = 0;
        const bool minus = !written.empty() && written.front() == '-';
        for (const char c : written)
            if (c >= '0' && c <= '9' && power < 100000)
                power = power * 10 + (c - '0');
        exponent += static_cast<int>(minus ? -power : power);
    }
    // Trailing zeros move into the exponent. For example, "1500" becomes mantissa 15 and exponent
    // 2, which counts as two significant digits, not four.
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    if (digits.empty() || digits.size() > MaxScaleDigits)
        return false;
    std::int64_t mantissa = 0;
    for (const char c : digits)
        mantissa = mantissa * 10 + (c - '0');
    scale.Mantissa = negative ? -mantissa : mantissa;
    scale.Exponent = exponent;
    return true;
}

TMiniSeedMapping MiniSeedMappingOf(const TMiniSeedSettings& settings)
{
    TMiniSeedMapping mapping;
    mapping.Network = Code("Network", settings.Network, 2, true);
    mapping.Station = Code("Station", settings.Station, 5, true);
    const std::string location = std::string(TrimProfileBlanks(settings.Location));
    // "--" stands for an empty location. Any other text must be a code of up to two characters.
    mapping.Location = location == "--" ? std::string() : Code("Location", settings.Location, 2, true);

    // This is tested before splitting because CommaSeparated would turn an empty text into one
    // empty item, and Code would then report that item with a less helpful message.
    if (TrimProfileBlanks(settings.Channels).empty())
        throw EMiniSeedSettingsError(KeyText("Channels") +
                                     " is not set: it names the channel of each component in the order of COMP, "
                                     "and a fourth for a measured F, e.g. Channels=LFH,LFE,LFZ,LFF");
    for (const std::string& channel : CommaSeparated(settings.Channels))
        mapping.Channels.push_back(Code("Channels", channel, 3, false));
    if (mapping.Channels.size() < 3 || mapping.Channels.size() > 4)
        throw EMiniSeedSettingsError(KeyText("Channels") + " \"" + settings.Channels + "\" names " +
                                     std::to_string(mapping.Channels.size()) +
                                     " channels; it must name three (one per component in the order of COMP) or "
                                     "four (the fourth a measured F)");
    for (std::size_t i = 0; i < mapping.Channels.size(); ++i)
        if (std::count(mapping.Channels.begin(), mapping.Channels.end(), mapping.Channels[i]) > 1)
            throw EMiniSeedSettingsError(KeyText("Channels") + " \"" + settings.Channels + "\" names " +
                                         mapping.Channels[i] + " twice");

    if (TrimProfileBlanks(settings.Scales).empty()) {
        // Without Scales, each channel gets a default-constructed scale, one per channel.
        mapping.Scales.assign(mapping.Channels.size(), TMiniSeedScale{});
        return mapping;
    }
    const std::vector<std::string> scales = CommaSeparated(settings.Scales);
    // The number of scales must match the number of channels exactly, so one scale per channel in
    // the same order.
    if (scales.size() != mapping.Channels.size())
        throw EMiniSeedSettingsError(KeyText("Scales") + " \"" + settings.Scales + "\" gives " +
                                     std::to_string(scales.size()) + " scales for " +
                                     std::to_string(mapping.Channels.size()) +
                                     " channels: one nT per count for each channel of Channels, or none (1 each)");
    for (const std::string& text : scales) {
        TMiniSeedScale scale;
        if (!ReadMiniSeedScale(text, scale))
            throw EMiniSeedSettingsError(KeyText("Scales") + ": \"" + text +
                                         "\" is no scale: a number of nT per count other than 0 (decimal point, "
                                         "at most 18 significant digits)");
        mapping.Scales.push_back(scale);
    }
    return mapping;
}
