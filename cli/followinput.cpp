// SPDX-License-Identifier: BSD-3-Clause
#include "cli/followinput.h"

#include <sys/inotify.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "engine/miniseedrecord.h"
#include "util/datetime.h"

namespace {

// A change of content, a close after writing, an attribute change, a move or a deletion of the
// followed file each wake the waiting reader to look again.
constexpr std::uint32_t FileEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
// A file created in, or moved into, a watched folder wakes the reader; this is how a new day's
// file, or a new file under the followed name, shows.
constexpr std::uint32_t FolderEvents = IN_CREATE | IN_MOVED_TO;
// Converts between the two counts: Unix day d is day d + 25569 here.
constexpr std::int64_t UnixEpochDay = 25569; // 1 January 1970

bool Exists(const std::string& path)
{
    struct stat info {};
    // Anything that stat reaches and is not a folder counts, links followed.
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// The deepest folder of path's that exists: where its creation will show.
std::string ExistingFolderOf(const std::string& path)
{
    // Climbs until a folder exists. For example, "a/b/c.txt" with only "a" present gives "a", and
    // a bare "c.txt" gives ".".
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    for (;;) {
        if (folder.empty())
            return ".";
        std::error_code error;
        if (std::filesystem::is_directory(folder, error))
            return folder.string();
        if (folder == folder.parent_path())
            return folder.string();
        folder = folder.parent_path();
    }
}

} // namespace

bool TFollowInput::IsDayPattern(const std::string& pattern)
{
    // A % followed by anything but % is a conversion. The search steps by 2 so that "%%" counts as
    // none: "log%%.txt" is false and "%Y%m%d.txt" is true, while a lone % at the end does not
    // count.
    for (std::size_t at = pattern.find('%'); at != std::string::npos; at = pattern.find('%', at + 2))
        if (at + 1 < pattern.size() && pattern[at + 1] != '%')
            return true;
    return false;
}

std::string TFollowInput::DayFileName(const std::string& pattern, std::int64_t day)
{
    // 00:00 UT of the day in Unix seconds; for example, day 25570 gives 86400.
    const std::time_t seconds = static_cast<std::time_t>((day - UnixEpochDay) * SecondsPerDay);
    std::tm parts{};
    if (!::gmtime_r(&seconds, &parts))
        throw std::runtime_error("No file name of the pattern " + pattern + " for that day");
    // strftime returns 0 both when the name does not fit the pattern's length plus 256 and when it
    // is empty; either case throws.
    std::string name(pattern.size() + 256, '\0');
    const std::size_t length = std::strftime(name.data(), name.size(), pattern.c_str(), &parts);
    if (length == 0)
        throw std::runtime_error("The pattern " + pattern + " gives no file name");
    name.resize(length);
    return name;
}

TFollowInput::TFollowInput(std::string pattern, std::int64_t firstDay, std::size_t settleLines)
    : FPattern(std::move(pattern))
    , FDaily(IsDayPattern(FPattern))
    , FSettleLines(settleLines)
    , FDay(firstDay - 1)
{
    // Today gives today's day number, and Now gives the seconds since day 0.
    Today = [] { return DayOfSeconds(static_cast<std::int64_t>(std::time(nullptr))) + UnixEpochDay; };
    Now = [] { return static_cast<std::int64_t>(std::time(nullptr)) + UnixEpochDay * SecondsPerDay; };
    // A pattern without a day part names the one file, which is opened at once.
    if (!FDaily) {
        Open(FPattern, FDay);
        return;
    }
    // For example, "%H.txt" formats both days at 00:00 to the same name and throws.
    if (DayFileName(FPattern, firstDay) == DayFileName(FPattern, firstDay + 1))
        throw std::runtime_error("The pattern " + FPattern + " names the same file for every day");
    // The day before firstDay is taken up first when it exists. Otherwise the first existing file
    // from firstDay on is opened; with none, FFile stays empty until TakeUpNextFile finds one.
    const std::string before = DayFileName(FPattern, FDay);
    if (Exists(before)) {
        Open(before, FDay);
        return;
    }
    std::int64_t day = 0;
    if (const std::string first = NextDayFile(day); !first.empty())
        Open(first, day);
}

void TFollowInput::Open(const std::string& path, std::int64_t day)
{
    Open(std::make_unique<TGrowingFile>(path), day);
}

void TFollowInput::Open(std::unique_ptr<TGrowingFile> file, std::int64_t day)
{
    // Drops the previous file's watch; Remove ignores -1.
    FWatch.Remove(FFileWatch);
    // Through the descriptor: the watch is on the file read, whatever the name names by now.
    FFileWatch = FWatch.Add("/proc/self/fd/" + std::to_string(file->Fd()), FileEvents);
    // FFileNames and FFirstLine each get one entry per file opened, a replaced file reopened
    // included. FFirstLine records the index of the first line the file will give.
    FFileNames.push_back(file->Path());
    FFile = std::move(file);
    // The kind and the miniSEED reader are reset, so each file's kind is found afresh from its own
    // head.
    FKind = TKind::Unknown;
    FMiniSeed.reset();
    FDay = day;
    FFirstLine.push_back(FNextIndex);
}

std::string TFollowInput::NextDayFile(std::int64_t& day) const
{
    if (!FDaily)
        return {};
    // Returns the first existing file after FDay, so days without a file are passed over. The scan
    // goes up to LastDayToLookAt.
    for (std::int64_t next = FDay + 1; next <= LastDayToLookAt(); ++next) {
        const std::string name = DayFileName(FPattern, next);
        if (Exists(name)) {
            day = next;
            return name;
        }
    }
    return {};
}

void TFollowInput::WatchFolders()
{
    std::vector<std::string> folders;
    if (FFile)
        folders.push_back(ExistingFolderOf(FFile->Path())); // a new file under its name
    // The folders of the next DaysAhead days' files are watched.
    if (FDaily) {
        for (std::int64_t next = FDay + 1; next <= FDay + DaysAhead; ++next)
            folders.push_back(ExistingFolderOf(DayFileName(FPattern, next)));
        // After a long outage the logger starts again with today's file, or tomorrow's (UT).
        const std::int64_t today = Today();
        // If DaysAhead were 2, with FDay 100 and today 200, days 101 and 102 and then 200 and 201
        // would be watched.
        if (today + 1 > FDay + DaysAhead)
            for (std::int64_t day = std::max(today, FDay + DaysAhead + 1); day <= today + 1; ++day)
                folders.push_back(ExistingFolderOf(DayFileName(FPattern, day)));
    }
    for (const std::string& folder : folders) {
        // FWatched holds the folders already watched, so each is added once. A folder whose add
        // failed is tried again on the next call.
        if (std::find(FWatched.begin(), FWatched.end(), folder) != FWatched.end())
            continue;
        if (FWatch.Add(folder, FolderEvents) >= 0)
            FWatched.push_back(folder);
    }
}

std::int64_t TFollowInput::LastDayToLookAt() const
{
    // At least DaysAhead days past FDay, and always up to tomorrow by the clock.
    return std::max(FDay + DaysAhead, Today() + 1);
}

std::string TFollowInput::WaitingFor() const
{
    // Empty while a file is open; otherwise the name for the day after FDay.
    return FFile ? std::string() : DayFileName(FPattern, FDay + 1);
}

bool TFollowInput::ReadMoreOfFile()
{
    if (!FFile->ReadMore())
        return false;
    if (FNextFile) {
        // The day before grew: the next file's lines count from those seen
        // before. Lines of it that came since may have come before or after
        // the day before grew; they count as after, or a logger that wrote both
        // while the reader was busy would hold the next day back until it
        // writes again.
        FNextLinesWhenGrown = FNextFile->LineEndsHeld();
    }
    return true;
}

bool TFollowInput::Settled()
{
    if (FKind == TKind::MiniSeed)
        return true; // appended a whole record at a time: done once read to its end
    // Reads the next file until it holds FSettleLines line ends beyond those counted when the
    // current file last grew. For example, with 3 settle lines and 5 lines at growth, it is
    // settled at 8. Only then is the current file counted done.
    while (FNextFile->LineEndsHeld() < FNextLinesWhenGrown + FSettleLines && FNextFile->ReadMore()) {
    }
    return FNextFile->LineEndsHeld() >= FNextLinesWhenGrown + FSettleLines;
}

bool TFollowInput::TakeUpNextFile()
{
    // With no file open yet, the first existing day file is taken up.
    if (!FFile) {
        std::int64_t day = 0;
        const std::string first = NextDayFile(day);
        if (first.empty())
            return false;
        Open(first, day);
        return true;
    }
    // A file that reports Replaced is finished without waiting for the next day, then reopened
    // under its path.
    const bool replaced = FFile->Replaced();
    if (!replaced) {
        // The next file is opened once and watched through its descriptor. Its count at growth
        // starts at 0.
        if (!FNextFile) {
            std::int64_t day = 0;
            const std::string next = NextDayFile(day);
            if (next.empty())
                return false;
            FNextFile = std::make_unique<TGrowingFile>(next);
            FNextDay = day;
            FNextFileWatch = FWatch.Add("/proc/self/fd/" + std::to_string(FNextFile->Fd()), FileEvents);
            FNextLinesWhenGrown = 0;
        }
        if (!Settled())
            return false;
    }
    // The file is done: a last line without its line end counts too, as the file's own
    // (the run takes it when it decodes to a whole line); and a miniSEED file's samples held back.
    std::string_view rest;
    // The rest is given before any switch, so Ready returns true with the line due. A later call
    // finds no rest and then switches.
    if (TakeRestOfFile(rest)) {
        FLastLine.assign(rest);
        FLastLineDue = true;
        return true;
    }
    if (replaced) {
        Open(FFile->Path(), FDay);
        return true;
    }
    // The next file's watch goes, as Open adds a new one for it as the current file.
    FWatch.Remove(FNextFileWatch);
    FNextFileWatch = -1;
    Open(std::move(FNextFile), FNextDay);
    return true;
}

bool TFollowInput::Ready()
{
    // Gives a due or held line first, then reads more of the current file, then tries to switch
    // files; false when none of these gives anything.
    for (;;) {
        if (FLastLineDue || HasLineOfFile())
            return true;
        if (FFile && ReadMoreOfFile())
            continue;
        if (!TakeUpNextFile())
            return false;
    }
}

bool TFollowInput::LineReady(int)
{
    return !FStopped && Ready();
}

bool TFollowInput::HasLineOfFile()
{
    // No line while the file's kind is still unknown.
    if (!FFile || !KnowKind(false))
        return false;
    return FMiniSeed ? FMiniSeed->HasLine(*FFile) : FFile->HasLine();
}

void TFollowInput::ReadMiniSeedWith(TMiniSeedSettings settings, std::string comp)
{
    FMiniSeedSettings = std::move(settings);
    FComp = std::move(comp);
}

bool TFollowInput::KnowKind(bool fileDone)
{
    if (FKind != TKind::Unknown)
        return true;
    const std::string_view head = FFile->Unread();
    // The kind waits while the head is shorter than MiniSeedDetectBytes and could still begin a
    // miniSEED record. Once the file is done, the head as it stands decides.
    if (!fileDone && head.size() < MiniSeedDetectBytes && MayBeginMiniSeed(head))
        return false;
    FKind = IsMiniSeed(head) ? TKind::MiniSeed : TKind::Text;
    if (FKind == TKind::MiniSeed) {
        if (!FMiniSeedSettings)
            throw std::runtime_error(FFile->Path() + " holds miniSEED records, and no [MiniSEED] settings were given");
        FMiniSeed = std::make_unique<TFollowedMiniSeed>(MiniSeedMappingOf(*FMiniSeedSettings), FComp, FFile->Path());
    }
    return true;
}

bool TFollowInput::NextLineOfFile(std::string_view& line)
{
    if (!FFile || !KnowKind(false))
        return false;
    return FMiniSeed ? FMiniSeed->NextLine(*FFile, line) : FFile->NextLine(line);
}

bool TFollowInput::TakeRestOfFile(std::string_view& line)
{
    if (!FFile)
        return false;
    // With fileDone true the kind is always decided, even for a short file.
    KnowKind(true);
    return FMiniSeed ? FMiniSeed->TakeRest(line) : FFile->TakeRest(line);
}

bool TFollowInput::DecodedSample(int index, TSample& sample, bool& repeat)
{
    // A decoded sample is given only for the line given last, index FNextIndex - 1; other indexes
    // get false.
    return FMiniSeed && index == FNextIndex - 1 && FMiniSeed->LastSample(sample, repeat);
}

std::string TFollowInput::PromptLine(int index, std::string_view line)
{
    return FMiniSeed && index == FNextIndex - 1 ? FMiniSeed->LastLine() : std::string(line);
}

bool TFollowInput::TryReadInputLine(int index, std::string_view& line)
{
    // Lines are read strictly in order: only FNextIndex may be asked for.
    if (index != FNextIndex)
        throw std::out_of_range("Line " + std::to_string(index) + " of a followed input is read out of order");
    // Ordinary lines count as ended. A due last line counts as ended only for a miniSEED file.
    FLastLineEnded = true;
    while (!FStopped) {
        if (Ready()) {
            if (FLastLineDue) {
                FLastLineDue = false;
                line = FLastLine;
                // A file of miniSEED records gives whole lines to the end.
                FLastLineEnded = FMiniSeed != nullptr;
            } else if (!NextLineOfFile(line)) {
                // Ready can hold while NextLineOfFile gives nothing; the loop then looks again.
                continue;
            }
            if (FNextIndex == std::numeric_limits<int>::max())
                throw std::runtime_error("Too many lines in the input: more than 2147483647");
            ++FNextIndex;
            LineGiven();
            return true;
        }
        // All that is written is read. The watches go in before the last look,
        // so that nothing written after it passes unseen.
        WatchFolders();
        if (Ready())
            continue;
        // Called each time the reader is about to wait, having read all there is.
        if (OnCaughtUp)
            OnCaughtUp();
        // The wait is bounded by WakeEveryMs, so the alive and silence checks run without any
        // change. Woken stops the input for good, and the loop ends with false.
        const TFileWatch::TWaitEnd end = FWatch.Wait(WakeEveryMs);
        if (end == TFileWatch::TWaitEnd::Woken)
            FStopped = true;
        else
            WokeWaiting();
    }
    return false;
}

void TFollowInput::LineGiven()
{
    // Each line restarts the silence clock and puts the next notice SilenceNoticeSeconds away.
    FSilentSince = Now();
    FNextSilenceNotice = *FSilentSince + SilenceNoticeSeconds;
    const auto now = std::chrono::steady_clock::now();
    // While lines flow, OnAlive runs at most once per WakeEveryMs.
    if (now >= FNextAlive) {
        FNextAlive = now + std::chrono::milliseconds(WakeEveryMs);
        if (OnAlive)
            OnAlive();
    }
}

void TFollowInput::WokeWaiting()
{
    // Every wake from waiting counts as alive.
    FNextAlive = std::chrono::steady_clock::now() + std::chrono::milliseconds(WakeEveryMs);
    if (OnAlive)
        OnAlive();
    const std::int64_t now = Now();
    // With no line given yet, silence starts at the first wait.
    if (!FSilentSince) {
        FSilentSince = now;
        FNextSilenceNotice = now + SilenceNoticeSeconds;
    }
    if (now < FNextSilenceNotice)
        return;
    // Once for the hour, then once a day: a log that a long outage does not flood.
    while (FNextSilenceNotice <= now)
        FNextSilenceNotice += SecondsPerDay;
    if (OnSilence)
        OnSilence(*FSilentSince, now);
}

std::string_view TFollowInput::ReadInputLine(int index)
{
    std::string_view line;
    // TryReadInputLine returns false only once the input has been stopped.
    if (!TryReadInputLine(index, line))
        throw std::runtime_error("The input was stopped before line " + std::to_string(index));
    return line;
}

std::size_t TFollowInput::FileIndexOfLine(int index) const
{
    // FFirstLine only grows, as FNextIndex never falls, so the file of index is the last one whose
    // first line is not after index. For example, {0, 100, 250} with index 120 gives file 1. Files
    // that gave no lines share a first line with the next file, and upper_bound picks the last of
    // them.
    const auto after = std::upper_bound(FFirstLine.begin(), FFirstLine.end(), index);
    return after == FFirstLine.begin() ? 0 : static_cast<std::size_t>(after - FFirstLine.begin()) - 1;
}

int TFollowInput::LineNumberInFile(int index)
{
    // Before any file is opened, the index is its own line number.
    if (FFirstLine.empty())
        return index;
    if (index >= FFirstLine.back())
        return index - FFirstLine.back();
    return index - FFirstLine[FileIndexOfLine(index)];
}

int TFollowInput::InputFileOfLine(int index)
{
    return static_cast<int>(FileIndexOfLine(index));
}

const std::string& TFollowInput::FileNameOfLine(int index) const
{
    static const std::string none;
    // min keeps the file index within FFileNames; with no names at all, the static empty string is
    // returned.
    return FFileNames.empty() ? none : FFileNames[std::min(FileIndexOfLine(index), FFileNames.size() - 1)];
}
