// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The text records of a miniSEED input: what the window shows of one, what a
// save writes, and what the run reads back from either. A header line first;
// then a line for each fault ("! " and the message) and one a sample: time and
// values in the line format's columns, F as a tenth field when a measured F is
// mapped, "-" where a channel gives no sample, and "= " before a sample that
// repeats a time given before (an overlapping record), which the run skips.
//
//   # miniSEED BOU.mseed: ...
//   ! BOU.mseed byte 4096: ...
//   2018 09 01 22 59 15 20828.9 -52.97 47043.12 51965.71
//   = 2018 09 01 22 59 15 20828.9 -52.97 47043.12 51965.71
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/gridvalue.h"
#include "settings/miniseedsettings.h"

// The header line's start: an input whose first line begins so is such text.
inline constexpr std::string_view MiniSeedTextMark = "# miniSEED ";
bool IsMiniSeedTextHeader(std::string_view line);

// "# miniSEED a.mseed: network IU, station any, location blank; channels LFH LFE LFZ LFF as H E Z F in nT; ..."
std::string MiniSeedTextHeader(const std::vector<std::string>& fileNames, const TMiniSeedMapping& mapping,
                               const std::string& comp);

// The line of a sample; the values written so that they read back to the same doubles.
void AppendMiniSeedSampleText(const TSample& sample, bool repeat, std::string& text);
// The line of a fault.
std::string MiniSeedFaultText(std::string_view message);

enum class TMiniSeedTextLine {
    Sample,
    Repeat,      // a sample whose time was given before
    Fault,       // a record not read: the message follows "! "
    Comment,     // a line that begins with "#"
    Undecodable,
};
// Reads a line of such text; a sample into sample (Second, Values, Present, FRecorded).
TMiniSeedTextLine DecodeMiniSeedTextLine(std::string_view line, TSample& sample);
// The message of a fault line.
std::string_view MiniSeedFaultMessage(std::string_view line);
