// SPDX-License-Identifier: BSD-3-Clause
#include "miniseed/miniseedfixture.h"

#include <libmseed.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace miniseedfixture {

namespace {

// Carries the output vector through the void* argument of the record handler.
struct TPacked {
    std::vector<std::string>* Records;
};

// Record handler for mst_pack: copies length bytes of each record into a new string at the end of
// the vector.
void TakeRecord(char* record, int length, void* data)
{
    static_cast<TPacked*>(data)->Records->emplace_back(record, static_cast<std::size_t>(length));
}

// Steim2 leaves the switch and shares the final return, so any value not listed also packs as
// Steim-2.
int EncodingCode(TEncoding encoding)
{
    switch (encoding) {
    case TEncoding::Steim1:
        return DE_STEIM1;
    case TEncoding::Int32:
        return DE_INT32;
    case TEncoding::Float64:
        return DE_FLOAT64;
    case TEncoding::Float32:
        return DE_FLOAT32;
    case TEncoding::Steim2:
        break;
    }
    return DE_STEIM2;
}

// Packs one unbroken stretch of a channel into records.
void PackStretch(const TRecordSpec& spec, const std::string& channel, std::int64_t firstSecond,
                 const double* values, std::size_t count, std::vector<TRecord>& out)
{
    MSTrace* trace = mst_init(nullptr);
    std::snprintf(trace->network, sizeof trace->network, "%s", spec.Network.c_str());
    std::snprintf(trace->station, sizeof trace->station, "%s", spec.Station.c_str());
    std::snprintf(trace->location, sizeof trace->location, "%s", spec.Location.c_str());
    std::snprintf(trace->channel, sizeof trace->channel, "%s", channel.c_str());
    trace->dataquality = 'D';
    // The start is whole seconds converted to libmseed's high-precision time, with the offset
    // added on top, and the same offset moves every record.
    trace->starttime = MS_EPOCH2HPTIME(firstSecond) + spec.StartOffsetMicroseconds;
    trace->samprate = spec.SampleRate;
    trace->numsamples = static_cast<int64_t>(count);
    trace->samplecnt = static_cast<int64_t>(count);
    // mst_pack moves the samples it packed out of the buffer: it must be the library's to change.
    switch (spec.Encoding) {
    case TEncoding::Float64: {
        auto* samples = static_cast<double*>(std::malloc(count * sizeof(double)));
        std::copy(values, values + count, samples);
        trace->datasamples = samples;
        trace->sampletype = 'd';
        break;
    }
    case TEncoding::Float32: {
        auto* samples = static_cast<float*>(std::malloc(count * sizeof(float)));
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = static_cast<float>(values[i]);
        trace->datasamples = samples;
        trace->sampletype = 'f';
        break;
    }
    default: {
        // Integer encodings store counts, value / Scale rounded to the nearest: 12345.678 nT at
        // 0.01 nT a count gives 1234568.
        auto* samples = static_cast<std::int32_t*>(std::malloc(count * sizeof(std::int32_t)));
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = static_cast<std::int32_t>(std::llround(values[i] / spec.Scale));
        trace->datasamples = samples;
        trace->sampletype = 'i';
        break;
    }
    }
    std::vector<std::string> packed;
    TPacked handler{&packed};
    int64_t samples = 0;
    // Flush is 1 so a last, partly filled record is packed too; samples receives the number
    // packed, which is checked against count below.
    const int records = mst_pack(trace, TakeRecord, &handler, spec.Length, static_cast<flag>(EncodingCode(spec.Encoding)),
                                 spec.BigEndian ? 1 : 0, &samples, 1, 0, nullptr);
    // The trace is freed before the check so it is released on both paths.
    mst_free(&trace);
    if (records < 0 || static_cast<std::size_t>(samples) != count)
        throw std::runtime_error("libmseed could not pack the samples of " + channel);
    // Each record's own start and count, read back from its header.
    for (std::string& bytes : packed) {
        MSRecord* msr = nullptr;
        // Each record is parsed with a maximum length equal to its own size; any nonzero return
        // counts as failure.
        if (msr_parse(bytes.data(), static_cast<int>(bytes.size()), &msr, static_cast<int>(bytes.size()), 0, 0) != 0)
            throw std::runtime_error("libmseed could not read back a record it packed");
        TRecord record;
        record.Channel = channel;
        // The division is floored rather than truncated, so a start half a second before 1970
        // gives -1 instead of 0.
        record.FirstUnixSecond = static_cast<std::int64_t>(std::floor(static_cast<double>(msr->starttime) / HPTMODULUS));
        record.Count = msr->samplecnt;
        msr_free(&msr);
        // The bytes are moved into the record only after msr has been freed.
        record.Bytes = std::move(bytes);
        out.push_back(std::move(record));
    }
}

} // namespace

// Each run of non-NaN values packs on its own, starting at StartUnixSecond plus its index: [1,
// NaN, NaN, 2, 3] from second 1000 gives a stretch of 1 at 1000 and one of 2 at 1003.
std::vector<TRecord> Records(const TSeries& series, const TRecordSpec& spec)
{
    std::vector<TRecord> records;
    for (const TChannel& channel : series.Channels) {
        std::size_t i = 0;
        while (i < channel.Values.size()) {
            if (std::isnan(channel.Values[i])) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < channel.Values.size() && !std::isnan(channel.Values[end]))
                ++end;
            PackStretch(spec, channel.Code, series.StartUnixSecond + static_cast<std::int64_t>(i), &channel.Values[i],
                        end - i, records);
            i = end;
        }
    }
    return records;
}

TSeries ReadIaga2002Seconds(const std::string& path, const std::vector<std::string>& channels)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("Cannot open " + path);
    TSeries series;
    for (const std::string& code : channels)
        series.Channels.push_back({code, {}});
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        // Strips the CR of CRLF lines so the last value scans cleanly.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, doy = 0;
        double second = 0, values[4] = {};
        // Lines that do not yield all eleven fields, such as header and comment lines, are
        // skipped.
        if (std::sscanf(line.c_str(), "%d-%d-%d %d:%d:%lf %d %lf %lf %lf %lf", &year, &month, &day, &hour, &minute,
                        &second, &doy, &values[0], &values[1], &values[2], &values[3]) != 11)
            continue;
        // Only the first data line's time is used; every later value is placed by its index, one
        // second apart.
        if (first) {
            std::tm parts{};
            parts.tm_year = year - 1900;
            parts.tm_mon = month - 1;
            parts.tm_mday = day;
            parts.tm_hour = hour;
            parts.tm_min = minute;
            parts.tm_sec = static_cast<int>(second);
            // timegm reads the fields as UTC, and fractional seconds were already dropped.
            series.StartUnixSecond = static_cast<std::int64_t>(timegm(&parts));
            first = false;
        }
        // No more than four columns exist, so any channel named after the fourth stays empty.
        for (std::size_t c = 0; c < channels.size() && c < 4; ++c)
            series.Channels[c].Values.push_back(values[c] >= 88888.0 ? std::nan("") : values[c]);
    }
    return series;
}

std::vector<TRecord> Shuffled(std::vector<TRecord> records, unsigned seed)
{
    std::mt19937 random(seed);
    // Fisher-Yates with the generator's own numbers: the same order with every standard library.
    for (std::size_t i = records.size(); i > 1; --i)
        std::swap(records[i - 1], records[random() % i]);
    return records;
}

std::string Bytes(const std::vector<TRecord>& records)
{
    std::string bytes;
    for (const TRecord& record : records)
        bytes += record.Bytes;
    return bytes;
}

std::vector<std::string> Split(const std::vector<TRecord>& records, std::size_t files)
{
    std::vector<std::string> split(files);
    for (std::size_t i = 0; i < records.size(); ++i)
        split[i % files] += records[i].Bytes;
    return split;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // The check after the write catches both a failed open and a failed write, because the
    // stream's state records either one.
    if (!out)
        throw std::runtime_error("Cannot write " + path);
}

} // namespace miniseedfixture
