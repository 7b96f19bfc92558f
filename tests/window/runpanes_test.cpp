// SPDX-License-Identifier: BSD-3-Clause
// The window's side of a conversion run without a run and without a main
// window: the main-thread executor and the panes that a worker reads and writes.
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "engine/fileprocessingthread.h"
#include "qttestmain.h"
#include "scripteddialogs.h"
#include "window/gauge.h"
#include "window/inputdocument.h"
#include "window/qtmainthread.h"
#include "window/textpane.h"
#include "window/linetext.h"
#include "window/prompttext.h"
#include "window/windowrunpanes.h"

namespace {

// A worker thread that runs body once and says when it is done; joined on destruction.
class TTestWorker {
public:
    explicit TTestWorker(std::function<void()> body)
        : FThread([this, body = std::move(body)] {
            body();
            Done = true;
        })
    {
    }
    ~TTestWorker() { FThread.join(); }
    std::atomic<bool> Done{false};

private:
    std::thread FThread;
};

// What a run's panes stand on: the input document and its pane, the output pane,
// the status bar's gauge, the main-thread executor and the dialog seam.
struct TPaneWidgets {
    TScriptedDialogs Dialogs;
    TTextPane Input;
    QLabel Caption;
    TInputDocument Document{Input, Caption, [](int) {}};
    TTextPane Output;
    QStatusBar StatusBar;
    QLabel GaugePanel{&StatusBar};
    TStatusGauge Gauge{StatusBar, GaugePanel};
    QObject Context;
    TQtMainThread Executor{Context};
};

} // namespace

class RunPanesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TPaneWidgets> FWidgets;

    TPaneWidgets& W() { return *FWidgets; }
    void SetInput(const QString& text) { W().Input.SetPlainText(text); }
    void ReplaceLine(int lineIndex, const QString& text)
    {
        W().Input.ReplaceRange({lineIndex, 0}, {lineIndex, W().Input.Text().LineLength(lineIndex)}, text);
    }

private slots:
    void init()
    {
        FWidgets = std::make_unique<TPaneWidgets>();
    }
    void cleanup()
    {
        FWidgets.reset();
    }

    void executorRunsStepsOnTheMainThread()
    {
        QObject context;
        TQtMainThread executor(context);
        QThread* const main = QThread::currentThread();
        std::vector<bool> onMain;
        TTestWorker worker([&] {
            for (int i = 0; i < 3; ++i)
                executor.Run([&] { onMain.push_back(QThread::currentThread() == main); });
        });
        QTRY_VERIFY(worker.Done);
        QCOMPARE(onMain, (std::vector<bool>{true, true, true}));
        QCOMPARE(executor.StepsRun(), 3ul);
        QCOMPARE(executor.WaitingSteps(), 0);

        // On the main thread itself a step runs at once.
        bool ran = false;
        executor.Run([&] { ran = true; });
        QVERIFY(ran);
    }

    void executorHandsAFailureBackToTheWorker()
    {
        QObject context;
        TQtMainThread executor(context);
        std::string caught;
        TTestWorker worker([&] {
            try {
                executor.Run([] { throw std::runtime_error("step failed"); });
            } catch (const std::runtime_error& e) {
                caught = e.what();
            }
        });
        QTRY_VERIFY(worker.Done);
        QCOMPARE(caught, std::string("step failed"));
    }

    void executorThrowsWhenItsCallIsDroppedUnrun()
    {
        QObject context;
        TQtMainThread executor(context);
        bool stepRan = false;
        std::string caught;
        TTestWorker worker([&] {
            try {
                executor.Run([&] { stepRan = true; });
            } catch (const std::runtime_error& e) {
                caught = e.what();
            }
        });
        // The main thread drops the call instead of running it, as a main loop that has gone does.
        while (!worker.Done) {
            QCoreApplication::removePostedEvents(&context);
            std::this_thread::yield();
        }
        QVERIFY(!stepRan);
        QCOMPARE(caught, std::string("The window's main thread no longer runs the steps of the conversion run"));
    }

    void linesComeInBlocksAndAnEditIsSeen()
    {
        SetInput(QStringLiteral("l0\nl1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\n"));
        TWindowRunPanes panes(W().Document, W().Output, W().Gauge, W().Executor, 4);
        int count = -1;
        std::vector<std::string> read;
        std::atomic<int> phase{0}; // 1: the worker has read lines 0 to 5; 2: the pane was edited
        TTestWorker worker([&] {
            count = panes.InputLineCount();
            for (int i = 0; i < 6; ++i)
                read.emplace_back(panes.ReadInputLine(i));
            phase = 1;
            while (phase != 2)
                std::this_thread::yield();
            for (int i = 6; i < 12; ++i) // 10 and 11 lie past the pane's end
                read.emplace_back(panes.ReadInputLine(i));
        });
        QTRY_COMPARE(phase.load(), 1);
        QCOMPARE(panes.Fetches(), 2); // lines 0-3, then 4-7
        ReplaceLine(6, QStringLiteral("edited"));
        phase = 2;
        QTRY_VERIFY(worker.Done);
        QCOMPARE(count, 10);
        QCOMPARE(read, (std::vector<std::string>{"l0", "l1", "l2", "l3", "l4", "l5", "edited", "l7", "l8", "l9", "",
                                                 ""}));
        // The edit made the cached block stale: 6-9 fetched again, then one step for each line past the end.
        QCOMPARE(panes.Fetches(), 5);
    }

    void everyLineAStepWhenBlocksHoldOneLine()
    {
        SetInput(QStringLiteral("a\nb\nc"));
        TWindowRunPanes panes(W().Document, W().Output, W().Gauge, W().Executor, 1);
        std::vector<std::string> read;
        TTestWorker worker([&] {
            for (int i = 0; i < panes.InputLineCount(); ++i)
                read.emplace_back(panes.ReadInputLine(i));
        });
        QTRY_VERIFY(worker.Done);
        QCOMPARE(read, (std::vector<std::string>{"a", "b", "c"}));
        QCOMPARE(panes.Fetches(), 3);
    }

    void linesAreSingleByteText()
    {
        SetInput(QString::fromLatin1("caf\xe9 \xb5T\n"));
        TWindowRunPanes panes(W().Document, W().Output, W().Gauge, W().Executor);
        std::string line;
        TTestWorker worker([&] { line = panes.ReadInputLine(0); });
        QTRY_VERIFY(worker.Done);
        QCOMPARE(line, std::string("caf\xe9 \xb5T"));
    }

    void outputLineCountOfAnEmptyPaneAndAfterAppends()
    {
        TWindowRunPanes panes(W().Document, W().Output, W().Gauge, W().Executor);
        std::vector<int> counts;
        TTestWorker worker([&] {
            counts.push_back(panes.OutputLineCount());
            W().Executor.Run([&] { panes.AppendOutputLine("first"); });
            counts.push_back(panes.OutputLineCount());
            W().Executor.Run([&] { panes.AppendOutputLine(""); });
            counts.push_back(panes.OutputLineCount());
        });
        QTRY_VERIFY(worker.Done);
        // Only "more than one line" matters: an empty pane and a pane with one line both say no.
        QCOMPARE(counts.size(), std::size_t(3));
        QVERIFY(counts[0] <= 1);
        QCOMPARE(counts[1], 1);
        QCOMPARE(counts[2], 2);
        QCOMPARE(W().Output.PlainText(), QStringLiteral("first\n"));
    }

    void outputTextsOfTheCore()
    {
        QCOMPARE(CoreText("plain"), QStringLiteral("plain"));
        QCOMPARE(CoreText("/tmp/\xc3\xa9t\xc3\xa9/x"), QStringLiteral("/tmp/\u00e9t\u00e9/x"));
        QCOMPARE(CoreText("IDC \xe9"), QString::fromLatin1("IDC \xe9"));
    }

    void promptSelectsTheLineAndAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << int(TDialogAnswer::Ok) << true;
        QTest::newRow("Cancel") << int(TDialogAnswer::Cancel) << false;
        QTest::newRow("closed") << -1 << false;
    }
    void promptSelectsTheLineAndAnswers()
    {
        QFETCH(int, answer);
        QFETCH(bool, ok);
        SetInput(QStringLiteral("first\r\nsecond line\r\nthird\r\n"));
        TWindowRunPanes panes(W().Document, W().Output, W().Gauge, W().Executor);
        if (answer >= 0)
            W().Dialogs.Answers.push_back(TDialogAnswer(answer));
        QString selected;
        W().Dialogs.OnBox = [&](const TShownBox&) { selected = W().Input.SelectedText(); };
        QCOMPARE(panes.PromptLineError(1, 7, 11, std::string("Could not decode string:\r\n<caf\xe9>")), ok);
        QCOMPARE(selected, QStringLiteral("second line"));
        QCOMPARE(W().Dialogs.Boxes.size(), std::size_t(1));
        // An everyday question, asked clear of the line it selects.
        QCOMPARE(W().Dialogs.Boxes[0].Kind, QStringLiteral("Confirm"));
        QCOMPARE(W().Dialogs.Boxes[0].Buttons, TMessageButtons::OkCancel);
        QCOMPARE(W().Dialogs.Boxes[0].Text, QString::fromLatin1("Could not decode string:\r\n<caf\xe9>"));
        const QRect line = W().Input.LineRect(1);
        QVERIFY(!line.isEmpty());
        QCOMPARE(W().Dialogs.Boxes[0].KeepClear, QRect(W().Input.viewport()->mapToGlobal(line.topLeft()), line.size()));
        // Gone on with, the line stays selected no longer; a Cancel leaves it for mending.
        QCOMPARE(W().Input.SelectedText(), ok ? QString() : QStringLiteral("second line"));
        QCOMPARE(W().Input.Cursor(), (TTextPos{1, ok ? 0 : 11}));
    }

    // The window's wording of a question: the line number counts from 0, and a break says how
    // far the samples jump from the last sample before it (the lines between could not be read).
    void promptsSayHowTheyCountAndHowFarTheSamplesJump_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("timeError");
        QTest::addColumn<QString>("jump");
        const QString sample = QStringLiteral("2024 03 15 %1 17312.87 -411.93 46479.97");
        QTest::newRow("a line that cannot be decoded")
            << QStringList{sample.arg("00 00 00"), QStringLiteral("x"), sample.arg("00 00 02")}.join('\n') << 1
            << false << QString();
        QTest::newRow("a gap, a garbled line before it")
            << QStringList{sample.arg("00 00 00"), sample.arg("00 00 01"), QStringLiteral("x"), sample.arg("00 01 00")}
                   .join('\n')
            << 3 << true << QStringLiteral("After 00:00:01 the samples go on at 00:01:00: a gap of 58 seconds.");
        QTest::newRow("a step back")
            << QStringList{sample.arg("10 04 59"), sample.arg("09 55 00")}.join('\n') << 1 << true
            << QStringLiteral("After 10:04:59 the samples go back to 09:55:00, 599 seconds earlier.");
        QTest::newRow("a repeated time") << QStringList{sample.arg("10 00 00"), sample.arg("10 00 00")}.join('\n')
                                         << 1 << true
                                         << QStringLiteral("The line repeats the time 10:00:00 of the sample before it.");
        QTest::newRow("over a day")
            << QStringList{sample.arg("23 59 58"), QStringLiteral("2024 03 17 00 00 01 1 2 3")}.join('\n') << 1 << true
            << QStringLiteral("After 2024-03-15 23:59:58 the samples go on at 2024-03-17 00:00:01: a gap of 86402 "
                              "seconds.");
        QString iaga;
        {
            QFile file(QStringLiteral(IMF_SOURCE_DIR "/tests/data/iaga2002input/BOU20180901vmin.min"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\n"));
            iaga = (lines.mid(0, 19) + lines.mid(21, 1)).join('\n');
        }
        QTest::newRow("IAGA-2002 records") << iaga << 19 << true
                                           << QStringLiteral("After 23:00:00 the samples go on at 23:03:00: a gap of "
                                                             "179 seconds.");
    }
    void promptsSayHowTheyCountAndHowFarTheSamplesJump()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(bool, timeError);
        QFETCH(QString, jump);
        TLineText lines;
        lines.Assign(text.toStdString());
        std::string shown;
        lines.AppendLatin1(line, shown);
        const std::string message = timeError ? TFileProcessingThread::TimeErrorMessage(shown, line)
                                              : TFileProcessingThread::DecodeErrorMessage(shown, line);
        const QString heading = timeError ? QStringLiteral("Time error in string:") : QStringLiteral("Could not decode string:");
        QCOMPARE(PromptText(message, lines, line),
                 heading + QStringLiteral("\r\n<") + QString::fromStdString(shown) +
                     QStringLiteral(">\r\nError in line number ") + QString::number(line) +
                     QStringLiteral(" (counting from 0)\r\n") + (jump.isEmpty() ? QString() : jump + QStringLiteral("\r\n")) +
                     QStringLiteral("Press OK to continue and Cancel to abort"));
    }

    // A box asked clear of a line sits over its window where that leaves the line in view,
    // otherwise below the line, or above it where the screen has no room below.
    void aBoxIsPlacedClearOfTheLineItAsksAbout_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("keepClear");
        QTest::addColumn<QPoint>("placed");
        const QRect window(0, 0, 1000, 600), low(0, 500, 1000, 400);
        // A 300 x 100 box centred over window: its top left at (349, 249), or (349, 649) over low.
        QTest::newRow("nothing to keep clear") << window << QRect() << QPoint(349, 249);
        QTest::newRow("a line above the box") << window << QRect(100, 150, 600, 20) << QPoint(349, 249);
        QTest::newRow("a line under the box") << window << QRect(100, 290, 600, 20) << QPoint(349, 318);
        QTest::newRow("no room below the line") << low << QRect(100, 700, 600, 20) << QPoint(349, 592);
    }
    void aBoxIsPlacedClearOfTheLineItAsksAbout()
    {
        QFETCH(QRect, window);
        QFETCH(QRect, keepClear);
        QFETCH(QPoint, placed);
        QCOMPARE(PlaceClearOf(QSize(300, 100), keepClear, window, QRect(0, 0, 1366, 768)), placed);
    }
};

IMF_QT_TEST_MAIN(RunPanesTest)
#include "runpanes_test.moc"
