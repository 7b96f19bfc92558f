// Run control: starting, pausing and stopping a conversion, the worker's end,
// and the run of a file named on the command line.
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <exception>
#include <optional>

#include "datafiles/intermagnetdatafile.h"
#include "engine/fileprocessingthread.h"
#include "engine/iaga2002input.h"
#include "engine/runsettings.h"
#include "datafiles/filter.h"
#include "settings/headercheck.h"
#include "settings/iaga2002settings.h"
#include "settings/programplaces.h"
#include "settings/stationsettings.h"
#include "window/gauge.h"
#include "window/intermagnetmainform.h"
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

QString TIntermagnetMainForm::DefaultFolder() const
{
    return FDefaultFolder.isEmpty() ? QCoreApplication::applicationDirPath() : FDefaultFolder;
}

QString TIntermagnetMainForm::RunBaseDir() const
{
    const QString dir = FRunBaseDir.isEmpty() ? DefaultFolder() : FRunBaseDir;
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

void TIntermagnetMainForm::OutputFolder1Click()
{
    ClearRunEnd();
    OutputFolderDialog.InitialDir = RunBaseDir();
    if (!Dialogs().ExecuteFolder(OutputFolderDialog))
        return;
    const QString chosen = OutputFolderDialog.FileName;
    if (!FolderCanBeWritten(QFile::encodeName(chosen).toStdString())) {
        MessageDlg(QStringLiteral("The folder ") + chosen + QStringLiteral(" cannot be written."),
                   TMessageKind::Error, TMessageButtons::Ok);
        return;
    }
    FRunBaseDir = chosen;
}

void TIntermagnetMainForm::Start1Click()
{
    if (FRunning)
        return;
    // A file coming in is converted once it is whole, never a part of it.
    if (FLoading) {
        FStartAfterLoad = true;
        return;
    }
    ClearRunEnd();
    TRunSettings settings = RunSettingsFromGlobals(QFile::encodeName(RunBaseDir()).toStdString());
    const int lineCount = InputLineCount();
    // Refused here, before any thread starts.
    try {
        CheckBeforeRun(settings, lineCount > 0 && DocState() != dsNoFile);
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

    FRunning = true;
    Start1->setEnabled(false);
    Pause1->setEnabled(true);
    Stop1->setEnabled(true);
    File1->setEnabled(false);
    Options1->setEnabled(false);
    CreateGauge(lineCount);
    OutputMemo->Clear();

    FRunPanes = std::make_unique<TWindowRunPanes>(*this, *FMainThread,
                                                  FRunFetchLines > 0 ? FRunFetchLines
                                                                     : TWindowRunPanes::DefaultFetchLines);
    PlotView->BeginRun(OutputPeriod());
    FThread = std::make_unique<TFileProcessingThread>(*FRunPanes, *FRunPanes, *FRunPanes,
                                                      PlotView->WatchPrompts(*FRunPanes), FRunPanes->Steps(),
                                                      std::move(settings));
    // The run's steps happen on the worker; its end is the main thread's business.
    FThread->OnTerminate = [this] { FMainThread->Run([this] { ThreadDone(); }); };
    FThread->OnGridValue = PlotView->GridValueEvent();
    FRunFiles = std::make_shared<TRunFiles>();
    FThread->OnNewFile = [files = FRunFiles](const std::string& fileName, TOutputFormat format) {
        const std::lock_guard<std::mutex> lock(files->Lock);
        files->Names.emplace_back(fileName, format);
    };
    FThread->Start();
    emit RunStarted();
}

bool TIntermagnetMainForm::CheckInputStation(int lineCount)
{
    // The header records lie at the top of an IAGA-2002 text: read from the pane as it stands.
    int next = 0;
    std::string text;
    const std::optional<TIaga2002InputHeader> header = ReadIaga2002InputHeader([&](std::string_view& line) {
        if (next >= lineCount)
            return false;
        text.clear();
        InputMemo->Text().AppendLatin1(next++, text);
        line = text;
        return true;
    });
    if (!header)
        return true;
    const std::string name = InputFileName().isEmpty() ? std::string("The input")
                                                      : QFile::encodeName(InputFileName()).toStdString();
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

void TIntermagnetMainForm::Pause1Click()
{
    if (!FRunning)
        return;
    if (Pause1->text() == PauseCaption) {
        FThread->Pause();
        Pause1->setText(ResumeCaption);
    } else {
        FThread->Resume();
        Pause1->setText(PauseCaption);
    }
}

void TIntermagnetMainForm::Stop1Click()
{
    if (!FRunning)
        return;
    StopAndWait();
}

void TIntermagnetMainForm::StopAndWait()
{
    TFileProcessingThread& thread = *FThread;
    // The stop request goes first: a paused worker that wakes then ends before another line.
    thread.Terminate();
    if (Pause1->text() != PauseCaption) {
        thread.Resume();
        Pause1->setText(PauseCaption);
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
        QMetaObject::invokeMethod(this, &TIntermagnetMainForm::ReleaseFinishedRuns, Qt::QueuedConnection);
}

void TIntermagnetMainForm::FormClose()
{
    Stop1Click();
}

void TIntermagnetMainForm::ThreadDone()
{
    File1->setEnabled(true);
    Options1->setEnabled(true);
    Start1->setEnabled(true);
    Pause1->setEnabled(false);
    Stop1->setEnabled(false);
    Pause1->setText(PauseCaption); // an ended run is not paused, however it ended
    FRunning = false;
    PlotView->EndRun();

    // The worker has left its run: what it reports is final.
    FRunPanes->FlushOutput();
    if (const std::optional<QString> failure = FailureOf(*FThread))
        OutputMemo->AppendLine(*failure);
    ShowRunEnd();
    // Released from the event queue: the worker still waits for this handler to return,
    // and a Stop wait may still look at it.
    FFinishedRuns.push_back({std::move(FRunPanes), std::move(FThread)});
    QMetaObject::invokeMethod(this, &TIntermagnetMainForm::ReleaseFinishedRuns, Qt::QueuedConnection);
    FreeGauge();
}

void TIntermagnetMainForm::ShowRunEnd()
{
    const TFileProcessingThread& thread = *FThread;
    const std::optional<QString> failure = FailureOf(thread);
    const TRunEnd end = failure ? TRunEnd::Failed : thread.RunEnd();
    const TRunSummary& summary = thread.Summary();
    // The IMFV1.22 files' figures, or the IAGA-2002 files' when the run wrote those alone.
    const TWriteSummary& files = WritesImf(thread.Settings().Format) ? summary.Output : summary.Iaga2002Output;
    TRunFigures figures;
    figures.LinesDone = summary.LinesDone;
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
    if (end != TRunEnd::Failed)
        figures.Files = countedFiles;
    ShowOutputFolder1->setEnabled(!FLastRunFiles.isEmpty());
    const QString text = ::RunEndText(end, figures, failure.value_or(QString()));
    RunEndPanel->setText(text);
    RunEndPanel->setToolTip(FLastRunFiles.isEmpty() ? text
                                                    : text + QStringLiteral("\n\nFiles written:\n") +
                                                          FLastRunFiles.join(QLatin1Char('\n')));
}

QString TIntermagnetMainForm::RunEndText() const
{
    return RunEndPanel->text();
}

void TIntermagnetMainForm::ClearRunEnd()
{
    RunEndPanel->clear();
    RunEndPanel->setToolTip(QString());
}

void TIntermagnetMainForm::ReleaseFinishedRuns()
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

void TIntermagnetMainForm::CreateGauge(int maxValue)
{
    FreeGauge();
    FProgressGauge = new TGauge(StatusBar1);
    FProgressGauge->setObjectName(QStringLiteral("ProgressGauge"));
    FProgressGauge->setRange(0, maxValue);
    FProgressGauge->setValue(0);
    // The part done, cut to a whole percentage, as QProgressBar's %p gives it.
    FProgressGauge->setFormat(QStringLiteral("%p%"));
    // Over status panel 0: left 2, top 2, the panel's width less 2, the bar's height less 3.
    FProgressGauge->setGeometry(2, 2, StatusPanel0->width() - 2, StatusBar1->height() - 3);
    FProgressGauge->raise();
    FProgressGauge->show();
}

void TIntermagnetMainForm::FreeGauge()
{
    delete FProgressGauge;
    FProgressGauge = nullptr;
}

void TIntermagnetMainForm::CommandLineRun()
{
    if (FCommandLine.isEmpty())
        return;
    const QFileInfo file(FCommandLine.constFirst());
    if (!file.isFile())
        return;
    LoadInputFile(file.absoluteFilePath());
    Start1Click();
}

void TIntermagnetMainForm::StopRunOnDestroy()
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
            FreeGauge();
        }
        ReleaseFinishedRuns();
    } catch (...) {
        // The window goes in any case; whatever is left joins its worker as it is destroyed.
    }
}
