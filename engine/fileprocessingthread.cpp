// SPDX-License-Identifier: BSD-3-Clause
#include "engine/fileprocessingthread.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>

#include "datafiles/iaga2002datafile.h"
#include "datafiles/intermagnetdatafile.h"
#include "engine/conversionrun.h"
#include "engine/miniseedtext.h"
#include "util/basicexception.h"

namespace {

// index / count * 100, rounded to the nearest integer with halves to the even
// neighbour, decided exactly in integers.
int RoundedPercent(std::int32_t index, std::int32_t count)
{
    const std::int64_t numerator = static_cast<std::int64_t>(index) * 100;
    std::int64_t quotient = numerator / count;
    const std::int64_t twiceRemainder = 2 * (numerator % count);
    if (twiceRemainder > count || (twiceRemainder == count && quotient % 2 != 0))
        ++quotient;
    return static_cast<int>(quotient);
}

std::string LineMessage(const char* heading, std::string_view line, std::int32_t lineIndex)
{
    std::string message = heading;
    message += "\r\n<";
    if (line.size() > TFileProcessingThread::PromptLineChars) {
        message += line.substr(0, TFileProcessingThread::PromptLineChars);
        message += "...";
    } else {
        message += line;
    }
    message += ">\r\nError in line number ";
    message += std::to_string(lineIndex);
    message += "\r\nPress OK to continue and Cancel to abort";
    return message;
}

// Gives up the writer's unfinished day file after a failure; says what became of it.
template <class TWriter>
std::string DiscardedNote(std::optional<TWriter>& writer)
{
    const std::string name = writer ? writer->DiscardFile() : std::string();
    if (name.empty())
        return {};
    if (!writer->TempFileLeft().empty())
        return "; the unfinished day file " + name + " could not be removed: its temporary file " +
               writer->TempFileLeft() + " stays (" + writer->TempFileLeftReason() + ")";
    return "; the unfinished day file " + name + " was discarded";
}

// Tells when the last grid time of the run's last day is decided: a followed
// input, which has no end of its own, ends there.
class TRangeEnd final : public IGridValueSink {
public:
    TRangeEnd(std::int64_t lastDay, int period)
        : FEnd(lastDay >= std::numeric_limits<std::int64_t>::max() / SecondsPerDay - 1
                   ? std::numeric_limits<std::int64_t>::max()
                   : (lastDay + 1) * SecondsPerDay - period)
    {
    }
    void TakeGridValue(const TGridValue& value) override { GridTimePassed(value.Second); }
    void GridTimePassed(std::int64_t second) override { FReached = FReached || second >= FEnd; }
    bool Reached() const { return FReached; }

private:
    const std::int64_t FEnd;
    bool FReached = false;
};

} // namespace

TFileProcessingThread::TFileProcessingThread(ILineSource& input, IOutputSink& output, IProgressGauge& gauge,
                                             IRunPrompt& prompt, IMainThread& mainThread, TRunSettings settings)
    : TWorkerThread(mainThread)
    , FInput(input)
    , FOutput(output)
    , FGauge(gauge)
    , FPrompt(prompt)
    , FSettings(std::move(settings))
{
}

TFileProcessingThread::TFileProcessingThread(ILineSource& input, IOutputSink& output, IProgressGauge& gauge,
                                             IRunPrompt& prompt, IMainThread& mainThread, std::string baseDir)
    : TFileProcessingThread(input, output, gauge, prompt, mainThread, RunSettingsFromGlobals(std::move(baseDir)))
{
}

TFileProcessingThread::~TFileProcessingThread()
{
    Join();
}

std::string TFileProcessingThread::DecodeErrorMessage(std::string_view line, std::int32_t lineIndex)
{
    return LineMessage("Could not decode string:", line, lineIndex);
}

std::string TFileProcessingThread::TimeErrorMessage(std::string_view line, std::int32_t lineIndex)
{
    return LineMessage("Time error in string:", line, lineIndex);
}

std::string TFileProcessingThread::FaultMessage(std::string_view line)
{
    return std::string(MiniSeedFaultMessage(line)) + "\r\nPress OK to continue and Cancel to abort";
}

void TFileProcessingThread::SetDayRange(std::int64_t firstDay, std::int64_t lastDay)
{
    FSettings.FirstDay = firstDay;
    FSettings.LastDay = lastDay;
}

void TFileProcessingThread::Execute()
{
    const TRunSettings& settings = FSettings;
    // Outlive the try, so that a failure can give up the unfinished day files and say so.
    std::optional<TIntermagnetDataFile> output;
    std::optional<TIaga2002DataFile> iaga;
    std::optional<TPublishedValueKeeper> imfKeeper, iagaKeeper;
    try {
        TConversionRun run(settings.FilterCoefs, settings.Period);
        run.SetDayRange(settings.FirstDay, settings.LastDay);
        CheckFileExtension(settings.IDC); // before anything is opened
        // The outputs take each grid value in this order (an IAGA-2002 day file is
        // opened before its IMFV1.22 twin) and finish in the reverse one.
        if (WritesIaga2002(settings.Format)) {
            TIaga2002DataFile& writer = iaga.emplace(settings.Period, Iaga2002HeaderOf(settings));
            writer.SetBaseDir(settings.BaseDir);
            SetUpWriter(writer, TOutputFormat::Iaga2002);
            run.AddOutput(KeptInFront(writer, iagaKeeper));
        }
        TGridValueListener listener(OnGridValue);
        if (OnGridValue)
            run.AddOutput(listener);
        if (WritesImf(settings.Format)) {
            TIntermagnetDataFile& writer = output.emplace(settings.Period, settings.IDC, settings.COMP, settings.GIN,
                                                          settings.COLA, settings.LONG, settings.DECBAS);
            writer.FExt = settings.IDC;
            writer.OnWriteLine = [this](TTextDataFile& sender, const std::string& line) {
                WriteLineHandler(sender, line);
            };
            writer.OnComponentMissing = OnComponentMissing;
            writer.SetBaseDir(settings.BaseDir);
            SetUpWriter(writer, TOutputFormat::Imf);
            run.AddOutput(KeptInFront(writer, imfKeeper));
        }
        TRangeEnd rangeEnd(settings.LastDay, settings.Period);
        if (settings.Follow)
            run.AddOutput(rangeEnd);
        const auto publishHours = [&output, &iaga] {
            if (iaga)
                iaga->PublishMarkedHours();
            if (output)
                output->PublishMarkedHours();
        };
        ProcessLines(run, publishHours, [&rangeEnd] { return rangeEnd.Reached(); });
        FJoin.Finish();
        if (settings.Follow && FRunEnd != TRunEnd::AllLines) {
            // Stopped or cancelled while following: the complete hours stay
            // published, and nothing of the open hour goes under a name.
            publishHours();
            if (output)
                output->DiscardFile();
            if (iaga)
                iaga->DiscardFile();
        } else if (FRunEnd != TRunEnd::AllLines) {
            // Stopped or cancelled: the days still open are parts, which replace no file.
            if (output)
                output->SetCutShort();
            if (iaga)
                iaga->SetCutShort();
        }
        // An orderly end decides the last grid times, completes the open hour block and fills the last day.
        if (!settings.Follow || FRunEnd == TRunEnd::AllLines)
            run.Finish();
    } catch (const std::exception& e) {
        FRunEnd = TRunEnd::Failed;
        const std::string note = DiscardedNote(output) + DiscardedNote(iaga);
        const std::string reason = SystemReasonOf(e);
        FFailure = e.what() + note;
        FFailureWithReason = reason.empty() ? *FFailure : e.what() + (": " + reason) + note;
    } catch (...) {
        FRunEnd = TRunEnd::Failed;
        FFailure = "Unknown failure in the conversion run" + DiscardedNote(output) + DiscardedNote(iaga);
        FFailureWithReason = FFailure;
    }
    FSummary.LinesDone = FLineIndex;
    FSummary.OverlapSkipped = FJoin.Skipped();
    FSummary.OverlapDiffering = FJoin.Differing();
    FSummary.LateSkipped = FJoin.Late();
    if (output)
        FSummary.Output = output->Summary();
    if (iaga)
        FSummary.Iaga2002Output = iaga->Summary();
}

template <class TWriter>
IGridValueSink& TFileProcessingThread::KeptInFront(TWriter& writer, std::optional<TPublishedValueKeeper>& keeper)
{
    if (!FSettings.Follow || !ReadPublishedValues)
        return writer;
    keeper.emplace(
        writer, [&writer](std::int64_t day) { return writer.DayFileName(day); }, ReadPublishedValues);
    keeper->OnKept = OnPublishedValuesKept;
    return *keeper;
}

void TFileProcessingThread::SetUpWriter(TDataFile& writer, TOutputFormat format)
{
    // A followed day is published as its hours come, and a day file under its name is its own to replace.
    writer.SetReplace(FSettings.Replace || FSettings.Follow);
    writer.SetPartsBeside(FSettings.PartsBeside);
    writer.OnOpenFile = [this, format](TDataFile& sender, const std::string& fileName) {
        OpenFileHandler(sender, fileName, format);
    };
    writer.OnKeptBeside = OnKeptBeside;
    if (FSettings.Replace || FSettings.Follow) {
        writer.MayReplace = MayReplace;
        writer.FRefusedGoesBeside = !FSettings.Follow;
    }
    if (FSettings.Follow) {
        writer.FPublishHours = true;
        writer.OnPublish = OnPublish;
    }
}

void TFileProcessingThread::ProcessLines(TConversionRun& run, const std::function<void()>& publishHours,
                                         const std::function<bool()>& rangeDone)
{
    FLineIndex = 0;
    FCharPos = 0;
    FWritten = false;
    FPreviousSeconds = 0;
    FJoin = TSeriesJoin();
    FJoin.OnOverlap = OnInputOverlap;
    int lastPercent = 0;
    const std::int32_t count = FInput.InputLineCount();
    const bool counted = count != ILineSource::UnknownCount;

    for (;;) {
        if (!WaitWhilePaused()) {
            FRunEnd = TRunEnd::Stopped;
            return;
        }
        std::string_view line;
        if (counted) {
            if (FLineIndex >= count) {
                FRunEnd = TRunEnd::AllLines;
                return;
            }
            const int percent = RoundedPercent(FLineIndex, count);
            if (percent != lastPercent) {
                Synchronize([this] { UpdateProgress(); });
                lastPercent = percent;
            }
            line = FInput.ReadInputLine(FLineIndex);
        } else {
            if (FSettings.Follow) {
                if (rangeDone()) {
                    FRunEnd = TRunEnd::AllLines;
                    return;
                }
                if (!FInput.LineReady(FLineIndex))
                    publishHours(); // all that has come is read: the hours it completed go out now
            }
            if (!FInput.TryReadInputLine(FLineIndex, line)) {
                // A followed input ends only when the run is stopped (it wakes the source).
                FRunEnd = FSettings.Follow && Terminated() ? TRunEnd::Stopped : TRunEnd::AllLines;
                return;
            }
            const int percent = FInput.ProgressPercent();
            if (percent >= 0 && percent != lastPercent) {
                Synchronize([this, percent] { FGauge.SetProgress(percent); });
                lastPercent = percent;
            }
        }

        if (!ProcessLine(run, line)) {
            FRunEnd = TRunEnd::Cancelled;
            return;
        }

        // Two characters for the line break in the pane's text. Only a
        // selection uses the position: past the 32-bit range it stays at the top.
        const std::int64_t next = static_cast<std::int64_t>(FCharPos) + static_cast<std::int64_t>(line.size()) + 2;
        FCharPos = next > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                                    : static_cast<std::int32_t>(next);
        ++FLineIndex;
    }
}

bool TFileProcessingThread::ProcessLine(TConversionRun& run, std::string_view line)
{
    if (FInput.LineNumberInFile(FLineIndex) == 0)
        FDecoder.Restart(); // each input file tells its own format
    // A line that may be cut: a batch run never takes it, a followed input only whole.
    const bool ended = FInput.LineEnded(FLineIndex);
    if (!ended && !FSettings.Follow) {
        SkipIncompleteLine(line);
        return true;
    }
    const TDecodedLine decoded = DecodeLine(line);
    switch (decoded) {
    case TDecodedLine::Sample:
    case TDecodedLine::Repeat:
        if (!ended && !FDecoder.IsWholeLine(line)) {
            SkipIncompleteLine(line);
            return true;
        }
        break;
    case TDecodedLine::Record:
        ++FSummary.RecordsRead;
        return true;
    case TDecodedLine::Fault:
        return Prompt(FaultMessage(line), line);
    case TDecodedLine::Undecodable:
    case TDecodedLine::FractionOfSecond:
        return Prompt(DecodeErrorMessage(line, FInput.LineNumberInFile(FLineIndex)), line);
    }
    if (FDecoder.Format() == TInputFormat::Iaga2002 && FDecoder.HeaderGeneration() != FCheckedHeader)
        CheckStation();
    const std::int64_t seconds = FSample.Second;
    // Each sample at its own time: an earlier one fills a hole or is skipped, and only a gap is asked about.
    // A repeated time (miniSEED records that overlap) joins as the start of a file of its own would.
    const int joinFile = FInput.InputFileOfLine(FLineIndex) * 2 + (decoded == TDecodedLine::Repeat ? 1 : 0);
    switch (FJoin.Take(joinFile, FLineIndex, FSample, run.CanPlace(seconds))) {
    case TJoinStep::Skip:
        return true;
    case TJoinStep::Place:
        run.Place(FSample);
        ++FSummary.SamplesTaken;
        return true;
    case TJoinStep::Next:
        break;
    }
    // miniSEED samples are placed at their own times: a gap between records is none to ask about.
    const bool ownTime = FDecoder.Format() == TInputFormat::MiniSeedText && seconds > FPreviousSeconds;
    const bool continuous = !FWritten || seconds == FPreviousSeconds + 1 || ownTime;
    if (!continuous) {
        const std::string shown = FInput.PromptLine(FLineIndex, line);
        if (!Prompt(TimeErrorMessage(shown, FInput.LineNumberInFile(FLineIndex)), shown))
            return false;
    }
    run.Take(FSample);
    ++FSummary.SamplesTaken;
    FWritten = true;
    FPreviousSeconds = seconds;
    return true;
}

void TFileProcessingThread::SkipIncompleteLine(std::string_view line)
{
    ++FSummary.IncompleteLines;
    if (OnIncompleteLine)
        OnIncompleteLine(FLineIndex, line);
}

TDecodedLine TFileProcessingThread::DecodeLine(std::string_view line)
{
    bool repeat = false;
    if (FInput.DecodedSample(FLineIndex, FSample, repeat))
        return repeat ? TDecodedLine::Repeat : TDecodedLine::Sample;
    return FDecoder.Decode(line, FSample);
}

void TFileProcessingThread::CheckStation()
{
    FCheckedHeader = FDecoder.HeaderGeneration();
    const std::string refusal = StationMismatch(FDecoder.Header(), FSettings.IDC,
                                                "The input at line " + std::to_string(FInput.LineNumberInFile(FLineIndex)));
    if (!refusal.empty())
        throw EBasicException(refusal, 0, "TFileProcessingThread", "Execute");
}

bool TFileProcessingThread::Prompt(const std::string& message, std::string_view line)
{
    FMessage = message;
    FPromptLength = static_cast<std::int32_t>(
        std::min<std::size_t>(line.size(), static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
    Synchronize([this] { PromptLineError(); });
    ++FSummary.PromptsAnswered;
    return FAnswer == TPromptAnswer::Ok;
}

void TFileProcessingThread::AddOutputLine()
{
    FOutput.AppendOutputLine(FLine);
}

void TFileProcessingThread::PromptLineError()
{
    FAnswer = FPrompt.PromptLineError(FLineIndex, FCharPos, FPromptLength, FMessage) ? TPromptAnswer::Ok
                                                                                      : TPromptAnswer::Cancel;
}

void TFileProcessingThread::UpdateProgress()
{
    FGauge.SetProgress(FLineIndex);
}

void TFileProcessingThread::WriteLineHandler(TTextDataFile&, const std::string& line)
{
    FLine = line;
    if (!FLine.empty())
        Synchronize([this] { AddOutputLine(); });
}

void TFileProcessingThread::OpenFileHandler(TDataFile&, const std::string& fileName, TOutputFormat format)
{
    if (OnNewFile)
        OnNewFile(fileName, format);
    if (FOutput.OutputLineCount() > 1) {
        FLine.clear();
        Synchronize([this] { AddOutputLine(); });
    }
    FLine = "New file : " + fileName + " created";
    Synchronize([this] { AddOutputLine(); });
    FLine.clear();
    Synchronize([this] { AddOutputLine(); });
}
