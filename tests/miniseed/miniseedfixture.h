// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Test fixtures in miniSEED, written with libmseed as a digitizer or a data
// centre writes them: one channel a component, records of a fixed length,
// Steim-2 integer counts (a value of v nT is the count v / scale) or FLOAT64 nT.
// The samples come from an IAGA-2002 one-second file or from the caller.
#include <cstdint>
#include <string>
#include <vector>

namespace miniseedfixture {

// One channel's samples at one a second from a start time; NaN: no sample (the records break there).
struct TChannel {
    std::string Code; // "LFH"
    std::vector<double> Values;
};

struct TSeries {
    std::int64_t StartUnixSecond = 0; // the first sample's time, seconds from 1970-01-01 UT
    std::vector<TChannel> Channels;
};

enum class TEncoding { Steim2, Steim1, Int32, Float64, Float32 };

struct TRecordSpec {
    TEncoding Encoding = TEncoding::Steim2;
    double Scale = 0.01;     // nT per count, for the integer encodings
    int Length = 512;        // bytes a record
    std::string Network = "IU", Station = "BOU", Location;
    std::int64_t StartOffsetMicroseconds = 0; // every record's start moved by this much
    bool BigEndian = true;
    double SampleRate = 1.0; // samples a second
};

// One record: its bytes and what it holds.
struct TRecord {
    std::string Bytes;
    std::string Channel;
    std::int64_t FirstUnixSecond = 0;
    std::int64_t Count = 0;
};

// The records of every channel, channel after channel, each in time order.
std::vector<TRecord> Records(const TSeries& series, const TRecordSpec& spec);

// The samples of an IAGA-2002 one-second file, its four columns as the channels named
// (a value of 88888 or more, the format's codes for no value, as NaN).
TSeries ReadIaga2002Seconds(const std::string& path, const std::vector<std::string>& channels);

// The records in an order of their own, the same for the same seed.
std::vector<TRecord> Shuffled(std::vector<TRecord> records, unsigned seed);
// The bytes of the records, one after another: a file.
std::string Bytes(const std::vector<TRecord>& records);
// The records dealt round-robin into n files' bytes.
std::vector<std::string> Split(const std::vector<TRecord>& records, std::size_t files);
void WriteFile(const std::string& path, const std::string& bytes);

// Day number (day 0 = 30 December 1899) of a Unix second.
inline std::int64_t UnixSecondToDayZero(std::int64_t second)
{
    return second + 25569LL * 86400;
}

} // namespace miniseedfixture
