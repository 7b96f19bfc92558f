// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The IAGA-2002 station values and the output format: process-wide globals,
// their keys in the settings file, and the IAGA-2002 header derived from them
// and from the IMFV1.22 header texts.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/iaga2002datafile.h"

class TProfileFile;

// Which day files a run writes.
enum class TOutputFormat { Imf, Iaga2002, Both };
extern TOutputFormat OutputFormat;

bool WritesImf(TOutputFormat format);
bool WritesIaga2002(TOutputFormat format);
// "imf", "iaga2002" or "both" (any case); nothing for another text.
std::optional<TOutputFormat> OutputFormatFromText(std::string_view text);
const char* OutputFormatText(TOutputFormat format);

// The values of section "IAGA2002"; an absent key is unset.
struct TIaga2002Settings {
    std::optional<std::string> SourceOfData;
    std::optional<std::string> StationName;
    std::optional<std::string> Elevation;
    std::optional<std::string> SensorOrientation;
    std::optional<std::string> DigitalSampling;
    std::optional<std::string> DataType; // Variation, Provisional, Quasi-definitive or Definitive
    // The station's geodetic latitude (-90 to 90) and east longitude (-180 to 360)
    // in degrees; absent: from COLA and LONG (tenths of a degree).
    std::optional<std::string> Latitude;
    std::optional<std::string> Longitude;
    std::vector<std::string> Comments;   // Comment0, Comment1, ... up to the first absent key

    bool operator==(const TIaga2002Settings&) const = default;
};
extern TIaga2002Settings Iaga2002Settings;

inline constexpr const char* Iaga2002Section = "IAGA2002";
inline constexpr const char* OutputFormatKey = "OutputFormat"; // in section "Intermagnet"

// Unset values, format imf, and nothing to save until a restore or a change.
void ResetIaga2002Settings();
void RestoreIaga2002Settings(const TProfileFile& ini);
// Writes the set values, deletes the keys of unset ones and of comments
// beyond the last; writes nothing before a restore or a change, so a failed
// start cannot lose the stored values.
void SaveIaga2002Settings(TProfileFile& ini);
// Takes new values over (the dialog's OK).
void SetIaga2002Settings(const TIaga2002Settings& settings, TOutputFormat format);

// "Variation", "Provisional", "Quasi-definitive" or "Definitive" for the text
// in any case; nothing for another text.
std::optional<std::string> Iaga2002DataType(std::string_view text);
// "Filtered 1-minute (00:15-01:45)" for 91 taps at 60 seconds: the span of the
// samples that make the value of the first grid time at or after the start
// of the filter's window, as minutes:seconds.
std::string Iaga2002DataIntervalType(int period, std::size_t taps);
// Geodetic latitude from the IMFV1.22 colatitude in tenths of a degree
// ("0326" gives "57.400"); nothing when it is not a number from 0 to 1800.
std::optional<std::string> LatitudeFromColatitude(std::string_view colatitude);
// Longitude from the IMFV1.22 east longitude in tenths of a degree ("2850"
// gives "285.000"); nothing when it is not a number from -1800 to 3600.
std::optional<std::string> LongitudeFromTenths(std::string_view longitude);

// The header from the station's IAGA-2002 values and its IMFV1.22 header texts
// (IDC, COMP, COLA, LONG) for a run of this period and filter length.
// Raises EBasicException naming the first value that is unset or unusable,
// before anything is written.
TIaga2002Header Iaga2002HeaderFrom(const TIaga2002Settings& settings, const std::string& idc,
                                   const std::string& comp, const std::string& cola, const std::string& lon,
                                   int period, std::size_t taps);
