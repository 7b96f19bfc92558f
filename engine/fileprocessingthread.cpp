#include "engine/fileprocessingthread.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include "datafiles/datafileu.h"
#include "datafiles/filter.h"
#include "engine/parseline.h"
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
    // Released at every end; the destructor closes the open file quietly.
    std::unique_ptr<TIntermagnetDataFile> writer;
    try {
        writer = std::make_unique<TIntermagnetDataFile>(period, HeaderIDC, HeaderCOMP, HeaderGIN, HeaderCOLA,
                                                        HeaderLONG, HeaderDECBAS);
        CheckFileExtension(HeaderIDC); // before anything is opened
        writer->FExt = HeaderIDC;
        writer->OnWriteLine = [this](TTextDataFile& sender, const std::string& line) {
            WriteLineHandler(sender, line);
        };
        writer->OnOpenFile = [this](TDataFile& sender, const std::string& fileName) {
            OpenFileHandler(sender, fileName);
        };
        writer->OnGridValue = OnGridValue;
        writer->OnComponentMissing = OnComponentMissing;
        writer->SetDayRange(FFirstDay, FLastDay);
        writer->SetBaseDir(FBaseDir);
        ProcessLines(*writer);
        writer->Finish(); // an orderly end decides the last grid times and completes the open hour block
    } catch (const std::exception& e) {
        FRunEnd = TRunEnd::Failed;
        FFailure = e.what();
    } catch (...) {
        FRunEnd = TRunEnd::Failed;
        FFailure = "Unknown failure in the conversion run";
    }
    FSummary.LinesDone = FLineIndex;
    if (writer)
        FSummary.Output = writer->Summary();
}

void TFileProcessingThread::ProcessLines(TIntermagnetDataFile& writer)
{
    FLineIndex = 0;
    FCharPos = 0;
    FWritten = false;
    FPreviousSeconds = 0;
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
    if (FOutput.OutputLineCount() > 1) {
        FLine.clear();
        Synchronize([this] { AddOutputLine(); });
    }
    FLine = "New file : " + fileName + " created";
    Synchronize([this] { AddOutputLine(); });
    FLine.clear();
    Synchronize([this] { AddOutputLine(); });
}
