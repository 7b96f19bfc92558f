// SPDX-License-Identifier: BSD-3-Clause
// The run control on its own, over an input document, an output pane, a plot,
// a status bar and the run's actions, with no main window: it converts the
// document into the tree, refuses before any thread starts, pauses, stops, and
// stops a run still going when it goes itself.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cmath>
#include <memory>

#include "engine/fileprocessingthread.h"
#include "qttestmain.h"
#include "scripteddialogs.h"
#include "settings/stationsettings.h"
#include "window/gauge.h"
#include "window/inputdocument.h"
#include "window/plotview.h"
#include "window/runcontrol.h"
#include "window/textpane.h"
#include "windowtesthelpers.h"

namespace {

constexpr int RunTimeout = 30000; // ms; a run of a few hundred lines takes a fraction of that
const QString InputName = QStringLiteral(IMF_TEST_DATA_DIR "/iaga2002input/tst20240315vsec.sec");
const QString ExpectedDay = QStringLiteral(IMF_TEST_DATA_DIR "/iaga2002input/Mar1524.TST");

// What the run control works on, as the main window would hand it over.
struct TRunWidgets {
    TScriptedDialogs Dialogs;
    TTextPane Input;
    QLabel Caption;
    TInputDocument Document{Input, Caption, [](int) {}};
    TTextPane Output;
    TPlotView Plot;
    QStatusBar StatusBar;
    QLabel GaugePanel{&StatusBar};
    QLabel RunEndPanel{&StatusBar};
    TStatusGauge Gauge{StatusBar, GaugePanel};
    QMenu FileMenu;
    QAction Start{QStringLiteral("&Start")};
    QAction Pause{QStringLiteral("&Pause")};
    QAction Stop{QStringLiteral("S&top")};
    QAction Options{QStringLiteral("&Options")};
    QAction ShowOutputFolder{QStringLiteral("Show output folder")};
    std::unique_ptr<TRunControl> Control; // last: it goes first, while the widgets stand

    TRunWidgets()
    {
        TRunControl::TWidgets widgets;
        widgets.Start = &Start;
        widgets.Pause = &Pause;
        widgets.Stop = &Stop;
        widgets.FileMenu = &FileMenu;
        widgets.Options = &Options;
        widgets.ShowOutputFolder = &ShowOutputFolder;
        widgets.Output = &Output;
        widgets.Plot = &Plot;
        widgets.RunEndPanel = &RunEndPanel;
        Pause.setEnabled(false);
        Stop.setEnabled(false);
        ShowOutputFolder.setEnabled(false);
        Control = std::make_unique<TRunControl>(Document, Gauge, widgets);
    }

    // The IAGA-2002 test day in the input pane, as if loaded from its file.
    void LoadTestDay(const QString& replacedLine = QString(), int lineIndex = -1)
    {
        QString text = QString::fromLatin1(ReadBytes(InputName));
        if (lineIndex >= 0) {
            QStringList lines = text.split(QLatin1Char('\n'));
            lines[lineIndex] = replacedLine;
            text = lines.join(QLatin1Char('\n'));
        }
        Input.SetPlainText(text);
        Document.SetFileName(InputName);
        Document.SetState(dsUnchanged);
    }
};

// The station of the test day, with a five-tap filter.
void UseTestStation(const std::string& idc = "TST")
{
    SetHeaderTexts(idc, "XYZF", "EDI", "0339", "3567", "000000");
    SetFilterCoefficients({"0.1", "0.2", "0.4", "0.2", "0.1"});
}

} // namespace

class TRunControlPartTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TRunWidgets> FWidgets;

    TRunWidgets& W() { return *FWidgets; }
    QString BaseDir() const { return FDir->path() + QLatin1Char('/'); }
    QString DayFile() const { return BaseDir() + QStringLiteral("INTERMAGNET/2024/03/Mar1524.TST"); }
    QString PartFile() const { return BaseDir() + QStringLiteral("INTERMAGNET/2024/03/Mar1524_0.TST"); }

    void ExpectIdle()
    {
        QVERIFY(!W().Control->Running());
        QVERIFY(W().Start.isEnabled());
        QVERIFY(!W().Pause.isEnabled());
        QVERIFY(!W().Stop.isEnabled());
        QVERIFY(W().FileMenu.isEnabled());
        QVERIFY(W().Options.isEnabled());
        QCOMPARE(W().Pause.text(), QStringLiteral("&Pause"));
        QVERIFY(W().Gauge.Bar() == nullptr);
    }
    void WaitForRelease()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!W().Control->Running(), RunTimeout);
        QTRY_COMPARE(W().Control->PendingReleases(), std::size_t(0));
        QVERIFY(W().Control->RunThread() == nullptr);
    }
    // Starts the test day with line 100 undecodable, pauses the run at that prompt
    // (answered OK) and waits until the worker rests.
    void StartPausedAtTheBadLine()
    {
        UseTestStation();
        W().LoadTestDay(QStringLiteral("not a sample"), 100);
        W().Dialogs.Answers.push_back(TDialogAnswer::Ok);
        W().Dialogs.OnBox = [this](const TShownBox&) { W().Control->PauseOrResume(); };
        W().Control->Start(BaseDir());
        QTRY_VERIFY_WITH_TIMEOUT(W().Control->RunThread() &&
                                     W().Control->RunThread()->WaitUntilPaused(std::chrono::milliseconds(0)),
                                 RunTimeout);
        QCOMPARE(W().Pause.text(), QStringLiteral("&Resume"));
        QCOMPARE(W().Dialogs.Boxes.size(), std::size_t(1));
    }

private slots:
    void init()
    {
        ResetSettings();
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        FWidgets = std::make_unique<TRunWidgets>();
    }
    void cleanup()
    {
        FWidgets.reset();
        FDir.reset();
        ResetSettings();
    }

    void convertsTheDocumentIntoTheTree()
    {
        UseTestStation();
        W().LoadTestDay();
        int started = 0;
        connect(W().Control.get(), &TRunControl::RunStarted, this, [&started] { ++started; });
        W().Control->Start(BaseDir());

        // The worker needs the main thread for every block of lines: the run cannot end before the loop turns.
        QCOMPARE(started, 1);
        QVERIFY(W().Control->Running());
        QVERIFY(!W().Start.isEnabled());
        QVERIFY(W().Pause.isEnabled());
        QVERIFY(W().Stop.isEnabled());
        QVERIFY(!W().FileMenu.isEnabled());
        QVERIFY(!W().Options.isEnabled());
        QVERIFY(W().Gauge.Bar() != nullptr);
        QCOMPARE(W().Gauge.Bar()->maximum(), 15 + 300);

        WaitForRelease();
        ExpectIdle();
        QVERIFY(W().Dialogs.Boxes.empty());
        QCOMPARE(ReadBytes(DayFile()), ReadBytes(ExpectedDay));
        QCOMPARE(W().RunEndPanel.text(),
                 QStringLiteral("Finished: 300 samples converted (15 header records read), 1 file written "
                                "(Mar1524.TST), 56 grid times missing, 2 components written as missing"));
        QCOMPARE(W().Control->LastRunFiles(), QStringList{DayFile()});
        QVERIFY(W().ShowOutputFolder.isEnabled());
        QCOMPARE(W().Output.Line(0), QStringLiteral("New file : ") + DayFile() + QStringLiteral(" created"));
        // The plot holds the run's values: X at the four minutes that have one in the file.
        const TPlotSeries& grid = W().Plot.Data().Grid();
        int withX = 0;
        for (std::size_t i = 0; i < grid.Size(); ++i)
            withX += std::isnan(grid.Value(0, i)) ? 0 : 1;
        QCOMPARE(withX, 4);
    }

    void refusesBeforeAnyThreadStarts_data()
    {
        QTest::addColumn<bool>("filter");
        QTest::addColumn<bool>("input");
        QTest::addColumn<QString>("idc");
        QTest::addColumn<QString>("box");
        QTest::newRow("no filter") << false << true << "TST"
                                   << "Error: Intermagnet digital filter not defined!\r\nUse Options/Load to define "
                                      "filter.";
        QTest::newRow("no input") << true << false << "TST" << "Information: You need to open text datafile first.";
        QTest::newRow("another station")
            << true << true << "BOU"
            << "Error: " + InputName +
                   " holds IAGA-2002 data of station TST, not of the observatory of the settings, BOU (IDC): refused, "
                   "so that no station's data goes out under another's code";
    }
    void refusesBeforeAnyThreadStarts()
    {
        QFETCH(bool, filter);
        QFETCH(bool, input);
        QFETCH(QString, idc);
        QFETCH(QString, box);
        UseTestStation(idc.toStdString());
        if (!filter)
            SetFilterCoefficients({});
        if (input)
            W().LoadTestDay();
        W().RunEndPanel.setText(QStringLiteral("an earlier run's end"));
        W().Control->Start(BaseDir());

        QCOMPARE(W().Dialogs.Boxes.size(), std::size_t(1));
        QCOMPARE(W().Dialogs.Boxes[0].Kind + QStringLiteral(": ") + W().Dialogs.Boxes[0].Text, box);
        QVERIFY(W().Control->RunThread() == nullptr);
        ExpectIdle();
        QCOMPARE(W().RunEndPanel.text(), QString());
        QVERIFY(!QFileInfo::exists(BaseDir() + QStringLiteral("INTERMAGNET")));
    }

    void pausedThenStoppedKeepsTheCompleteHoursBesideTheDay()
    {
        StartPausedAtTheBadLine();
        W().Control->Stop();
        // Stop returns once the worker has ended; its release follows from the event queue.
        ExpectIdle();
        QCOMPARE(W().RunEndPanel.text(),
                 QStringLiteral("Stopped at line 101, the day it was at kept beside its name as Mar1524_0.TST"));
        QCOMPARE(W().Control->PendingReleases(), std::size_t(1));
        WaitForRelease();
        QVERIFY(!QFileInfo::exists(DayFile()));
        QVERIFY(QFileInfo(PartFile()).isFile());
        QCOMPARE(W().Control->LastRunFiles(), QStringList{PartFile()});
    }

    void goingDuringARunStopsItAndJoinsTheWorker()
    {
        StartPausedAtTheBadLine();
        W().Control.reset();
        // The worker has ended: the day it began is in the tree beside its name, and no box followed the first.
        QVERIFY(!QFileInfo::exists(DayFile()));
        QVERIFY(QFileInfo(PartFile()).isFile());
        QCOMPARE(W().Dialogs.Boxes.size(), std::size_t(1));
    }
};

IMF_QT_TEST_MAIN(TRunControlPartTest)
#include "runcontrolpart_test.moc"
