// SPDX-License-Identifier: BSD-3-Clause
#include "engine/miniseedinput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "engine/miniseedtext.h"
#include "util/asciitext.h"
#include "util/datetime.h"

namespace {

constexpr std::int64_t MicrosecondsPerSecond = 1000000;
// Added to a Unix-based second, it gives the second counted from day 0, which DecodeDate and the
// day files use.
constexpr std::int64_t UnixEpochSecond = 25569 * SecondsPerDay; // 1 January 1970 from day 0
// The least value, so the first std::max with any record's end replaces it.
constexpr std::int64_t NoEnd = std::numeric_limits<std::int64_t>::min();
// The first and the last second of the years 1 to 9999.
const std::int64_t FirstSecondRead = EncodeDate(1, 1, 1) * SecondsPerDay;
const std::int64_t LastSecondRead = (EncodeDate(9999, 12, 31) + 1) * SecondsPerDay - 1;
// Taken bytes are dropped from the buffer once this many have gathered.
constexpr std::size_t CompactAt = std::size_t(1) << 20;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    // Division in C++ truncates toward zero; this rounds toward minus infinity. FloorDiv(-1,
    // 1000000) gives 0 - 1 = -1.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// "2018-09-01 00:10:00", with the microseconds when there are some.
std::string TimeText(std::int64_t microseconds)
{
    const std::int64_t second = FloorDiv(microseconds, MicrosecondsPerSecond);
    // Always 0 to 999999 thanks to the floor. -1 µs gives second -1 and fraction 999999, shown as
    // 1969-12-31 23:59:59.999999.
    const std::int64_t fraction = microseconds - second * MicrosecondsPerSecond;
    const std::int64_t fromDayZero = second + UnixEpochSecond;
    const TDateParts date = DecodeDate(static_cast<int>(DayOfSeconds(fromDayZero)));
    const int ofDay = SecondOfDayOfSeconds(fromDayZero);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.Year, date.Month, date.Day, ofDay / 3600,
                  ofDay / 60 % 60, ofDay % 60);
    std::string result = text;
    if (fraction != 0) {
        std::snprintf(text, sizeof text, ".%06lld", static_cast<long long>(fraction));
        result += text;
    }
    return result;
}

std::string RateText(double rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", rate);
    return text;
}

std::string ChannelList(const std::vector<std::string>& channels)
{
    std::string text;
    for (const std::string& channel : channels)
        text += (text.empty() ? "" : ",") + channel;
    return text;
}

} // namespace

std::string TMiniSeedLine::FullText() const
{
    // Text stays empty for samples, so their line is built from the decoded sample each time it is
    // asked for.
    if (Kind != TKind::Sample)
        return Text;
    std::string text;
    AppendMiniSeedSampleText(Sample.Sample, Sample.Repeat, text);
    return text;
}


// The sweep calls back Decode when it places a record, to get that record's values. FChannelEnd
// starts at NoEnd, so a channel with no record yet counts in the follow limit only through the
// latest end minus the horizon.
TMiniSeedInput::TMiniSeedInput(TMiniSeedMapping mapping, std::string comp, TFetch fetch)
    : FMapping(std::move(mapping))
    , FComp(std::move(comp))
    , FFetch(std::move(fetch))
    , FSweep(FMapping.MeasuredF(), [this](const TMiniSeedRecordRef& record, std::vector<double>& values) {
        Decode(record, values);
    })
    , FLatestEnd(NoEnd)
{
    FChannelEnd.fill(NoEnd);
}

// Resets only the per-file reading state. The sweep, the queued faults and whether the header was
// given carry over from file to file. FGroupsSaid is cleared so that each file says its group
// faults again.
int TMiniSeedInput::BeginFile(std::string name)
{
    FFileNames.push_back(std::move(name));
    FBuffer.clear();
    FTaken = 0;
    FBufferOffset = 0;
    FInCorrupt = false;
    FGroupsSaid.clear();
    return FileCount() - 1;
}

void TMiniSeedInput::Feed(std::string_view bytes, bool atEnd)
{
    // Compacts only before appending, once at least 1 MiB has been taken. FBufferOffset keeps
    // offsets counted from the file's start: after 1048576 bytes are erased, it grows by 1048576
    // and FTaken returns to 0.
    if (FTaken >= CompactAt) {
        FBuffer.erase(0, FTaken);
        FBufferOffset += FTaken;
        FTaken = 0;
    }
    FBuffer.append(bytes);
    while (FTaken < FBuffer.size()) {
        const std::string_view rest = std::string_view(FBuffer).substr(FTaken);
        const std::uint64_t offset = FBufferOffset + FTaken;
        TMiniSeedHead head;
        std::string why;
        const TMiniSeedRead read = ReadMiniSeedHead(rest, atEnd, head, why);
        // An incomplete head or record stays in the buffer for the next Feed.
        if (read == TMiniSeedRead::NeedMore)
            break;
        // Opens a stretch only if none is open, so consecutive bad spots make one fault line.
        if (read == TMiniSeedRead::NotRecord) {
            if (!FInCorrupt) {
                FInCorrupt = true;
                FCorruptTold = false;
            }
            // The search starts one byte on, so the loop always advances.
            const std::size_t next = NextMiniSeedHeader(rest, 1);
            // Zero bytes (padding) are nothing to tell: the stretch told begins at its first other
            // byte, with why no record begins there (bytes passed over begin none).
            const std::string_view skipped = rest.substr(0, next);
            // If the skip begins with 4 zero bytes then other bytes, the stretch is told from
            // offset + 4 with "no record begins there". ReadMiniSeedHead's reason applies only to
            // a stretch told from the very byte it examined.
            const std::size_t other = skipped.find_first_not_of('\0');
            if (!FCorruptTold && other != std::string_view::npos) {
                FCorruptTold = true;
                FCorruptFrom = offset + other;
                FCorruptWhy = other == 0 ? why : "no record begins there";
            }
            FTaken += next;
            continue;
        }
        // Closing the stretch here queues its fault before any fault of the record that ends it.
        EndCorruptStretch(offset, false);
        TakeRecord(head, rest.substr(0, head.Length), offset);
        FTaken += head.Length;
    }
    if (atEnd)
        EndCorruptStretch(FBufferOffset + FBuffer.size(), true);
}

void TMiniSeedInput::EndCorruptStretch(std::uint64_t end, bool atFileEnd)
{
    if (!FInCorrupt)
        return;
    FInCorrupt = false;
    if (!FCorruptTold)
        return; // padding between or after records holds nothing
    // The length told is the end minus the first non-zero byte, not the whole skip.
    Fault(FCorruptFrom, std::to_string(end - FCorruptFrom) + " bytes that are no miniSEED record (" + FCorruptWhy +
                            "): read past" +
                            (atFileEnd ? std::string(" to the end of the file")
                                       : " to the next record, at byte " + std::to_string(end)));
}

void TMiniSeedInput::TakeRecord(const TMiniSeedHead& head, std::string_view record, std::uint64_t offset)
{
    const std::string source = head.SourceName();
    const std::string of = "record of " + source + " (" + TimeText(head.StartMicroseconds) + ")";
    const std::string notRead = ": not read, nor the file's later records of " + source;
    // Network and station are checked only when the mapping names them. Location is always
    // compared, so a blank location matches only a blank mapping. Each group key joins the kind
    // and the source, so each is said once per file.
    if (!FMapping.Network.empty() && !SameLetters(head.Network, FMapping.Network))
        return GroupFault(offset, "network " + source,
                          of + " is of network " + head.Network + ", not " + FMapping.Network +
                              " ([MiniSEED] Network)" + notRead);
    if (!FMapping.Station.empty() && !SameLetters(head.Station, FMapping.Station))
        return GroupFault(offset, "station " + source,
                          of + " is of station " + head.Station + ", not " + FMapping.Station +
                              " ([MiniSEED] Station)" + notRead);
    if (!SameLetters(head.Location, FMapping.Location))
        return GroupFault(offset, "location " + source,
                          of + " is of location " + (head.Location.empty() ? "blank" : head.Location) + ", not " +
                              (FMapping.Location.empty() ? "the blank location" : FMapping.Location) +
                              " ([MiniSEED] Location)" + notRead);
    const auto channel = std::find_if(FMapping.Channels.begin(), FMapping.Channels.end(),
                                      [&head](const std::string& mapped) { return SameLetters(mapped, head.Channel); });
    if (channel == FMapping.Channels.end())
        return GroupFault(offset, "channel " + source,
                          of + ": channel " + head.Channel + " is not among [MiniSEED] Channels (" +
                              ChannelList(FMapping.Channels) + ")" + notRead);
    // Records without samples are dropped silently, before the rate check.
    if (head.SampleCount <= 0)
        return; // a record without samples gives nothing
    // Written negated so that a NaN rate is also refused.
    if (!(std::fabs(1.0 - head.SampleRate) < 0.0001))
        return GroupFault(offset, "rate " + source,
                          of + " has a sample rate of " + RateText(head.SampleRate) + " Hz (only 1 Hz is read)" +
                              notRead);
    if (!IsReadableEncoding(head.Encoding))
        return GroupFault(offset, "encoding " + source,
                          of + " is of encoding " + EncodingName(head.Encoding) +
                              ", not one that is read (INT16, INT32, FLOAT32, FLOAT64, Steim-1, Steim-2)" + notRead);

    // Rounds to the nearest second, half up. 2999500 µs gives 3 with off -500, which is taken.
    // 2500000 µs gives 3 with off -500000, which is refused.
    const std::int64_t nearest = FloorDiv(head.StartMicroseconds + MicrosecondsPerSecond / 2, MicrosecondsPerSecond);
    const std::int64_t off = head.StartMicroseconds - nearest * MicrosecondsPerSecond;
    if (off > ToleranceMicroseconds || off < -ToleranceMicroseconds)
        return Fault(offset, "record of " + source + " at " + TimeText(head.StartMicroseconds) +
                                 ": its samples lie off the whole second by more than the 0.001 s taken as on it: "
                                 "not read");

    // The dates the text formats and the day files know.
    const std::int64_t first = nearest + UnixEpochSecond, last = first + head.SampleCount - 1;
    if (first < FirstSecondRead || last > LastSecondRead)
        return Fault(offset, of + ": its samples lie outside the years 1 to 9999: not read");

    // A channel's place in Channels is its component, and it indexes Scales as well.
    const auto component = static_cast<std::size_t>(channel - FMapping.Channels.begin());
    // Decoded now, so that a record that does not decode is told before any sample; its values
    // are kept, or decoded again from the bytes fetched back when the sweep reaches it.
    std::vector<double> values;
    std::size_t count = 0;
    std::string why;
    // With a fetch, the samples are only checked and counted here, then decoded again from the
    // fetched bytes. Without one, they are decoded now and kept in FKept under the record's order.
    const bool decoded = FFetch ? CheckMiniSeedSamples(record, count, why)
                                : DecodeMiniSeedValues(record, FMapping.Scales[component], values, why);
    if (!decoded)
        return Fault(offset, of + ": " + why + ": not read");
    if (!FFetch)
        count = values.size();

    TMiniSeedRecordRef ref;
    ref.File = FileCount() - 1;
    ref.Offset = offset;
    ref.Length = static_cast<std::uint32_t>(record.size());
    ref.Component = component;
    ref.FirstSecond = first;
    ref.Count = static_cast<std::int64_t>(count);
    // Each record taken gets an increasing key, which FKept uses to hand its values back.
    ref.Order = FOrder++;
    if (!FFetch)
        FKept.emplace(ref.Order, std::move(values));
    FSweep.Add(ref);
    UpdateFollowLimit(ref);
}

void TMiniSeedInput::Fault(std::uint64_t offset, const std::string& message)
{
    TMiniSeedLine line;
    line.Kind = TMiniSeedLine::TKind::Fault;
    line.File = FileCount() - 1;
    line.Text = MiniSeedFaultText(FFileNames.back() + " byte " + std::to_string(offset) + ": " + message);
    FFaults.push_back(std::move(line));
}

void TMiniSeedInput::GroupFault(std::uint64_t offset, const std::string& group, const std::string& message)
{
    // insert reports true only the first time a group is seen.
    if (FGroupsSaid.insert(group).second)
        Fault(offset, message);
}

// Samples are released up to the least channel end, each end raised to at least the latest end
// minus the horizon. Example: horizon 3600, X ends at 10000, Y at 2000: limit = min(10000,
// max(2000, 6400)) = 6400.
void TMiniSeedInput::UpdateFollowLimit(const TMiniSeedRecordRef& record)
{
    const std::int64_t end = record.FirstSecond + record.Count;
    FChannelEnd[record.Component] = std::max(FChannelEnd[record.Component], end);
    FLatestEnd = std::max(FLatestEnd, end);
    FLongestRecord = std::max(FLongestRecord, record.Count);
    const std::int64_t horizon = std::max(FollowHorizon, 2 * FLongestRecord);
    std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    for (std::size_t c = 0; c < FMapping.Channels.size(); ++c)
        limit = std::min(limit, std::max(FChannelEnd[c], FLatestEnd - horizon));
    FSweep.ReleaseUntil(limit);
}

void TMiniSeedInput::ReleaseAll()
{
    FSweep.ReleaseAll();
}

void TMiniSeedInput::Decode(const TMiniSeedRecordRef& record, std::vector<double>& values)
{
    // Without a fetch, the kept values are moved out and dropped. A record with no kept entry
    // leaves values as they were.
    if (!FFetch) {
        const auto kept = FKept.find(record.Order);
        if (kept != FKept.end()) {
            values = std::move(kept->second);
            FKept.erase(kept);
        }
        return;
    }
    const std::string bytes = FFetch(record.File, record.Offset, record.Length);
    std::string why;
    // The bytes passed CheckMiniSeedSamples when taken, so a failure here means the file's bytes
    // changed; it is thrown rather than skipped.
    if (!DecodeMiniSeedValues(bytes, FMapping.Scales[record.Component], values, why))
        throw std::runtime_error(FileName(record.File) + " changed while it was read: the record at byte " +
                                 std::to_string(record.Offset) + " no longer reads (" + why + ")");
}

// The header comes once, before everything. Queued faults come before any further sample, so a
// record's fault precedes samples placed after it was taken.
bool TMiniSeedInput::NextLine(TMiniSeedLine& line)
{
    if (!FHeaderGiven) {
        FHeaderGiven = true;
        line = TMiniSeedLine();
        line.Kind = TMiniSeedLine::TKind::Header;
        line.Text = MiniSeedTextHeader(FFileNames, FMapping, FComp);
        return true;
    }
    if (!FFaults.empty()) {
        line = std::move(FFaults.front());
        FFaults.pop_front();
        return true;
    }
    if (!FSweep.Next(line.Sample))
        return false;
    line.Kind = TMiniSeedLine::TKind::Sample;
    line.Text.clear();
    line.File = line.Sample.File;
    return true;
}

int TMiniSeedInput::ProgressPercent()
{
    const std::int64_t first = FSweep.FirstSecond(), last = FSweep.LastSecond();
    // An empty span, with nothing to place, counts as done.
    if (last < first)
        return 100;
    const std::int64_t done = std::clamp(FSweep.Reached() - first, std::int64_t(0), last - first + 1);
    if (done < FNextPercentAt)
        return FPercent; // asked every line: divide only when the percentage moves
    // With a span of 86400 and 864 done, the result is 1 and the next step is at (172800 + 99) /
    // 100 = 1728, where 1728 * 100 / 86400 gives 2.
    FPercent = static_cast<int>(done * 100 / (last - first + 1));
    // The least done that gives FPercent + 1: ceil((FPercent + 1) * span / 100).
    FNextPercentAt = ((FPercent + 1) * (last - first + 1) + 99) / 100;
    return FPercent;
}

std::string MiniSeedText(std::string_view bytes, const std::string& fileName, const TMiniSeedMapping& mapping,
                         const std::string& comp)
{
    // The samples are decoded again from the bytes at hand as they are placed, not held twice.
    TMiniSeedInput input(mapping, comp, [bytes](int, std::uint64_t offset, std::uint32_t length) {
        return std::string(bytes.substr(static_cast<std::size_t>(offset), length));
    });
    input.BeginFile(fileName);
    constexpr std::size_t Piece = std::size_t(1) << 20;
    // Using <= feeds an empty input once, with atEnd. For exactly 1 MiB, the second pass feeds an
    // empty piece with atEnd set. Otherwise the last piece is the one reaching past the end.
    for (std::size_t at = 0; at <= bytes.size(); at += Piece)
        input.Feed(bytes.substr(at, Piece), at + Piece > bytes.size());
    // Every byte is in, so no channel holds the sweep back.
    input.ReleaseAll();
    std::string text;
    TMiniSeedLine line;
    while (input.NextLine(line)) {
        if (line.Kind == TMiniSeedLine::TKind::Sample)
            AppendMiniSeedSampleText(line.Sample.Sample, line.Sample.Repeat, text);
        else
            text += line.Text;
        text += '\n';
    }
    return text;
}
