// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// A miniSEED input as the lines the run reads: its records taken as their
// bytes come (several files, in any order), each checked against the settings
// and decoded, the samples placed at their own times (TMiniSeedSweep), and a
// fault line for each record that is not read and each stretch of bytes that
// is no record, naming the file and the byte offset. The text of the lines is
// that of miniseedtext.h; a sample's line also comes decoded.
//
// A batch run feeds every file whole and then releases all; a followed file is
// fed as it grows, and the samples are given as far as every mapped channel's
// records reach (a channel whose records stop holds the others back no further
// than FollowHorizon behind the latest).
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/miniseedrecord.h"
#include "engine/miniseedsweep.h"
#include "settings/miniseedsettings.h"

struct TMiniSeedLine {
    enum class TKind { Header, Fault, Sample };
    TKind Kind = TKind::Sample;
    std::string Text;            // the header's or the fault's line; empty for a sample (see SampleText)
    TMiniSeedSweepSample Sample; // a sample's, with the file of its record
    int File = 0;                // the file the line comes from

    // The line's text, a sample's made now.
    std::string FullText() const;
};

class TMiniSeedInput {
public:
    // A sample's time may lie this far off the whole second (the nearest second is taken); further is refused.
    static constexpr std::int64_t ToleranceMicroseconds = 1000;
    // A followed channel whose records stop holds the others back no further than this behind the
    // latest record's end (or twice the longest record's span, if that is more).
    static constexpr std::int64_t FollowHorizon = 3600;

    // Gives a record's bytes back when its samples are placed (a batch run reads them again
    // from the file); unset: the input keeps each record's values until they are placed.
    using TFetch = std::function<std::string(int file, std::uint64_t offset, std::uint32_t length)>;

    // comp: the settings' components (COMP), which the header line names the columns by.
    TMiniSeedInput(TMiniSeedMapping mapping, std::string comp, TFetch fetch = {});

    // A file begins, named as the messages name it; gives its number (0, 1, ...).
    int BeginFile(std::string name);
    // The next bytes of the file begun last; atEnd: it ends there.
    void Feed(std::string_view bytes, bool atEnd);
    // Every record is in: all samples may be given.
    void ReleaseAll();

    // The next line: the header first, then the faults and samples as far as they can be
    // given; false when no more can be given yet (after ReleaseAll: at the end).
    bool NextLine(TMiniSeedLine& line);

    const std::string& FileName(int file) const { return FFileNames.at(static_cast<std::size_t>(file)); }
    int FileCount() const { return static_cast<int>(FFileNames.size()); }
    // How far the samples given have come, 0 to 100, after ReleaseAll.
    int ProgressPercent();
    const TMiniSeedMapping& Mapping() const { return FMapping; }

private:
    void TakeRecord(const TMiniSeedHead& head, std::string_view record, std::uint64_t offset);
    // A fault of the record at offset; with group, said once for the file and that kind and source.
    void Fault(std::uint64_t offset, const std::string& message);
    void GroupFault(std::uint64_t offset, const std::string& group, const std::string& message);
    void EndCorruptStretch(std::uint64_t end, bool atFileEnd);
    void UpdateFollowLimit(const TMiniSeedRecordRef& record);
    void Decode(const TMiniSeedRecordRef& record, std::vector<double>& values);

    const TMiniSeedMapping FMapping;
    const std::string FComp;
    const TFetch FFetch;
    TMiniSeedSweep FSweep;
    std::vector<std::string> FFileNames;
    bool FHeaderGiven = false;
    std::deque<TMiniSeedLine> FFaults;
    std::set<std::string> FGroupsSaid; // of the file being read

    // The file being read: its bytes not yet taken, from file offset FBufferOffset on.
    std::string FBuffer;
    std::size_t FTaken = 0;
    std::uint64_t FBufferOffset = 0;
    bool FInCorrupt = false;        // in a stretch of bytes that are no record
    bool FCorruptTold = false;      // it holds a byte other than zero, the first at FCorruptFrom
    std::uint64_t FCorruptFrom = 0;
    std::string FCorruptWhy;

    std::int64_t FOrder = 0;
    std::map<std::int64_t, std::vector<double>> FKept; // by record order, without FFetch
    std::array<std::int64_t, SampleComponents> FChannelEnd;
    std::int64_t FLatestEnd;
    std::int64_t FLongestRecord = 0;
    int FPercent = 0;                  // the percentage last given
    std::int64_t FNextPercentAt = 0;   // the seconds done from which it is higher
};

// The lines of a miniSEED file held in memory, one text, each line ending in LF:
// what the window shows of the file, and what a save of it writes.
std::string MiniSeedText(std::string_view bytes, const std::string& fileName, const TMiniSeedMapping& mapping,
                         const std::string& comp);
