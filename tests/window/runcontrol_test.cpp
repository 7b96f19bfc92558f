// SPDX-License-Identifier: BSD-3-Clause
// Run control through the main window's real widgets: Start and its guards,
// a whole run against imfconvert, prompts, Pause, Resume, Stop, closing during
// a run, the command-line run, a failure inside a run and the gauge.
#include <QAction>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <chrono>
#include <sstream>
#include <thread>

#include "cli/imfconvert_app.h"
#include "engine/fileprocessingthread.h"
#include "datafiles/filter.h"
#include "datafiles/intermagnetdatafile.h"
#include "iaga2002station.h"
#include "qttestmain.h"
#include "scripteddialogs.h"
#include "settings/iaga2002settings.h"
#include "settings/stationsettings.h"
#include "window/intermagnetmainform.h"
#include "window/runcontrol.h"
#include "window/qtmainthread.h"
#include "window/startup.h"
#include "window/textpane.h"
#include "windowfixture.h"
#include "windowtesthelpers.h"

namespace {

const QString NoFilter = QStringLiteral("Intermagnet digital filter not defined!\r\nUse Options/Load to define filter.");
const QString NoText = QStringLiteral("You need to open text datafile first.");
constexpr int RunTimeout = 30000; // ms; a run of a few hundred lines takes a fraction of that

// count one-second lines of 1 January 2005 from second first of the day on (past
// midnight into 2 January); each line's values differ.
QStringList SampleLines(int first, int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        const int s = first + i;
        const int day = 1 + s / 86400, second = s % 86400;
        lines << QString::asprintf("2005 01 %02d %02d %02d %02d %.2f %.2f %.2f", day, second / 3600, second / 60 % 60,
                                   second % 60, 17300.0 + (s % 97) * 0.25, -412.5 + (s % 13) * 0.5,
                                   46480.0 - (s % 31) * 0.75);
    }
    return lines;
}

QByteArray FileText(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toLatin1() + "\r\n";
    return bytes;
}

QString Latin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString DecodePrompt(const QString& line, int index)
{
    return Latin1(TFileProcessingThread::DecodeErrorMessage(line.toStdString(), index));
}

QString TimePrompt(const QString& line, int index)
{
    return Latin1(TFileProcessingThread::TimeErrorMessage(line.toStdString(), index));
}

// Every file under dir, as relative name and bytes.
std::map<QString, QByteArray> FilesUnder(const QString& dir)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        files[QDir(dir).relativeFilePath(name)] = ReadBytes(name);
    }
    return files;
}

// The missing records in the files: what the status bar counts, as a reader of the files counts them.
int MissingRecordsIn(const std::map<QString, QByteArray>& files)
{
    int count = 0;
    for (const auto& [name, bytes] : files)
        count += static_cast<int>(bytes.count(MissingRecord));
    return count;
}

void UseStationSettings(int samplingMode)
{
    SetHeaderTexts("TST", "XYZF", "EDI", "0339", "3567", "000000");
    SamplingMode = samplingMode;
    SetFilterCoefficients({"0.25", "0.5", "0.25"});
}

} // namespace

class RunControlTest : public QObject, protected TWindowFixture {
    Q_OBJECT

private:
    QString OutDir() const { return FDir->filePath(QStringLiteral("out")) + QLatin1Char('/'); }
    QString MakeFile(const QString& name, const QStringList& lines)
    {
        const QString fileName = Path(name);
        WriteBytes(fileName, FileText(lines));
        return fileName;
    }

    // The program's windows with a command line; the restore (and so a command-line run) happens in show().
    void OpenWindows(const QStringList& arguments = {}, bool showNow = true)
    {
        CreateWindows(arguments);
        Form().SetRunBaseDir(OutDir());
        if (showNow)
            Show();
    }
    void Show()
    {
        QVERIFY(ShowMainWindow());
    }
    // A window with the station settings and the file of lines loaded.
    void Ready(const QStringList& lines, int samplingMode = 0)
    {
        OpenWindows();
        UseStationSettings(samplingMode);
        Form().LoadInputFile(MakeFile(QStringLiteral("input.txt"), lines));
        QCOMPARE(Form().DocState(), dsUnchanged);
    }
    // Waits for the run's end and for the release of its worker.
    void WaitForIdle()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!Form().RunControl().Running(), RunTimeout);
        QTRY_COMPARE(Form().RunControl().PendingReleases(), std::size_t(0));
        QVERIFY(Form().RunControl().RunThread() == nullptr);
    }
    // Waits until the worker rests in its pause, serving its steps meanwhile.
    void WaitUntilPaused()
    {
        QVERIFY(Form().RunControl().RunThread() != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(Form().RunControl().RunThread()->WaitUntilPaused(std::chrono::milliseconds(0)), RunTimeout);
    }
    void ExpectIdle()
    {
        QVERIFY(!Form().RunControl().Running());
        QVERIFY(Form().File1->isEnabled());
        QVERIFY(Form().File1->menuAction()->isEnabled());
        QVERIFY(Form().Options1->isEnabled());
        QVERIFY(Form().Start1->isEnabled());
        QVERIFY(!Form().Pause1->isEnabled());
        QVERIFY(!Form().Stop1->isEnabled());
        QCOMPARE(Form().Pause1->text(), QStringLiteral("&Pause"));
        QVERIFY(Form().ProgressGauge() == nullptr);
        QVERIFY(Form().StatusBar1->findChild<QProgressBar*>() == nullptr);
    }
    void ExpectRunning()
    {
        QVERIFY(Form().RunControl().Running());
        QVERIFY(!Form().File1->isEnabled());
        QVERIFY(!Form().File1->menuAction()->isEnabled());
        QVERIFY(!Form().Options1->isEnabled());
        QVERIFY(!Form().Start1->isEnabled());
        QVERIFY(Form().Pause1->isEnabled());
        QVERIFY(Form().Stop1->isEnabled());
        QVERIFY(Form().ProgressGauge() != nullptr);
    }
    QStringList OutputLines() const
    {
        QStringList lines;
        const TTextPane* pane = FWindows->MainForm().OutputMemo;
        for (int i = 0; i < pane->LineCount(); ++i)
            lines << pane->Line(i);
        return lines;
    }
    void ReplaceLine(int lineIndex, const QString& text)
    {
        Form().InputMemo->ReplaceRange({lineIndex, 0}, {lineIndex, Form().InputMemo->Text().LineLength(lineIndex)},
                                       text);
    }
    // Answers the first prompt by pausing the run, then OK.
    void PauseAtFirstPrompt()
    {
        FDialogs->Answers.push_back(TDialogAnswer::Ok);
        FDialogs->OnBox = [this](const TShownBox&) {
            if (FDialogs->Boxes.size() == 1)
                Form().Pause1->trigger();
        };
    }

    // Starts a run of 300 lines whose line 100 cannot be decoded, pauses it at
    // that prompt (answered OK) and waits until it rests; gives the lines.
    QStringList StartPausedAtFirstPrompt()
    {
        QStringList lines = SampleLines(0, 300);
        lines[100] = QStringLiteral("not a sample");
        Ready(lines);
        PauseAtFirstPrompt();
        Form().Start1->trigger();
        WaitUntilPaused();
        return lines;
    }

private slots:
    void init()
    {
        QVERIFY(SetUpFixture());
    }
    void cleanup()
    {
        TearDownFixture();
    }

    void startWithoutCoefficientsOnlySays()
    {
        OpenWindows();
        Form().LoadInputFile(MakeFile(QStringLiteral("input.txt"), SampleLines(0, 5)));
        Form().OutputMemo->SetPlainText(QStringLiteral("earlier output"));
        Form().Start1->trigger();
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
        QCOMPARE(FDialogs->Boxes[0].Kind, QStringLiteral("Error"));
        QCOMPARE(FDialogs->Boxes[0].Text, NoFilter);
        QCOMPARE(FDialogs->Boxes[0].Buttons, TMessageButtons::Ok);
        ExpectIdle();
        QVERIFY(Form().RunControl().RunThread() == nullptr);
        QCOMPARE(Form().OutputMemo->PlainText(), QStringLiteral("earlier output"));
        QVERIFY(!QFileInfo::exists(OutDir()));
    }

    void startWithoutTextOnlySays_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("no file") << "none";
        QTest::newRow("typed into an empty window") << "typed";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("file that failed to load") << "missing";
    }
    void startWithoutTextOnlySays()
    {
        QFETCH(QString, how);
        OpenWindows();
        UseStationSettings(0);
        if (how == QLatin1String("typed")) {
            QTest::keyClicks(Form().InputMemo, SampleLines(0, 1).constFirst());
        } else if (how == QLatin1String("empty")) {
            Form().LoadInputFile(MakeFile(QStringLiteral("empty.txt"), {}));
            QCOMPARE(Form().DocState(), dsUnchanged);
        } else if (how == QLatin1String("missing")) {
            Form().LoadInputFile(Path(QStringLiteral("missing.txt")));
            FDialogs->Clear();
        }
        Form().OutputMemo->SetPlainText(QStringLiteral("earlier output"));
        Form().Start1->trigger();
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
        QCOMPARE(FDialogs->Boxes[0].Kind, QStringLiteral("Information"));
        QCOMPARE(FDialogs->Boxes[0].Text, NoText);
        QCOMPARE(FDialogs->Boxes[0].Buttons, TMessageButtons::Ok);
        ExpectIdle();
        QCOMPARE(Form().OutputMemo->PlainText(), QStringLiteral("earlier output"));
    }

    // The rule of imfconvert and imfcheck: no extension that names another folder,
    // and none of the codes whose files imfcheck would refuse.
    void startRefusesAnObservatoryCodeThatIsNotThreeCapitalLetters_data()
    {
        QTest::addColumn<QString>("idc");
        QTest::newRow("slash") << "a/b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("dots") << "A.B";
        QTest::newRow("tab") << "A\tB";
        QTest::newRow("digit") << "1AB";
        QTest::newRow("sign") << "-AB";
        QTest::newRow("lower case") << "abc";
    }
    void startRefusesAnObservatoryCodeThatIsNotThreeCapitalLetters()
    {
        QFETCH(QString, idc);
        Ready(SampleLines(0, 5));
        SetHeaderTexts(idc.toStdString(), "XYZF", "EDI", "0339", "3567", "000000");
        Form().Start1->trigger();
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
        QCOMPARE(FDialogs->Boxes[0].Kind, QStringLiteral("Error"));
        QCOMPARE(FDialogs->Boxes[0].Text,
                 QStringLiteral("Observatory code \"") + idc + QStringLiteral("\" is not three capital letters A to Z"));
        ExpectIdle();
        QVERIFY(Form().RunControl().RunThread() == nullptr);
        QVERIFY(!QFileInfo::exists(OutDir()));
    }

    void startRefusesAHeaderTextShorterThanItsField()
    {
        Ready(SampleLines(0, 5));
        SetHeaderTexts("TST", "XYZF", "EDI", "45", "3567", "000000");
        Form().Start1->trigger();
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
        QCOMPARE(FDialogs->Boxes[0].Kind, QStringLiteral("Error"));
        QCOMPARE(FDialogs->Boxes[0].Text, QStringLiteral("Colatitude \"45\" is shorter than its field of 4 characters"));
        ExpectIdle();
        QVERIFY(Form().RunControl().RunThread() == nullptr);
        QVERIFY(!QFileInfo::exists(OutDir()));
    }

    // A settings file without the station's keys would give files of placeholders
    // ("Mar1524.IDC", "IDC MAR1524 ... COMP R GIN COLALONG"): Start names the keys.
    void startRefusesSettingsWithoutTheStationKeys()
    {
        Ready(SampleLines(0, 5));
        const QString ini = MakeFile(QStringLiteral("partial.ini"),
                                     {QStringLiteral("[Intermagnet]"), QStringLiteral("IDC=TST"),
                                      QStringLiteral("COMP=XYZF"), QStringLiteral("[Filter]"), QStringLiteral("C0=1")});
        RestoreSettingsFromFile(QFile::encodeName(ini).toStdString());
        Form().Start1->trigger();
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
        QCOMPARE(FDialogs->Boxes[0].Kind, QStringLiteral("Error"));
        QCOMPARE(FDialogs->Boxes[0].Text,
                 QStringLiteral("The settings lack the keys GIN, COLA, LONG, DECBAS of section [Intermagnet]: the "
                                "day files' headers would hold placeholders"));
        ExpectIdle();
        QVERIFY(Form().RunControl().RunThread() == nullptr);
        QVERIFY(!QFileInfo::exists(OutDir()));
        // Set in the parameters dialog (or anywhere), they are the station's.
        UseStationSettings(0);
        Form().Start1->trigger();
        WaitForIdle();
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
    }

    void runWritesWhatImfconvertWrites_data()
    {
        QTest::addColumn<int>("samplingMode");
        QTest::newRow("one a minute") << 0;
        QTest::newRow("one every five seconds") << 1;
    }
    void runWritesWhatImfconvertWrites()
    {
        QFETCH(int, samplingMode);
        // Past midnight: two day files, each echoed between blank lines.
        const QStringList lines = SampleLines(86400 - 200, 400);
        Ready(lines, samplingMode);
        Form().Start1->trigger();
        ExpectRunning();
        WaitForIdle();
        ExpectIdle();
        QVERIFY(FDialogs->Boxes.empty());

        // imfconvert with the same settings on the same file, into another folder.
        const QString ini = Path(QStringLiteral("cli.ini"));
        SaveSettingsToFile(ini.toStdString());
        const QString cliOut = Path(QStringLiteral("cli")) + QLatin1Char('/');
        std::istringstream in;
        std::ostringstream out, err;
        const TConsoleStreams streams{in, out, err};
        const int status = RunImfConvert({"--ini", ini.toStdString(), "--out", cliOut.toStdString(), "--on-error",
                                          "abort", Path(QStringLiteral("input.txt")).toStdString()},
                                         FDir->path().toStdString(), streams);
        QCOMPARE(status, ExitDone);

        const std::map<QString, QByteArray> written = FilesUnder(OutDir());
        QCOMPARE(written.size(), std::size_t(2));
        QCOMPARE(written, FilesUnder(cliOut));
        QStringList echoed = QString::fromStdString(out.str()).split(QLatin1Char('\n'));
        QCOMPARE(echoed.takeLast(), QString()); // the end of the last line
        echoed.replaceInStrings(cliOut, OutDir());
        QCOMPARE(OutputLines(), echoed);
        QVERIFY(echoed.size() > 40);
        QCOMPARE(echoed.first(), QStringLiteral("New file : ") + OutDir() + QStringLiteral("INTERMAGNET/2005/01/Jan0105.TST created"));
        const int missing = MissingRecordsIn(written);
        QCOMPARE(missing, samplingMode == 0 ? 113 : 1361); // the two hour blocks but their values
        QCOMPARE(Form().RunEndText(), QStringLiteral("Finished: 400 lines converted, 2 files written (the last "
                                                     "Jan0205.TST), %1 grid times missing, 0 components written as "
                                                     "missing")
                                          .arg(missing));
    }

    void statusBarTellsOfMissingValuesUntilTheNextAction()
    {
        // Five minutes without samples inside the day, gone over with OK, and a value at 00:12:00
        // too large for the file.
        QStringList lines = SampleLines(0, 300) + SampleLines(600, 300);
        lines[420] = QStringLiteral("2005 01 01 00 12 00 1.0e300 -412.5 46480.0");
        Ready(lines);
        FDialogs->Answers = {TDialogAnswer::Ok};
        Form().Start1->trigger();
        WaitForIdle();
        QCOMPARE(FDialogs->Texts(), QStringList{TimePrompt(lines[300], 300)});
        // 00:00 and 00:05 to 00:10 (too few samples or none), and 00:15 to 00:59 (after the last sample).
        QCOMPARE(MissingRecordsIn(FilesUnder(OutDir())), 52);
        QCOMPARE(Form().RunEndText(),
                 QStringLiteral("Finished: 600 lines converted, 1 file written (Jan0105.TST), 52 grid times missing, 1 "
                                "component written as missing"));
        QVERIFY(Form().RunEndPanel->isVisible());
        QCOMPARE(Form().RunEndPanel->toolTip(), Form().RunEndText() + QStringLiteral("\n\nFiles written:\n") + OutDir() +
                                                    QStringLiteral("INTERMAGNET/2005/01/Jan0105.TST"));
        // However long the account, the window keeps its width.
        QVERIFY(Form().minimumSizeHint().width() < Form().width());
        // Each of the operator's actions ends the account: a keystroke in the pane ...
        Form().InputMemo->MoveToEnd();
        QTest::keyClick(Form().InputMemo, Qt::Key_Space);
        QCOMPARE(Form().RunEndText(), QString());
        // ... or a new Start (which then tells of its own end).
        FDialogs->Answers = {TDialogAnswer::Cancel};
        Form().Start1->trigger();
        QCOMPARE(Form().RunEndText(), QString());
        WaitForIdle();
        // The same day again: a file of its own beside the first, named.
        QCOMPARE(Form().RunEndText(), QStringLiteral("Cancelled at line 300, 1 file written (Jan0105_0.TST)"));
        FDialogs->FileAnswers.push_back(std::nullopt);
        Form().Open1->trigger();
        QCOMPARE(Form().RunEndText(), QString());
    }

    void statusBarCountsTheIaga2002FilesWhenOnlyThoseAreWritten()
    {
        // Five minutes of samples: one IAGA-2002 file of 1440 records, four of them with a value.
        Ready(SampleLines(0, 300));
        SetIaga2002Settings(TestIaga2002Station(), TOutputFormat::Iaga2002);
        Form().Start1->trigger();
        WaitForIdle();
        const std::map<QString, QByteArray> written = FilesUnder(OutDir());
        QCOMPARE(written.size(), std::size_t(1));
        QCOMPARE(written.begin()->first, QStringLiteral("IAGA2002/2005/01/tst20050101vmin.min"));
        const int missing = static_cast<int>(written.begin()->second.count("  99999.00  99999.00  99999.00  88888.00\r\n"));
        QCOMPARE(missing, 1436);
        QCOMPARE(Form().RunEndText(), QStringLiteral("Finished: 300 lines converted, 1 file written "
                                                     "(tst20050101vmin.min), 1436 grid times missing, 0 components "
                                                     "written as missing"));
    }

    // Both formats: the count and the name are those of the IMFV1.22 files (a day's IAGA-2002
    // twin once made it "1 file written (the last ...)"); the tooltip lists every file.
    void statusBarNamesTheImfFileWhenBothFormatsAreWritten()
    {
        Ready(SampleLines(0, 300));
        SetIaga2002Settings(TestIaga2002Station(), TOutputFormat::Both);
        Form().Start1->trigger();
        WaitForIdle();
        QCOMPARE(FilesUnder(OutDir()).size(), std::size_t(2));
        QCOMPARE(Form().RunEndText(), QStringLiteral("Finished: 300 lines converted, 1 file written (Jan0105.TST), "
                                                     "56 grid times missing, 0 components written as missing"));
        QCOMPARE(Form().RunEndPanel->toolTip(),
                 Form().RunEndText() + QStringLiteral("\n\nFiles written:\n") + OutDir() +
                     QStringLiteral("IAGA2002/2005/01/tst20050101vmin.min\n") + OutDir() +
                     QStringLiteral("INTERMAGNET/2005/01/Jan0105.TST"));
        QCOMPARE(Form().RunControl().LastRunFiles().size(), 2);
    }

    void runConvertsTheChangedTextWithoutAsking()
    {
        Ready(SampleLines(0, 120));
        ReplaceLine(5, QStringLiteral("typed over"));
        QCOMPARE(Form().DocState(), dsModified);
        FDialogs->Answers = {TDialogAnswer::Ok, TDialogAnswer::Ok};
        Form().Start1->trigger();
        WaitForIdle();
        QCOMPARE(FDialogs->Texts(), (QStringList{DecodePrompt(QStringLiteral("typed over"), 5),
                                                 TimePrompt(SampleLines(6, 1).constFirst(), 6)}));
        QCOMPARE(Form().DocState(), dsModified);
    }

    void promptSelectsTheGarbledLineAndCancelEndsTheRun()
    {
        QStringList lines = SampleLines(0, 200);
        lines[120] = QStringLiteral("2005 01 01 00 02 00 1OO.22 -5.50 40000.25");
        lines[121] = QStringLiteral("garbled as well");
        Ready(lines);
        FDialogs->Answers.push_back(TDialogAnswer::Cancel);
        QString selected;
        FDialogs->OnBox = [&](const TShownBox&) { selected = Form().InputMemo->SelectedText(); };
        Form().Start1->trigger();
        WaitForIdle();
        ExpectIdle();
        // One prompt: after Cancel the run reads no further line.
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
        QCOMPARE(FDialogs->Boxes[0].Kind, QStringLiteral("Error"));
        QCOMPARE(FDialogs->Boxes[0].Buttons, TMessageButtons::OkCancel);
        QCOMPARE(FDialogs->Boxes[0].Text, DecodePrompt(lines[120], 120));
        QCOMPARE(selected, lines[120]);
        QCOMPARE(Form().InputMemo->SelectedText(), lines[120]); // the selection stays
        QVERIFY(Form().InputMemo->IsLineVisible(120));
        QCOMPARE(Form().RunEndText(), QStringLiteral("Cancelled at line 120, 1 file written (Jan0105.TST)"));
        // Nothing of the line was written; the file of the lines before is closed.
        const std::map<QString, QByteArray> written = FilesUnder(OutDir());
        QCOMPARE(written.size(), std::size_t(1));
        QVERIFY(!OutputLines().isEmpty());
    }

    void pauseThenResumeGoesOnWithTheNextLine()
    {
        const QStringList lines = StartPausedAtFirstPrompt();
        QCOMPARE(Form().Pause1->text(), QStringLiteral("&Resume"));
        QVERIFY(Form().RunControl().Running());
        QCOMPARE(FDialogs->Texts(), QStringList{DecodePrompt(lines[100], 100)});

        // While the run rests, a later line changes: the run reads it as it is when it gets there.
        ReplaceLine(150, QStringLiteral("changed while paused"));
        FDialogs->Answers = {TDialogAnswer::Ok, TDialogAnswer::Ok, TDialogAnswer::Ok};
        Form().Pause1->trigger();
        QCOMPARE(Form().Pause1->text(), QStringLiteral("&Pause"));
        WaitForIdle();
        ExpectIdle();
        QCOMPARE(FDialogs->Texts(),
                 (QStringList{DecodePrompt(lines[100], 100), TimePrompt(lines[101], 101),
                              DecodePrompt(QStringLiteral("changed while paused"), 150), TimePrompt(lines[151], 151)}));
    }

    void pauseThenStopEndsTheRun()
    {
        StartPausedAtFirstPrompt();
        const QStringList echoed = OutputLines();

        Form().Stop1->trigger();
        // Stop returns once the worker has ended; its release follows from the event queue.
        ExpectIdle();
        QCOMPARE(Form().RunControl().PendingReleases(), std::size_t(1));
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1)); // line 101 was not reached
        QCOMPARE(Form().RunEndText(), QStringLiteral("Stopped at line 101, 1 file written (Jan0105.TST)"));
        // The pane keeps the run's lines (the end of the run completes the open hour block).
        QCOMPARE(OutputLines().mid(0, echoed.size()), echoed);
        WaitForIdle();

        // The next run begins unpaused.
        FDialogs->OnBox = nullptr;
        FDialogs->Answers = {TDialogAnswer::Ok, TDialogAnswer::Ok};
        Form().Start1->trigger();
        ExpectRunning();
        QCOMPARE(Form().Pause1->text(), QStringLiteral("&Pause"));
        WaitForIdle();
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(3));
    }

    void closingTheWindowDuringARunStopsIt()
    {
        const QStringList lines = StartPausedAtFirstPrompt();
        ReplaceLine(200, QStringLiteral("edited"));
        FDialogs->Answers = {TDialogAnswer::No};

        QVERIFY(Form().close());
        // The ask-to-save question first, then the stop: no prompt for line 101 or 200.
        QCOMPARE(FDialogs->Texts(),
                 (QStringList{DecodePrompt(lines[100], 100),
                              QStringLiteral("Input datafile:") + Form().InputFileName() +
                                  QStringLiteral("\r\n was changed.\r\n Do you want to save it?")}));
        QVERIFY(!Form().isVisible());
        ExpectIdle();
        WaitForIdle();
    }

    void aPromptRaisedBeforeTheStopIsSeenIsShownDuringTheWait()
    {
        QStringList lines = SampleLines(0, 50);
        lines[0] = QStringLiteral("heading");
        lines[1] = QStringLiteral("second heading");
        Ready(lines);
        bool closing = false;
        std::vector<bool> shownWhileClosing;
        FDialogs->OnBox = [&](const TShownBox&) { shownWhileClosing.push_back(closing); };
        FDialogs->Answers = {TDialogAnswer::Ok, TDialogAnswer::Ok};
        const TQtMainThread& executor = Form().RunControl().MainThreadExecutor();
        const unsigned long before = executor.StepsRun();
        const unsigned long asked = executor.StepsAsked();

        // Serve the worker's first step (the line count) and no more, then wait,
        // serving nothing, until it asks for its next one (the line): it is then
        // past its check before line 0, and the prompt comes after the line.
        Form().Start1->trigger();
        while (executor.StepsRun() == before)
            QCoreApplication::processEvents();
        QCOMPARE(executor.StepsRun(), before + 1);
        QDeadlineTimer deadline(10000);
        while (executor.StepsAsked() < asked + 2 && !deadline.hasExpired())
            std::this_thread::yield();
        QCOMPARE(executor.StepsAsked(), asked + 2);

        closing = true;
        QVERIFY(Form().close());
        closing = false;
        QCOMPARE(FDialogs->Texts(), QStringList{DecodePrompt(lines[0], 0)});
        QCOMPARE(shownWhileClosing, std::vector<bool>{true});
        ExpectIdle();
        WaitForIdle();
    }

    void gaugeLiesOverStatusPanel0AndShowsTheCutPercentage()
    {
        Ready(SampleLines(0, 3));
        Form().Start1->trigger();
        // The worker waits for its first step until the event loop runs again.
        QProgressBar* gauge = Form().ProgressGauge();
        QVERIFY(gauge != nullptr);
        QCOMPARE(gauge->parentWidget(), static_cast<QWidget*>(Form().StatusBar1));
        QVERIFY(gauge->objectName() == QStringLiteral("ProgressGauge"));
        QCOMPARE(Form().StatusBar1->findChild<QProgressBar*>(), gauge);
        QCOMPARE(gauge->geometry(),
                 QRect(2, 2, Form().StatusPanel0->width() - 2, Form().StatusBar1->height() - 3));
        QCOMPARE(gauge->orientation(), Qt::Horizontal);
        QCOMPARE(gauge->minimum(), 0);
        QCOMPARE(gauge->maximum(), 3);
        QCOMPARE(gauge->value(), 0);
        QCOMPARE(gauge->text(), QStringLiteral("0%"));
        QVERIFY(gauge->isVisible());
        // Two lines of three: 66 %, not 67.
        gauge->setValue(2);
        QCOMPARE(gauge->text(), QStringLiteral("66%"));
        WaitForIdle();
        ExpectIdle();
    }

    void twoRunsOneAfterTheOther()
    {
        Ready(SampleLines(0, 240));
        Form().Start1->trigger();
        QCOMPARE(Form().ProgressGauge()->maximum(), 240);
        WaitForIdle();
        const QStringList first = OutputLines();
        QVERIFY(first.size() > 5);

        // Fewer lines the second time: a new gauge and a cleared pane.
        TTextPane* input = Form().InputMemo;
        input->ReplaceRange({100, 0}, {input->LineCount() - 1, input->Text().LineLength(input->LineCount() - 1)},
                            QString());
        QCOMPARE(Form().InputLineCount(), 100);
        Form().Start1->trigger();
        QCOMPARE(Form().ProgressGauge()->maximum(), 100);
        QCOMPARE(Form().OutputMemo->PlainText(), QString());
        WaitForIdle();
        ExpectIdle();
        QVERIFY(FDialogs->Boxes.empty());
        // The same day again: a file of its own beside the first.
        QCOMPARE(FilesUnder(OutDir()).size(), std::size_t(2));
        QVERIFY(OutputLines() != first);
        QVERIFY(OutputLines().first().startsWith(QStringLiteral("New file : ")));
    }

    void startDuringARunDoesNothing()
    {
        Ready(SampleLines(0, 50));
        Form().Start1->trigger();
        const TFileProcessingThread* thread = Form().RunControl().RunThread();
        QProgressBar* gauge = Form().ProgressGauge();
        Form().Start1Click();
        QCOMPARE(Form().RunControl().RunThread(), thread);
        QCOMPARE(Form().ProgressGauge(), gauge);
        QVERIFY(FDialogs->Boxes.empty());
        ExpectRunning();
        WaitForIdle();
    }

    // While a file comes in the status says so, and Start, Save and a second Open wait; a Start
    // asked meanwhile converts the whole file once it is in, never a part of it.
    void startDuringALoadWaitsForTheWholeFile()
    {
        OpenWindows();
        UseStationSettings(0);
        const QStringList lines = SampleLines(0, 3000);
        const QString file = MakeFile(QStringLiteral("input.txt"), lines);
        const QString other = MakeFile(QStringLiteral("other.txt"), SampleLines(0, 10));
        struct {
            int Calls = 0;
            bool Loading = false, ReadOnly = false, Running = true;
            QString Status, RunEnd;
            QStringList Enabled;
        } seen;
        const QMetaObject::Connection hook = connect(&Form(), &TIntermagnetMainForm::LoadProgress, this, [&](int) {
            if (seen.Calls++ > 0)
                return;
            seen.Loading = Form().Loading();
            seen.Status = Form().StatusPanel1->text();
            seen.RunEnd = Form().RunEndText();
            seen.ReadOnly = Form().InputMemo->IsReadOnly();
            for (QAction* action : {Form().Open1, Form().Open2, Form().Save1, Form().Saveas1, Form().Start1,
                                    Form().Recentfiles1->menuAction(), Form().Options1, Form().Exit1})
                if (action->isEnabled())
                    seen.Enabled << action->objectName();
            Form().Start1->trigger(); // disabled: nothing
            Form().Start1Click();     // waits for the file
            Form().LoadInputFile(other); // waits too: nothing
            seen.Running = Form().RunControl().Running();
        });
        Form().LoadInputFile(file);
        disconnect(hook);
        QVERIFY(seen.Calls >= 2);
        QVERIFY(seen.Loading);
        QCOMPARE(seen.Status, QStringLiteral("loading"));
        QCOMPARE(seen.RunEnd, QStringLiteral("Loading ") + file);
        QVERIFY(seen.ReadOnly);
        QCOMPARE(seen.Enabled, (QStringList{"Options1", "Exit1"}));
        QVERIFY(!seen.Running);
        QVERIFY(FDialogs->Boxes.empty());

        // The run began as soon as the file was whole, over all of it.
        QVERIFY(!Form().Loading());
        QCOMPARE(Form().InputFileName(), file);
        QVERIFY(!Form().InputMemo->IsReadOnly());
        ExpectRunning();
        QCOMPARE(Form().ProgressGauge()->maximum(), 3000);
        WaitForIdle();
        QVERIFY(FDialogs->Boxes.empty());
        QVERIFY2(Form().RunEndText().startsWith(QStringLiteral("Finished: 3000 lines converted, 1 file written")),
                 qPrintable(Form().RunEndText()));
        // The same as a Start after the load writes.
        const std::map<QString, QByteArray> waited = FilesUnder(OutDir());
        Form().SetRunBaseDir(Path(QStringLiteral("again")) + QLatin1Char('/'));
        Form().Start1->trigger();
        WaitForIdle();
        QCOMPARE(waited.size(), std::size_t(1));
        QCOMPARE(waited, FilesUnder(Path(QStringLiteral("again"))));
    }

    void closingDuringALoadClosesOnceTheFileIsIn()
    {
        OpenWindows();
        const QString file = MakeFile(QStringLiteral("input.txt"), SampleLines(0, 3000));
        int calls = 0;
        bool closedAtOnce = true;
        const QMetaObject::Connection hook = connect(&Form(), &TIntermagnetMainForm::LoadProgress, this, [&](int) {
            if (calls++ == 0)
                closedAtOnce = Form().close();
        });
        Form().LoadInputFile(file);
        disconnect(hook);
        QVERIFY(!closedAtOnce);
        QCOMPARE(Form().DocState(), dsUnchanged);
        QCOMPARE(Form().InputLineCount(), 3000);
        QTRY_VERIFY(!Form().isVisible());
        QVERIFY(FDialogs->Boxes.empty());
    }

    // The status names the file a run wrote (the last of several, all of them in its tooltip),
    // and "Show output folder" hands that file's folder to the desktop's file manager.
    void theStatusNamesTheFilesWrittenAndTheirFolderOpens()
    {
        Ready(SampleLines(86400 - 200, 400));
        QVERIFY(!Form().ShowOutputFolder1->isEnabled());
        QCOMPARE(Form().File1->actions().indexOf(Form().ShowOutputFolder1), 5);
        Form().Start1->trigger();
        WaitForIdle();
        const QString folder = OutDir() + QStringLiteral("INTERMAGNET/2005/01");
        const QStringList files = {folder + QStringLiteral("/Jan0105.TST"), folder + QStringLiteral("/Jan0205.TST")};
        QCOMPARE(Form().RunControl().LastRunFiles(), files);
        QVERIFY(Form().RunEndText().contains(QStringLiteral("2 files written (the last Jan0205.TST)")));
        QCOMPARE(Form().RunEndPanel->toolTip(),
                 Form().RunEndText() + QStringLiteral("\n\nFiles written:\n") + files.join(QLatin1Char('\n')));
        QVERIFY(Form().ShowOutputFolder1->isEnabled());
        Form().ShowOutputFolder1->trigger();
        QCOMPARE(FDialogs->OpenedFolders, QStringList{folder});
        QVERIFY(FDialogs->Boxes.empty());

        // A second run of the same days: the names it took.
        Form().Start1->trigger();
        WaitForIdle();
        QVERIFY2(Form().RunEndText().contains(QStringLiteral("2 files written (the last Jan0205_0.TST)")),
                 qPrintable(Form().RunEndText()));
        QCOMPARE(Form().RunControl().LastRunFiles().last(), folder + QStringLiteral("/Jan0205_0.TST"));

        // A folder that is gone, or a desktop without a file manager: a box says so.
        FDialogs->OpenFolderResult = false;
        Form().ShowOutputFolder1->trigger();
        QCOMPARE(FDialogs->Texts(), QStringList{QStringLiteral("Could not open the folder ") + folder});
        FDialogs->Clear();
        FDialogs->OpenFolderResult = true;
        QVERIFY(QDir(OutDir()).removeRecursively());
        Form().ShowOutputFolder1->trigger();
        QCOMPARE(FDialogs->OpenedFolders, QStringList{});
        QCOMPARE(FDialogs->Texts(), QStringList{QStringLiteral("Could not open the folder ") + folder});
    }

    // A run that writes no file names none and leaves the folder item as it was.
    void aRunWithoutFilesNamesNone()
    {
        // One line, shorter than the filter: no value, no file.
        Ready(SampleLines(0, 1));
        Form().Start1->trigger();
        WaitForIdle();
        QCOMPARE(Form().RunEndText(), QStringLiteral("Finished: 1 line converted, 0 files written, 0 grid times missing, "
                                                     "0 components written as missing"));
        QCOMPARE(Form().RunControl().LastRunFiles(), QStringList{});
        QVERIFY(!Form().ShowOutputFolder1->isEnabled());
    }

    void aFailureInsideARunIsShownOnce()
    {
        Ready(SampleLines(0, 200));
        // The output folder's path runs through a regular file.
        WriteBytes(Path(QStringLiteral("plain")), "not a folder");
        const QString baseDir = Path(QStringLiteral("plain")) + QLatin1Char('/');
        Form().SetRunBaseDir(baseDir);
        Form().Start1->trigger();
        WaitForIdle();
        ExpectIdle();
        const QString message = QStringLiteral("Could not create directory ") + baseDir;
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
        QCOMPARE(FDialogs->Boxes[0].Kind, QStringLiteral("Error"));
        QCOMPARE(FDialogs->Boxes[0].Buttons, TMessageButtons::Ok);
        QCOMPARE(FDialogs->Boxes[0].Text, message);
        QCOMPARE(OutputLines().last(), message);
        QCOMPARE(Form().OutputMemo->PlainText().count(message), 1);
        QCOMPARE(Form().RunEndText(), QStringLiteral("Failed: ") + message);
        // Nothing more comes from the event queue.
        QCoreApplication::processEvents();
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
    }

    void commandLineRunWithCoefficients()
    {
        UseStationSettings(0);
        SaveSettingsToFile(Path(QStringLiteral("imfencoder.ini")).toStdString());
        ResetSettings();
        const QString input = MakeFile(QStringLiteral("input.txt"), SampleLines(0, 300));
        OpenWindows({input, Path(QStringLiteral("second-argument.txt"))}, false);
        // What the window is like as the run begins.
        bool started = false, exposed = false, running = false;
        int gaugeMaximum = -1;
        QString fileName;
        connect(&Form(), &TIntermagnetMainForm::RunStarted, this, [&] {
            started = true;
            exposed = Form().windowHandle() && Form().windowHandle()->isExposed();
            running = Form().RunControl().Running() && !Form().Start1->isEnabled() && Form().Stop1->isEnabled() &&
                      !Form().File1->isEnabled() && !Form().Options1->isEnabled();
            gaugeMaximum = Form().ProgressGauge() ? Form().ProgressGauge()->maximum() : -1;
            fileName = Form().InputFileName();
        });
        Form().show(); // the restore runs here; the command-line run once the window is on the screen
        QVERIFY(!started);
        QTRY_VERIFY(started);
        QVERIFY(exposed);
        QVERIFY(running);
        QCOMPARE(gaugeMaximum, 300);
        QCOMPARE(fileName, input);
        QCOMPARE(Form().DocState(), dsUnchanged);
        QCOMPARE(Form().RecentFiles().Items().front(), input.toStdString());
        WaitForIdle();
        ExpectIdle();
        QVERIFY(FDialogs->Boxes.empty());
        QCOMPARE(FilesUnder(OutDir()).size(), std::size_t(1));
        QVERIFY(Form().isVisible()); // the program stays open
    }

    void commandLineRunWithoutCoefficients()
    {
        const QString input = MakeFile(QStringLiteral("input.txt"), SampleLines(0, 30));
        // The file is in the pane, and the window on the screen, when the message comes.
        bool exposedAtBox = false;
        int linesAtBox = -1;
        FDialogs->OnBox = [&](const TShownBox&) {
            exposedAtBox = Form().windowHandle() && Form().windowHandle()->isExposed() && Form().isVisible();
            linesAtBox = Form().InputLineCount();
        };
        OpenWindows({input});
        QTRY_COMPARE(FDialogs->Texts(), QStringList{NoFilter});
        QCOMPARE(FDialogs->Boxes[0].Kind, QStringLiteral("Error"));
        QVERIFY(exposedAtBox);
        QCOMPARE(linesAtBox, 30);
        QCOMPARE(Form().InputFileName(), input);
        QCOMPARE(Form().DocState(), dsUnchanged);
        QCOMPARE(Form().InputLineCount(), 30);
        ExpectIdle();
    }

    // An IAGA-2002 one-second file loads as its text and converts as the line format does:
    // the same day file as imfconvert's, byte for byte.
    void anIaga2002FileRunsAsItsText()
    {
        OpenWindows();
        SetHeaderTexts("TST", "XYZF", "EDI", "0339", "3567", "000000");
        SetFilterCoefficients({"0.1", "0.2", "0.4", "0.2", "0.1"});
        const QString input = Path(QStringLiteral("tst20240315vsec.sec"));
        WriteBytes(input, ReadBytes(QStringLiteral(IMF_TEST_DATA_DIR "/iaga2002input/tst20240315vsec.sec")));
        Form().LoadInputFile(input);
        QCOMPARE(Form().DocState(), dsUnchanged);
        QCOMPARE(Form().InputLineCount(), 15 + 300);
        Form().Start1->trigger();
        WaitForIdle();
        QVERIFY2(FDialogs->Boxes.empty(), qPrintable(FDialogs->Boxes.empty() ? QString() : FDialogs->Boxes[0].Text));
        QCOMPARE(ReadBytes(OutDir() + QStringLiteral("INTERMAGNET/2024/03/Mar1524.TST")),
                 ReadBytes(QStringLiteral(IMF_TEST_DATA_DIR "/iaga2002input/Mar1524.TST")));
        QCOMPARE(Form().RunEndText(),
                 QStringLiteral("Finished: 315 lines converted, 1 file written (Mar1524.TST), 56 grid times missing, "
                                "2 components written as missing"));
    }

    void startChecksAnIaga2002FilesStation_data()
    {
        QTest::addColumn<QString>("idc");
        QTest::addColumn<QString>("comp");
        QTest::addColumn<QString>("box"); // Kind: text, or empty for none
        QTest::addColumn<bool>("runs");
        const QString name = QStringLiteral("@DIR@/tst20240315vsec.sec");
        QTest::newRow("the settings' station") << "TST" << "XYZF" << QString() << true;
        // Lower-case letters are no element letters: imfcheck refuses them, so Start does too.
        QTest::newRow("the elements in lower case") << "TST" << "xyzf"
                                                    << "Error: Component order \"xyzf\" is not four element letters "
                                                       "(H, D, Z, F, X, Y, E, I, V, G)"
                                                    << false;
        QTest::newRow("another station") << "BOU" << "XYZF"
                                         << "Error: " + name +
                                                " holds IAGA-2002 data of station TST, not of the observatory of the "
                                                "settings, BOU (IDC): refused, so that no station's data goes out "
                                                "under another's code"
                                         << false;
        QTest::newRow("other elements") << "TST" << "HDZF"
                                        << "Information: " + name +
                                               " reports the elements XYZF, the settings' components (COMP) are "
                                               "HDZF: the values are written in the file's order under HDZF"
                                        << true;
    }
    void startChecksAnIaga2002FilesStation()
    {
        QFETCH(QString, idc);
        QFETCH(QString, comp);
        QFETCH(QString, box);
        QFETCH(bool, runs);
        OpenWindows();
        SetHeaderTexts(idc.toStdString(), comp.toStdString(), "EDI", "0339", "3567", "000000");
        SetFilterCoefficients({"1"});
        const QString input = Path(QStringLiteral("tst20240315vsec.sec"));
        WriteBytes(input, ReadBytes(QStringLiteral(IMF_TEST_DATA_DIR "/iaga2002input/tst20240315vsec.sec")));
        Form().LoadInputFile(input);
        Form().Start1->trigger();
        if (runs)
            WaitForIdle();
        ExpectIdle();
        QStringList shown;
        for (const TShownBox& b : FDialogs->Boxes)
            shown << b.Kind + QStringLiteral(": ") + b.Text;
        QCOMPARE(shown, box.isEmpty() ? QStringList() : QStringList{QString(box).replace(QStringLiteral("@DIR@"), FDir->path())});
        QCOMPARE(QFileInfo::exists(OutDir() + QStringLiteral("INTERMAGNET/2024/03")), runs);
    }

    void commandLineRunNeedsAnExistingFile_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("folder") << "folder";
        QTest::newRow("nothing there") << "missing.txt";
    }
    void commandLineRunNeedsAnExistingFile()
    {
        QFETCH(QString, argument);
        UseStationSettings(0);
        SaveSettingsToFile(Path(QStringLiteral("imfencoder.ini")).toStdString());
        ResetSettings();
        QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("folder")));
        OpenWindows({Path(argument)});
        QCoreApplication::processEvents(); // the command-line step queued as the window appeared
        QVERIFY(FDialogs->Boxes.empty());
        QCOMPARE(Form().DocState(), dsNoFile);
        QCOMPARE(Form().StatusPanel1->text(), QStringLiteral("no file"));
        QCOMPARE(Form().InputFileName(), QString());
        ExpectIdle();
        QVERIFY(Form().RecentFiles().Items().empty());
    }
};

IMF_QT_TEST_MAIN(RunControlTest)
#include "runcontrol_test.moc"
