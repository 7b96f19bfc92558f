// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Whether a day file may take the place of one that stands under its name: only
// when it loses nothing of it, so that a followed day never replaces a day that
// a batch run wrote with more data, and a restart never loses a published hour.
#include <string>
#include <vector>

#include "datafiles/publishedvaluekeeper.h"

// True when the day file whose bytes are at replacement holds a value wherever
// the file existing does, component by component. An existing file that cannot
// be read, or does not hold as a day file, is kept (false); so is one when the
// replacement cannot be read.
bool ReplacementKeepsEveryValue(const std::string& existing, const std::string& replacement);

// The records of the day file at path, values in nT; none when there is no such
// file or it does not hold as a day file.
std::vector<TPublishedRecord> PublishedValuesOf(const std::string& path);
