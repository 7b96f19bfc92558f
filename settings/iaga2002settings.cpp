// SPDX-License-Identifier: BSD-3-Clause
#include "settings/iaga2002settings.h"

#include <charconv>
#include <cmath>

#include "settings/headercheck.h"
#include "settings/numbertext.h"
#include "settings/profilefile.h"
#include "settings/stationsettings.h"
#include "util/asciitext.h"
#include "util/basicexception.h"

// A run writes IMFV1.22 day files until a restore or SetIaga2002Settings chooses otherwise.
TOutputFormat OutputFormat = TOutputFormat::Imf;
TIaga2002Settings Iaga2002Settings;

namespace {

// Whether the globals hold what the file holds (or what the operator set),
// so that a save may write and delete keys.
bool GIaga2002Settled = false;

// The member pointer lets one loop read, save and check each field by its table entry.
struct TValueKey {
    const char* Key;
    const char* Label; // the header record's label
    std::optional<std::string> TIaga2002Settings::*Value;
};

// Iaga2002HeaderFrom takes these entries by position (0 SourceOfData to 5 DataType), so reordering
// them changes which label and key each header field reports.
const TValueKey ValueKeys[] = {
    {"SourceOfData", "Source of Data", &TIaga2002Settings::SourceOfData},
    {"StationName", "Station Name", &TIaga2002Settings::StationName},
    {"Elevation", "Elevation", &TIaga2002Settings::Elevation},
    {"SensorOrientation", "Sensor Orientation", &TIaga2002Settings::SensorOrientation},
    {"DigitalSampling", "Digital Sampling", &TIaga2002Settings::DigitalSampling},
    {"DataType", "Data Type", &TIaga2002Settings::DataType},
};

// Keys that may be absent: the header then takes a value derived from the IMFV1.22 texts.
struct TOptionalKey {
    const char* Key;
    std::optional<std::string> TIaga2002Settings::*Value;
};

const TOptionalKey OptionalKeys[] = {
    {"Latitude", &TIaga2002Settings::Latitude},
    {"Longitude", &TIaga2002Settings::Longitude},
};

std::string CommentKey(std::size_t i)
{
    return "Comment" + std::to_string(i);
}

// An empty text counts as blank. Only spaces are skipped, so a tab makes the text non-blank.
bool Blank(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

std::string Fixed3(double value)
{
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 3);
    std::string text(digits, result.ptr);
    // A value just below zero, such as -0.0002, rounds to "-0.000". It is written as "0.000" so
    // that a sign does not appear on zero.
    if (text == "-0.000")
        text = "0.000";
    return text;
}

std::string Fixed0(double value)
{
    // The cast truncates toward zero. It is used only to print the whole-number bounds of a range
    // in messages, such as -90 and 360.
    return std::to_string(static_cast<long long>(value));
}

// For example, 75 seconds gives "01:15" and 105 gives "01:45". The minutes are padded to two
// digits but not limited to two.
std::string MinutesSeconds(long long seconds)
{
    const long long minutes = seconds / 60;
    const long long rest = seconds % 60;
    std::string text = minutes < 10 ? "0" + std::to_string(minutes) : std::to_string(minutes);
    text += rest < 10 ? ":0" : ":";
    text += std::to_string(rest);
    return text;
}

[[noreturn]] void Refuse(const std::string& message)
{
    throw EBasicException(message, 0, "TIaga2002Settings", "Iaga2002HeaderFrom");
}

// A text for columns 25 to 69 (or a comment's 4 to 69): at most width printable ASCII characters.
void CheckFits(const std::string& what, const std::string& text, std::size_t width)
{
    // The width is counted in bytes of the text.
    if (text.size() > width)
        Refuse("IAGA-2002 " + what + " is longer than " + std::to_string(width) + " characters");
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            Refuse("IAGA-2002 " + what + " holds a character other than printable ASCII");
}

// A station's latitude or longitude in degrees, from lowest to highest, with three decimals.
std::string DegreesOf(const std::string& text, double lowest, double highest, const std::string& what)
{
    double degrees = 0;
    // The range test is written with a negation so that a NaN, which fails every comparison, is
    // refused as well.
    if (!TryTextToNumber(text, degrees) || !(degrees >= lowest && degrees <= highest))
        Refuse("IAGA-2002 " + what + " is not a number of degrees from " + Fixed0(lowest) + " to " + Fixed0(highest) +
               ": \"" + text + "\"");
    return Fixed3(degrees);
}

} // namespace

// Both counts as writing IMFV1.22 and as writing IAGA-2002.
bool WritesImf(TOutputFormat format)
{
    return format != TOutputFormat::Iaga2002;
}

bool WritesIaga2002(TOutputFormat format)
{
    return format != TOutputFormat::Imf;
}

std::optional<TOutputFormat> OutputFormatFromText(std::string_view text)
{
    // Returns the first format whose text matches, and nothing for any other text.
    for (const TOutputFormat format : {TOutputFormat::Imf, TOutputFormat::Iaga2002, TOutputFormat::Both})
        if (SameLetters(text, OutputFormatText(format)))
            return format;
    return std::nullopt;
}

// Imf and any value outside the three listed all give "imf".
const char* OutputFormatText(TOutputFormat format)
{
    switch (format) {
    case TOutputFormat::Iaga2002:
        return "iaga2002";
    case TOutputFormat::Both:
        return "both";
    case TOutputFormat::Imf:
        break;
    }
    return "imf";
}

void ResetIaga2002Settings()
{
    // Clearing the settled flag makes a later SaveIaga2002Settings write nothing, so a reset
    // cannot wipe the stored keys.
    Iaga2002Settings = {};
    OutputFormat = TOutputFormat::Imf;
    GIaga2002Settled = false;
}

void RestoreIaga2002Settings(const TProfileFile& ini)
{
    // The values are built in a local and assigned at the end, so if any read raises, the globals
    // keep their earlier values and stay unsettled.
    TIaga2002Settings settings;
    for (const TValueKey& key : ValueKeys)
        settings.*key.Value = ReadSettingsValue(ini, Iaga2002Section, key.Key);
    for (const TOptionalKey& key : OptionalKeys)
        settings.*key.Value = ReadSettingsValue(ini, Iaga2002Section, key.Key);
    // Comments stop at the first absent CommentN. Comment3 after a gap at Comment2 is not read,
    // and the next save removes it only if the deletion loop reaches it.
    for (std::size_t i = 0;; ++i) {
        std::optional<std::string> comment = ReadSettingsValue(ini, Iaga2002Section, CommentKey(i));
        if (!comment)
            break;
        settings.Comments.push_back(std::move(*comment));
    }
    Iaga2002Settings = std::move(settings);
    const std::optional<std::string> format = ini.ReadValue(IntermagnetSection, OutputFormatKey);
    // An unknown format text gives Imf without any warning.
    OutputFormat = format ? OutputFormatFromText(*format).value_or(TOutputFormat::Imf) : TOutputFormat::Imf;
    GIaga2002Settled = true;
}

void SaveIaga2002Settings(TProfileFile& ini)
{
    if (!GIaga2002Settled)
        return;
    for (const TValueKey& key : ValueKeys) {
        const std::optional<std::string>& value = Iaga2002Settings.*key.Value;
        if (value)
            ini.WriteString(Iaga2002Section, key.Key, *value);
        else
            ini.DeleteKey(Iaga2002Section, key.Key);
    }
    for (const TOptionalKey& key : OptionalKeys) {
        const std::optional<std::string>& value = Iaga2002Settings.*key.Value;
        if (value)
            ini.WriteString(Iaga2002Section, key.Key, *value);
        else
            ini.DeleteKey(Iaga2002Section, key.Key);
    }
    const std::vector<std::string>& comments = Iaga2002Settings.Comments;
    for (std::size_t i = 0; i < comments.size(); ++i)
        ini.WriteString(Iaga2002Section, CommentKey(i), comments[i]);
    // Deletes Comment keys past the last comment while they are present. The run stops at the
    // first absent key.
    for (std::size_t i = comments.size(); ini.ValueExists(Iaga2002Section, CommentKey(i)); ++i)
        ini.DeleteKey(Iaga2002Section, CommentKey(i));
    // A file that never chose a format keeps no key for the default.
    if (OutputFormat != TOutputFormat::Imf || ini.ValueExists(IntermagnetSection, OutputFormatKey))
        ini.WriteString(IntermagnetSection, OutputFormatKey, OutputFormatText(OutputFormat));
}

void SetIaga2002Settings(const TIaga2002Settings& settings, TOutputFormat format)
{
    Iaga2002Settings = settings;
    OutputFormat = format;
    GIaga2002Settled = true;
}

std::optional<std::string> Iaga2002DataType(std::string_view text)
{
    // Returns the spelling from this list, not the text as given. For example, "definitive" gives
    // "Definitive".
    for (const char* type : {"Variation", "Provisional", "Quasi-definitive", "Definitive"})
        if (SameLetters(text, type))
            return type;
    return std::nullopt;
}

// Worked example for period 60 and 91 taps. The interval is "1-minute", half and after are both
// 45, and the reference is (45 + 59) / 60 * 60 = 60. The span is 60 - 45 = 15 to 60 + 45 = 105,
// giving "Filtered 1-minute (00:15-01:45)". A period of 90 gives "90-second".
std::string Iaga2002DataIntervalType(int period, std::size_t taps)
{
    const std::string interval = period % 60 == 0 ? std::to_string(period / 60) + "-minute"
                                                   : std::to_string(period) + "-second";
    if (taps <= 1)
        return interval + " instantaneous";
    // The filter's value of time t comes from the samples t - half ... t + (taps - 1 - half).
    const long long half = static_cast<long long>(taps / 2);
    const long long after = static_cast<long long>(taps) - 1 - half;
    // The smallest multiple of period that is not below half, which is the first grid time whose
    // window starts at or after time zero.
    const long long reference = (half + period - 1) / period * period;
    return "Filtered " + interval + " (" + MinutesSeconds(reference - half) + "-" +
           MinutesSeconds(reference + after) + ")";
}

std::optional<std::string> LatitudeFromColatitude(std::string_view colatitude)
{
    double tenths = 0;
    // For example, "1200" tenths gives (900 - 1200) / 10 = -30, printed as "-30.000".
    if (!TryTextToNumber(colatitude, tenths) || tenths < 0 || tenths > 1800)
        return std::nullopt;
    return Fixed3((900 - tenths) / 10);
}

std::optional<std::string> LongitudeFromTenths(std::string_view longitude)
{
    double tenths = 0;
    if (!TryTextToNumber(longitude, tenths) || tenths < -1800 || tenths > 3600)
        return std::nullopt;
    // For example, "-0755" gives "-75.500".
    return Fixed3(tenths / 10);
}

TIaga2002Header Iaga2002HeaderFrom(const TIaga2002Settings& settings, const std::string& idc,
                                   const std::string& comp, const std::string& cola, const std::string& lon,
                                   int period, std::size_t taps)
{
    // A value that is unset or all spaces is refused. Otherwise the value is returned as written,
    // untrimmed, after the width and printable-ASCII check.
    const auto mandatory = [](const TValueKey& key, const std::optional<std::string>& value) {
        if (!value || Blank(*value))
            Refuse(std::string("IAGA-2002 \"") + key.Label + "\" is not set (key " + key.Key + " in section " +
                   Iaga2002Section + ")");
        CheckFits(std::string("\"") + key.Label + "\" (key " + key.Key + ")", *value, Iaga2002ValueWidth);
        return *value;
    };
    TIaga2002Header header;
    header.SourceOfData = mandatory(ValueKeys[0], settings.SourceOfData);
    header.StationName = mandatory(ValueKeys[1], settings.StationName);
    header.Elevation = mandatory(ValueKeys[2], settings.Elevation);
    // The elevation is only required to parse as a number. The header keeps the text exactly as
    // written.
    if (double metres = 0; !TryTextToNumber(header.Elevation, metres))
        Refuse("IAGA-2002 \"Elevation\" (key Elevation) is not a number of metres: \"" + header.Elevation + "\"");
    header.SensorOrientation = mandatory(ValueKeys[3], settings.SensorOrientation);
    header.DigitalSampling = mandatory(ValueKeys[4], settings.DigitalSampling);
    const std::optional<std::string> dataType = Iaga2002DataType(mandatory(ValueKeys[5], settings.DataType));
    if (!dataType)
        Refuse("IAGA-2002 \"Data Type\" (key DataType) must be Variation, Provisional, Quasi-definitive or "
               "Definitive, not \"" +
               *settings.DataType + "\"");
    header.DataType = *dataType;

    // IDC is used as given, neither cut nor converted, so it must be exactly three capital
    // letters.
    if (!IsObservatoryCode(idc))
        Refuse("IAGA-2002 \"IAGA Code\" comes from the observatory code IDC, which must be " +
               std::string(ObservatoryCodeRule) + ", not \"" + idc + "\"");
    header.IagaCode = idc;

    // COMP passes through AsciiUpper character by character before the component-order check, so
    // the check sees the converted letters.
    for (const char c : comp)
        header.Reported += AsciiUpper(c);
    if (!IsComponentOrder(header.Reported))
        Refuse("IAGA-2002 \"Reported\" comes from the components COMP, which must be four element letters "
               "such as XYZF or HDZF, not \"" +
               comp + "\"");

    // The station's own degrees where the settings give them, else the IMFV1.22 tenths.
    if (settings.Latitude) {
        // Degrees from the settings are checked against the range and rewritten with three
        // decimals, so "57.4" is stored as "57.400".
        header.Latitude = DegreesOf(*settings.Latitude, -90, 90, "\"Geodetic Latitude\" (key Latitude)");
    } else {
        const std::optional<std::string> latitude = LatitudeFromColatitude(cola);
        if (!latitude)
            Refuse("IAGA-2002 \"Geodetic Latitude\" comes from the colatitude COLA in tenths of a degree, which is "
                   "not a number from 0 to 1800: \"" +
                   cola + "\"");
        header.Latitude = *latitude;
    }
    if (settings.Longitude) {
        header.Longitude = DegreesOf(*settings.Longitude, -180, 360, "\"Geodetic Longitude\" (key Longitude)");
    } else {
        const std::optional<std::string> longitude = LongitudeFromTenths(lon);
        if (!longitude)
            Refuse("IAGA-2002 \"Geodetic Longitude\" comes from the longitude LONG in tenths of a degree, which is "
                   "not a number from -1800 to 3600: \"" +
                   lon + "\"");
        header.Longitude = *longitude;
    }

    header.DataIntervalType = Iaga2002DataIntervalType(period, taps);
    // All comments are checked before any is copied. The zero-based number in the message matches
    // the CommentN key.
    for (std::size_t i = 0; i < settings.Comments.size(); ++i)
        CheckFits("comment " + std::to_string(i) + " (key " + CommentKey(i) + ")", settings.Comments[i],
                  Iaga2002CommentWidth);
    header.Comments = settings.Comments;
    return header;
}
