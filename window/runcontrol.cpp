// SPDX-License-Identifier: BSD-3-Clause
#include "window/runcontrol.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <exception>
#include <optional>
#include <string_view>

#include "check/replaceguard.h"
#include "engine/fileprocessingthread.h"
#include "engine/iaga2002input.h"
#include "engine/runsettings.h"
#include "settings/iaga2002settings.h"
#include "settings/stationsettings.h"
#include "window/dialogs.h"
#include "window/gauge.h"
#include "window/inputdocument.h"
#include "window/plotview.h"
#include "window/qtmainthread.h"
#include "window/runend.h"
#include "window/textpane.h"
#include "window/windowrunpanes.h"

namespace {

const QString PauseCaption = QStringLiteral("&Pause");
const QString ResumeCaption = QStringLiteral("&Resume");

// A wait for a worker's end looks at the worker again at least this often, also
// when its end posts nothing to the main thread.
constexpr int WaitTickMs = 100;

// The message of a failure that ended a run, if one did.
std::optional<QString> FailureOf(const TFileProcessingThread& thread)
{
    if (thread.Failure())
        return CoreText(*thread.Failure());
    if (const std::exception_ptr fatal = thread.FatalException()) {
        try {
            std::rethrow_exception(fatal);
        } catch (const std::exception& e) {
            return CoreText(e.what());
        } catch (...) {
            return QStringLiteral("Unknown failure in the conversion run");
        }
    }
    return std::nullopt;
}

// Serves the main thread's events, but not the operator's input, until the
// worker has finished; then joins it. The worker's steps (progress, output
// lines, prompts and last its termination notification) run meanwhile.
void ServeUntilFinished(TFileProcessingThread& thread)
{
    if (QCoreApplication::instance()) {
        QTimer tick;
        tick.start(WaitTickMs);
        while (!thread.Finished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    }
    thread.WaitFor();
}

} // namespace

TRunControl::TRunControl(const TInputDocument& input, TStatusGauge& gauge, const TWidgets& widgets, QObject* parent)
    : QObject(parent), FInput(input), FGauge(gauge), FWidgets(widgets),
      FMainThread(std::make_unique<TQtMainThread>(*this))
{
    // Until the worker rests, the paused line is looked at again now and then.
    FPausedLook.setInterval(WaitTickMs);
    connect(&FPausedLook, &QTimer::timeout, this, [this] {
        if (FRunning && FThread && FWidgets.Pause->text() == ResumeCaption)
            ShowPaused();
        else
            FPausedLook.stop();
    });
}

TRunControl::~TRunControl()
{
    try {
        if (FRunning && FThread) {
            ++FStopWaits;
            StopAndWait();
            --FStopWaits;
        }
        // A worker whose end could not reach this thread never ran ThreadDone.
        if (FThread) {
            FThread->WaitFor();
            FFinishedRuns.push_back({std::move(FRunPanes), std::move(FThread)});
            FRunning = false;
            FGauge.Free();
        }
        ReleaseFinishedRuns();
    } catch (...) {
        // The window goes in any case; whatever is left joins its worker as it is destroyed.
    }
}

void TRunControl::Start(const QString& baseDir)
{
    if (FRunning)
        return;
    ClearRunEnd();
    TRunSettings settings = RunSettingsFromGlobals(QFile::encodeName(baseDir).toStdString());
    // A day the run does not write whole (Cancel, Stop, closing) goes beside its day file.
    settings.PartsBeside = true;
    const int lineCount = FInput.LineCount();
    // Refused here, before any thread starts.
    try {
        CheckBeforeRun(settings, lineCount > 0 && FInput.State() != dsNoFile);
    } catch (const ENoFilterCoefficients&) {
        MessageDlg(QStringLiteral("Intermagnet digital filter not defined!\r\nUse Options/Load to define filter."),
                   TMessageKind::Error, TMessageButtons::Ok);
        return;
    } catch (const ENoInput&) {
        MessageDlg(QStringLiteral("You need to open text datafile first."), TMessageKind::Information,
                   TMessageButtons::Ok);
        return;
    } catch (const std::exception& e) {
        MessageDlg(CoreText(e.what()), TMessageKind::Error, TMessageButtons::Ok);
        return;
    }
    if (!CheckInputStation(lineCount))
        return;

    SetRunningState(true);
    FGauge.Create(lineCount);
    FWidgets.Output->Clear();

    FRunPanes = std::make_unique<TWindowRunPanes>(FInput, *FWidgets.Output, FGauge, *FMainThread,
                                                  FFetchLines > 0 ? FFetchLines : TWindowRunPanes::DefaultFetchLines);
    TPlotView& plot = *FWidgets.Plot;
    // The plot marks what the files the account counts hold as missing.
    plot.BeginRun(OutputPeriod(), WritesImf(settings.Format) ? TDayFileSpan::HoursWithValues : TDayFileSpan::WholeDay);
    FThread = std::make_unique<TFileProcessingThread>(*FRunPanes, *FRunPanes, *FRunPanes, plot.WatchPrompts(*FRunPanes),
                                                      FRunPanes->Steps(), std::move(settings));
    // The run's steps happen on the worker; its end is the main thread's business.
    FThread->OnTerminate = [this] { FMainThread->Run([this] { ThreadDone(); }); };
    FThread->OnGridValue = plot.GridValueEvent();
    FRunFiles = std::make_shared<TRunFiles>();
    FThread->OnNewFile = [files = FRunFiles](const std::string& fileName, TOutputFormat format) {
        const std::lock_guard<std::mutex> lock(files->Lock);
        files->Names.emplace_back(fileName, format);
    };
    if (FThread->Settings().Replace)
        // A day file is replaced only by a day that loses none of its values; else the new day goes beside it.
        FThread->MayReplace = [files = FRunFiles](const std::string& existing, const std::string& replacement) {
            const TReplacementCheck check = CheckReplacement(existing, replacement);
            const std::lock_guard<std::mutex> lock(files->Lock);
            files->Checked[existing] = check;
            return check.KeepsEveryValue;
        };
    FThread->Start();
    emit RunStarted();
}

void TRunControl::SetRunningState(bool running)
{
    FRunning = running;
    FWidgets.Start->setEnabled(!running);
    FWidgets.Pause->setEnabled(running);
    FWidgets.Stop->setEnabled(running);
    FWidgets.FileMenu->setEnabled(!running);
    FWidgets.Options->setEnabled(!running);
    if (!running)
        FWidgets.Pause->setText(PauseCaption); // an ended run is not paused, however it ended
}

bool TRunControl::CheckInputStation(int lineCount)
{
    // The header records lie at the top of an IAGA-2002 text: read from the pane as it stands.
    int next = 0;
    std::string text;
    const TLineText& lines = FInput.Pane().Text();
    const std::optional<TIaga2002InputHeader> header = ReadIaga2002InputHeader([&](std::string_view& line) {
        if (next >= lineCount)
            return false;
        text.clear();
        lines.AppendLatin1(next++, text);
        line = text;
        return true;
    });
    if (!header)
        return true;
    const std::string name =
        FInput.FileName().isEmpty() ? std::string("The input") : QFile::encodeName(FInput.FileName()).toStdString();
    const std::string refusal = StationMismatch(*header, HeaderIDC, name);
    if (!refusal.empty()) {
        MessageDlg(CoreText(refusal), TMessageKind::Error, TMessageButtons::Ok);
        return false;
    }
    const std::string warning = ReportedMismatch(*header, HeaderCOMP, name);
    if (!warning.empty())
        MessageDlg(CoreText(warning), TMessageKind::Information, TMessageButtons::Ok);
    return true;
}

void TRunControl::PauseOrResume()
{
    if (!FRunning)
        return;
    if (FWidgets.Pause->text() == PauseCaption) {
        FThread->Pause();
        FWidgets.Pause->setText(ResumeCaption);
        ShowPaused();
    } else {
        FPausedLook.stop();
        FThread->Resume();
        FWidgets.Pause->setText(PauseCaption);
        ClearRunEnd();
        FGauge.Rebase(); // the rest tells nothing of the pace
    }
}

void TRunControl::ShowPaused()
{
    // The line is the one the run goes on with; the worker may still finish the one it is at.
    const bool resting = FThread->WaitUntilPaused(std::chrono::milliseconds(0));
    const QString text = QStringLiteral("Paused at line ") + QString::number(FRunPanes->NextLine()) +
                         QStringLiteral(" (counting from 0): Resume goes on, Stop ends the run");
    FWidgets.RunEndPanel->setText(text);
    FWidgets.RunEndPanel->setToolTip(text);
    if (resting)
        FPausedLook.stop();
    else if (!FPausedLook.isActive())
        FPausedLook.start();
}

void TRunControl::Stop()
{
    if (!FRunning)
        return;
    StopAndWait();
}

void TRunControl::StopAndWait()
{
    TFileProcessingThread& thread = *FThread;
    // The stop request goes first: a paused worker that wakes then ends before another line.
    thread.Terminate();
    if (FWidgets.Pause->text() != PauseCaption) {
        thread.Resume();
        FWidgets.Pause->setText(PauseCaption);
    }
    // ThreadDone runs during the wait; the worker stays until the wait has returned.
    ++FStopWaits;
    try {
        ServeUntilFinished(thread);
    } catch (...) {
        --FStopWaits;
        throw;
    }
    --FStopWaits;
    if (FStopWaits == 0 && !FFinishedRuns.empty())
        QMetaObject::invokeMethod(this, &TRunControl::ReleaseFinishedRuns, Qt::QueuedConnection);
}

void TRunControl::ThreadDone()
{
    FPausedLook.stop();
    SetRunningState(false);
    FWidgets.Plot->EndRun();

    // The worker has left its run: what it reports is final.
    FRunPanes->FlushOutput();
    if (const std::optional<QString> failure = FailureOf(*FThread))
        FWidgets.Output->AppendLine(*failure);
    ShowRunEnd();
    // Released from the event queue: the worker still waits for this handler to return,
    // and a Stop wait may still look at it.
    FFinishedRuns.push_back({std::move(FRunPanes), std::move(FThread)});
    QMetaObject::invokeMethod(this, &TRunControl::ReleaseFinishedRuns, Qt::QueuedConnection);
    FGauge.Free();
}

void TRunControl::ShowRunEnd()
{
    const TFileProcessingThread& thread = *FThread;
    const std::optional<QString> failure = FailureOf(thread);
    const TRunEnd end = failure ? TRunEnd::Failed : thread.RunEnd();
    const TRunSummary& summary = thread.Summary();
    // The IMFV1.22 files' figures, or the IAGA-2002 files' when the run wrote those alone.
    const TWriteSummary& files = WritesImf(thread.Settings().Format) ? summary.Output : summary.Iaga2002Output;
    TRunFigures figures;
    figures.LinesDone = summary.LinesDone;
    figures.Samples = summary.SamplesTaken;
    figures.Records = summary.RecordsRead;
    figures.FilesWritten = files.FilesWritten;
    figures.GridTimesMissing = files.GridTimesMissing;
    figures.ComponentsMissing = files.ComponentsMissing;
    // The files that were completed: a failure gives up its unfinished one, which never gets its name.
    // The status names those that it counts; the tooltip and the folder take them all.
    const TOutputFormat counted = WritesImf(thread.Settings().Format) ? TOutputFormat::Imf : TOutputFormat::Iaga2002;
    FLastRunFiles.clear();
    QStringList countedFiles;
    {
        const std::lock_guard<std::mutex> lock(FRunFiles->Lock);
        for (const auto& [name, format] : FRunFiles->Names) {
            const QFileInfo file(CoreText(name));
            if (!file.isFile())
                continue;
            FLastRunFiles << file.absoluteFilePath();
            if (format == counted)
                countedFiles << file.absoluteFilePath();
        }
    }
    // A day kept beside its name: the file under the name is not the run's. A day cut short is not
    // among the files the account names; a whole day that did not replace one with more values is.
    for (const TWriteSummary* output : {&summary.Output, &summary.Iaga2002Output})
        for (const TKeptBeside& kept : output->KeptBeside) {
            const QString name = QFileInfo(CoreText(kept.Kept)).absoluteFilePath();
            const QString part = QFileInfo(CoreText(kept.Part)).absoluteFilePath();
            FLastRunFiles.removeAll(name);
            FLastRunFiles << part;
            if (output != &files)
                continue;
            countedFiles.removeAll(name);
            if (kept.Reason == TKeptReason::CutShort) {
                figures.PartsBeside << part;
                continue;
            }
            countedFiles << part;
            TNotReplaced notReplaced{name, part, 0, kept.PartValues, false};
            const std::lock_guard<std::mutex> lock(FRunFiles->Lock);
            if (const auto check = FRunFiles->Checked.find(kept.Kept); check != FRunFiles->Checked.end()) {
                notReplaced.KeptHolds = check->second.ExistingHolds;
                notReplaced.KeptValues = check->second.ExistingValues;
            }
            figures.NotReplaced.push_back(notReplaced);
        }
    figures.FilesWritten -= figures.PartsBeside.size();
    if (end != TRunEnd::Failed)
        figures.Files = countedFiles;
    FWidgets.ShowOutputFolder->setEnabled(!FLastRunFiles.isEmpty());
    const QString text = ::RunEndText(end, figures, failure.value_or(QString()));
    FWidgets.RunEndPanel->setText(text);
    FWidgets.RunEndPanel->setToolTip(FLastRunFiles.isEmpty() ? text
                                                             : text + QStringLiteral("\n\nFiles written:\n") +
                                                                   FLastRunFiles.join(QLatin1Char('\n')));
}

int TRunControl::CurrentLine() const
{
    return FRunPanes ? FRunPanes->NextLine() : 0;
}

void TRunControl::ClearRunEnd()
{
    FWidgets.RunEndPanel->clear();
    FWidgets.RunEndPanel->setToolTip(QString());
}

void TRunControl::ReleaseFinishedRuns()
{
    if (FStopWaits > 0)
        return; // posted again when the last wait returns
    std::vector<TFinishedRun> runs = std::move(FFinishedRuns);
    FFinishedRuns.clear();
    std::vector<QString> failures;
    for (TFinishedRun& run : runs) {
        run.Thread->WaitFor();
        if (const std::optional<QString> failure = FailureOf(*run.Thread))
            failures.push_back(*failure);
        run.Thread.reset();
        run.Panes.reset();
    }
    // The operator learns of a failed run once the window is idle again.
    for (const QString& failure : failures)
        MessageDlg(failure, TMessageKind::Error, TMessageButtons::Ok);
}
