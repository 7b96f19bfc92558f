// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// One miniSEED record (SEED 2.4 data record) read with libmseed: whether bytes
// begin with one, what its fixed header and blockettes say, and its samples
// decoded. The only place that calls the library.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/miniseedsettings.h"

// Bytes of a file whose start libmseed detects as a data record (a valid fixed
// header whose length a Blockette 1000 or the next header gives).
bool IsMiniSeed(std::string_view head);
// How many bytes of a file's start tell whether it is miniSEED (a record with a Blockette 1000).
inline constexpr std::size_t MiniSeedDetectBytes = 64;
// Fewer bytes than that which begin as a record's fixed header does: a file that
// grows must show more before its kind is known.
bool MayBeginMiniSeed(std::string_view head);

// The fixed header and blockettes of a record.
struct TMiniSeedHead {
    std::size_t Length = 0;               // bytes of the record
    std::string Network, Station, Location, Channel; // blanks taken off, as libmseed gives them
    std::int64_t StartMicroseconds = 0;   // the first sample, from 1970-01-01 UT, time correction applied
    double SampleRate = 0;                // samples a second
    std::int64_t SampleCount = 0;
    int Encoding = -1;                    // SEED's data encoding code, -1 without a Blockette 1000

    // "IU.BOU.00.LFH" (the location left empty when blank).
    std::string SourceName() const;
};

enum class TMiniSeedRead {
    Record,    // head holds the record at the start of the bytes
    NotRecord, // no record starts there (or its header cannot be read): read on at the next header
    NeedMore,  // the bytes end before the record does, and more may come
};

// Reads the record at the start of bytes: its head, not its samples. atEnd:
// no more bytes follow (a record cut short is then NotRecord). why says what is
// wrong when it is NotRecord.
TMiniSeedRead ReadMiniSeedHead(std::string_view bytes, bool atEnd, TMiniSeedHead& head, std::string& why);

// The first position from `from` on where a record's fixed header could begin
// (bytes.size() when there is none).
std::size_t NextMiniSeedHeader(std::string_view bytes, std::size_t from);

// Whether records of this encoding can be read (integers: INT16, INT32,
// Steim-1, Steim-2; floating point: FLOAT32, FLOAT64), and its name.
bool IsReadableEncoding(int encoding);
bool IsIntegerEncoding(int encoding);
std::string EncodingName(int encoding);

// The record's samples in nT: integer counts times scale, floating-point values
// as they are (a value that is not finite is missing: NaN). False, with why,
// when the samples do not decode (a Steim frame that breaks off, a last sample
// that is not the record's reverse integration constant, fewer samples than the
// header counts, data beyond the record).
bool DecodeMiniSeedValues(std::string_view record, const TMiniSeedScale& scale, std::vector<double>& values,
                          std::string& why);

// Whether the record's samples decode (see DecodeMiniSeedValues), and how many there are, without the values.
bool CheckMiniSeedSamples(std::string_view record, std::size_t& count, std::string& why);

// count * scale, rounded once: the double that the decimal product is nearest to.
double ScaledCount(std::int32_t count, const TMiniSeedScale& scale);
