#include "engine/fileprocessingthread.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>

#include "datafiles/basicexception.h"
#include "datafiles/datafileu.h"
#include "datafiles/filter.h"
#include "datafiles/iaga2002datafile.h"
#include "engine/parseline.h"
#include "settings/iaga2002settings.h"
#include "settings/stationsettings.h"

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
    message += line;
    message += ">\r\nError in line number ";
    message += std::to_string(lineIndex);
    message += "\r\nPress OK to continue and Cancel to abort";
    return message;
}

// Gives up the writer's unfinished day file after a failure; names it for the message.
template <class TWriter>
std::string DiscardedNote(std::optional<TWriter>& writer)
{
    const std::string name = writer ? writer->DiscardFile() : std::string();
    return name.empty() ? std::string() : "; the unfinished day file " + name + " was discarded";
}

} // namespace

TFileProcessingThread::TFileProcessingThread(ILineSource& input, IOutputSink& output, IProgressGauge& gauge,
                                             IRunPrompt& prompt, IMainThread& mainThread, std::string baseDir)
    : TWorkerThread(mainThread)
    , FInput(input)
    , FOutput(output)
    , FGauge(gauge)
    , FPrompt(prompt)
    , FBaseDir(std::move(baseDir))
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

void TFileProcessingThread::SetDayRange(std::int64_t firstDay, std::int64_t lastDay)
{
    FFirstDay = firstDay;
    FLastDay = lastDay;
}

void TFileProcessingThread::Execute()
{
    ClearFilterWindow();
    const int period = SamplingMode == 0 ? 60 : 5;
    // Outlive the try, so that a failure can give up the unfinished day files and say so.
    std::optional<TIntermagnetDataFile> output;
    std::optional<TIaga2002DataFile> iaga;
    try {
        TIntermagnetDataFile& writer = output.emplace(period, HeaderIDC, HeaderCOMP, HeaderGIN, HeaderCOLA,
                                                      HeaderLONG, HeaderDECBAS);
        CheckFileExtension(HeaderIDC); // before anything is opened
        writer.FExt = HeaderIDC;
        writer.OnWriteLine = [this](TTextDataFile& sender, const std::string& line) {
            WriteLineHandler(sender, line);
        };
        writer.OnOpenFile = [this](TDataFile& sender, const std::string& fileName) {
            OpenFileHandler(sender, fileName);
        };
        writer.OnGridValue = OnGridValue;
        writer.OnComponentMissing = OnComponentMissing;
        writer.SetDayRange(FFirstDay, FLastDay);
        writer.SetBaseDir(FBaseDir);
        writer.SetReplace(FReplace);
        // The IMFV1.22 writer decides the grid values; the IAGA-2002 writer takes the same ones.
        writer.SetWritesFiles(WritesImf(OutputFormat));
        if (WritesIaga2002(OutputFormat)) {
            TIaga2002DataFile& second = iaga.emplace(period, Iaga2002HeaderFromSettings(period, FilterCoefs.size()));
            second.SetBaseDir(FBaseDir);
            second.SetReplace(FReplace);
            second.OnOpenFile = [this](TDataFile& sender, const std::string& fileName) {
                OpenFileHandler(sender, fileName);
            };
            writer.OnGridValue = [this, &second](const TGridValue& value) {
                second.WriteGridValue(value);
                if (OnGridValue)
                    OnGridValue(value);
            };
        }
        ProcessLines(writer);
        FJoin.Finish();
        if (FRunEnd != TRunEnd::AllLines) {
            // Stopped or cancelled: the days still open are parts, which replace no file.
            writer.SetCutShort();
            if (iaga)
                iaga->SetCutShort();
        }
        writer.Finish(); // an orderly end decides the last grid times and completes the open hour block
        if (iaga)
            iaga->Finish(); // and fills the last day to its end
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
    if (output)
        FSummary.Output = output->Summary();
    if (iaga)
        FSummary.Iaga2002Output = iaga->Summary();
}

void TFileProcessingThread::ProcessLines(TIntermagnetDataFile& writer)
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
            if (!FInput.TryReadInputLine(FLineIndex, line)) {
                FRunEnd = TRunEnd::AllLines;
                return;
            }
            const int percent = FInput.ProgressPercent();
            if (percent >= 0 && percent != lastPercent) {
                Synchronize([this, percent] { FGauge.SetProgress(percent); });
                lastPercent = percent;
            }
        }

        if (!ProcessLine(writer, line)) {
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

bool TFileProcessingThread::ProcessLine(TIntermagnetDataFile& writer, std::string_view line)
{
    std::int64_t seconds = 0;
    if (!ParseLineSeconds(line, seconds, FValues))
        return Prompt(DecodeErrorMessage(line, FInput.LineNumberInFile(FLineIndex)), line);
    if (!FJoin.Take(FInput.InputFileOfLine(FLineIndex), FLineIndex, seconds, FValues))
        return true; // taken already from the file before
    const bool continuous = !FWritten || seconds == FPreviousSeconds + 1;
    if (!continuous && !Prompt(TimeErrorMessage(line, FInput.LineNumberInFile(FLineIndex)), line))
        return false;
    writer.WriteSample(FValues, seconds, FRecord);
    FWritten = true;
    FPreviousSeconds = seconds;
    return true;
}

bool TFileProcessingThread::Prompt(const std::string& message, std::string_view line)
{
    FMessage = message;
    FPromptLength = static_cast<std::int32_t>(
        std::min<std::size_t>(line.size(), static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
    Synchronize([this] { PromptLineError(); });
    ++FSummary.PromptsAnswered;
    return FAnswer == mrOk;
}

void TFileProcessingThread::AddOutputLine()
{
    FOutput.AppendOutputLine(FLine);
}

void TFileProcessingThread::PromptLineError()
{
    FAnswer = FPrompt.PromptLineError(FLineIndex, FCharPos, FPromptLength, FMessage) ? mrOk : mrCancel;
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

void TFileProcessingThread::OpenFileHandler(TDataFile&, const std::string& fileName)
{
    if (OnNewFile)
        OnNewFile(fileName);
    if (FOutput.OutputLineCount() > 1) {
        FLine.clear();
        Synchronize([this] { AddOutputLine(); });
    }
    FLine = "New file : " + fileName + " created";
    Synchronize([this] { AddOutputLine(); });
    FLine.clear();
    Synchronize([this] { AddOutputLine(); });
}
