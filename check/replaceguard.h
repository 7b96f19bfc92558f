// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Whether a day file may take the place of one that stands under its name: only
// when it loses nothing of it, so that a rerun with less data (a raw file cut
// short, the day before missing) never replaces a whole day, a followed day
// never replaces a day that a batch run wrote with more data, and a restart
// never loses a published hour.
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/publishedvaluekeeper.h"

struct TReplacementCheck {
    bool KeepsEveryValue = false;    // the replacement holds a value wherever the existing file does
    bool ExistingHolds = false;      // the existing file reads as a whole day file (else it is kept unread)
    std::int64_t ExistingValues = 0; // records with a value, as imfcheck counts them
    std::int64_t ReplacementValues = 0;
};

// Reads both files: the existing one at its path, the replacement's bytes at
// replacement (read under the existing file's name, as the replacement's own is
// a temporary one). An existing file that cannot be read, or does not hold as a
// day file, is kept; so is one when the replacement cannot be read.
TReplacementCheck CheckReplacement(const std::string& existing, const std::string& replacement);

// CheckReplacement's answer alone.
bool ReplacementKeepsEveryValue(const std::string& existing, const std::string& replacement);

// The records of the day file at path, values in nT; none when there is no such
// file or it does not hold as a day file. A restarted follow keeps them where
// its input no longer has the values.
std::vector<TPublishedRecord> PublishedValuesOf(const std::string& path);
