// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Section "MiniSEED" of the settings file: which records of a miniSEED input
// are read and how their channels map to the components. The texts are kept
// as the file (or the parameters dialog) gives them; TMiniSeedMapping is what a
// miniSEED input reads by, checked.
#include <cstdint>
#include <string>
#include <vector>

#include "util/basicexception.h"

class TProfileFile;

struct TMiniSeedSettings {
    std::string Network;  // must match the records; empty: any
    std::string Station;  // must match the records; empty: any
    std::string Location; // must match the records; empty (or "--"): the blank location
    std::string Channels; // comma-separated channel codes, one per component in COMP's order, a fourth for F
    std::string Scales;   // comma-separated nT per count for integer encodings, one per channel; empty: 1 each

    bool operator==(const TMiniSeedSettings&) const = default;
};
extern TMiniSeedSettings MiniSeedSettings;

inline constexpr const char* MiniSeedSection = "MiniSEED";

// Nothing set, and nothing to save until a restore or a change.
void ResetMiniSeedSettings();
void RestoreMiniSeedSettings(const TProfileFile& ini);
// Writes the keys that hold a text and deletes the empty ones; writes nothing
// before a restore or a change, so a failed start cannot lose the stored values.
void SaveMiniSeedSettings(TProfileFile& ini);
// Takes new values over (the parameters dialog's OK).
void SetMiniSeedSettings(const TMiniSeedSettings& settings);

// A scale as the decimal it was written as: Mantissa * 10^Exponent nT per count,
// so that count * scale is rounded once, as the same value written in a text is.
struct TMiniSeedScale {
    std::int64_t Mantissa = 1;
    int Exponent = 0;

    bool operator==(const TMiniSeedScale&) const = default;
};

// The settings checked: the codes as the records compare them, the scales as numbers.
struct TMiniSeedMapping {
    std::string Network, Station, Location; // empty Network or Station: any
    std::vector<std::string> Channels;      // three, or four with F
    std::vector<TMiniSeedScale> Scales;     // one per channel

    bool MeasuredF() const { return Channels.size() == 4; }
};

// A miniSEED input cannot be read with these settings; what() names the key
// and the section, and what it must be.
class EMiniSeedSettingsError : public EBasicException {
public:
    explicit EMiniSeedSettingsError(const std::string& message);
};

// The mapping of these settings, or EMiniSeedSettingsError: Channels must name
// three or four channel codes (one to three letters or digits each, no code
// twice), Scales one non-zero decimal number per channel (at most 18
// significant digits) or nothing, Network, Station and Location no longer than
// SEED's fields (2, 5 and 2 characters).
TMiniSeedMapping MiniSeedMappingOf(const TMiniSeedSettings& settings);
// The scale text as a decimal; false when it is no number this rule takes.
bool ReadMiniSeedScale(const std::string& text, TMiniSeedScale& scale);
