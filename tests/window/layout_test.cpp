// SPDX-License-Identifier: BSD-3-Clause
// The main window's layout on screens of the sizes operators use: the first
// start (no placement stored) shows an IMFV1.22 line whole in the output pane,
// readable panes and the plot; maximized, the panes share the space gained;
// a window stored maximized comes back with the pane sizes it had.
//
// The offscreen platform gets three screens side by side (unless another
// platform was chosen): 1366x768, 800x600 and 1920x1080.
#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryFile>
#include <QTest>
#include <QWindow>

#include "scripteddialogs.h"
#include "settings/profilefile.h"
#include "window/application.h"
#include "window/intermagnetmainform.h"
#include "window/plotview.h"
#include "window/sharesplitter.h"
#include "window/startup.h"
#include "window/textpane.h"
#include "windowfixture.h"
#include "windowtesthelpers.h"

namespace {

// An IMFV1.22 header line: the widest line of a day file.
const QString ImfLine = QStringLiteral("TST MAR1524  75 00 XYZF R EDI 03393567 000000 RRRRRRRRRRRRRRRR");

const char* const Screens = R"({"screens": [
    {"name": "1366x768", "x": 0, "y": 0, "width": 1366, "height": 768},
    {"name": "800x600", "x": 1366, "y": 0, "width": 800, "height": 600},
    {"name": "1920x1080", "x": 2166, "y": 0, "width": 1920, "height": 1080}]})";

QScreen* ScreenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

} // namespace

class LayoutTest : public QObject, protected TWindowFixture {
    Q_OBJECT

private:
    // The windows shown on screen, with the settings file as it is.
    bool ShowOn(QScreen* screen)
    {
        CreateWindows();
        Form().setScreen(screen);
        Form().move(screen->availableGeometry().topLeft() + QPoint(10, 10));
        return ShowMainWindow();
    }
    bool Within(const QRect& rect, const QScreen* screen) const
    {
        return screen->availableGeometry().contains(rect);
    }

private slots:
    void init() { QVERIFY(SetUpFixture()); }
    void cleanup() { TearDownFixture(); }

    void firstStartShowsAWholeOutputLineReadablePanesAndThePlot_data()
    {
        QTest::addColumn<QString>("screenName");
        QTest::addColumn<bool>("roomy"); // room for the whole line beside a readable plot
        QTest::newRow("1366x768") << QStringLiteral("1366x768") << true;
        QTest::newRow("1920x1080") << QStringLiteral("1920x1080") << true;
        QTest::newRow("800x600") << QStringLiteral("800x600") << false;
    }
    void firstStartShowsAWholeOutputLineReadablePanesAndThePlot()
    {
        QFETCH(QString, screenName);
        QFETCH(bool, roomy);
        QScreen* screen = ScreenNamed(screenName);
        if (!screen)
            QSKIP("This platform has no such screen");
        QVERIFY(!QFile::exists(Path(QStringLiteral("imfencoder.ini"))));
        QVERIFY(ShowOn(screen));
        TIntermagnetMainForm& form = Form();
        QTRY_VERIFY2(Within(form.frameGeometry(), screen), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                         .arg(form.frameGeometry().x())
                                                                         .arg(form.frameGeometry().y())
                                                                         .arg(form.frameGeometry().width())
                                                                         .arg(form.frameGeometry().height())));
        form.OutputMemo->AppendLine(ImfLine);
        QVERIFY(form.PlotView->width() >= form.PlotView->minimumWidth());
        QVERIFY(form.InputMemo->VisibleLines() >= 5);
        QVERIFY(form.OutputMemo->VisibleLines() >= 5);
        if (roomy) {
            // The line whole, without scrolling; a dozen lines in each pane; a plot of some width.
            QVERIFY2(form.OutputMemo->VisibleCells() >= ImfLine.size(),
                     qPrintable(QString::number(form.OutputMemo->VisibleCells())));
            QCOMPARE(form.OutputMemo->horizontalScrollBar()->maximum(), 0);
            QVERIFY(form.InputMemo->VisibleLines() >= 10);
            QVERIFY(form.OutputMemo->VisibleLines() >= 10);
            QVERIFY(form.PlotView->width() >= 400);
        } else {
            // The output pane gets what the plot's least width leaves.
            QCOMPARE(form.PlotView->width(), form.PlotView->minimumWidth());
        }
    }

    // Maximized, the window's gain goes to the input pane and the output pane too.
    void maximizedThePanesShareTheSpaceGained()
    {
        QScreen* screen = ScreenNamed(QStringLiteral("1920x1080"));
        if (!screen)
            QSKIP("This platform has no such screen");
        QVERIFY(ShowOn(screen));
        TIntermagnetMainForm& form = Form();
        const int inputLines = form.InputMemo->VisibleLines();
        const int outputCells = form.OutputMemo->VisibleCells();
        const int plotWidth = form.PlotView->width();
        const int windowHeight = form.height();
        form.showMaximized();
        QTRY_VERIFY(form.height() > windowHeight + 100);
        const int gained = form.height() - windowHeight;
        QTRY_VERIFY(form.InputMemo->VisibleLines() * form.InputMemo->LineHeight() >=
                    inputLines * form.InputMemo->LineHeight() + gained / 4);
        QVERIFY(form.OutputMemo->VisibleCells() > outputCells);
        QVERIFY(form.PlotView->width() > plotWidth);
    }

    // Shrunk and then maximized, the window's gain goes a third to the output pane and two
    // thirds to the plot, whatever the shrinking took from them.
    void shrunkThenMaximizedThePlotGainsTwiceWhatTheOutputPaneGains()
    {
        QScreen* screen = ScreenNamed(QStringLiteral("1366x768"));
        if (!screen)
            QSKIP("This platform has no such screen");
        QVERIFY(ShowOn(screen));
        TIntermagnetMainForm& form = Form();
        QTRY_VERIFY(form.PlotView->width() >= 400);
        form.resize(form.minimumSizeHint());
        QTRY_COMPARE(form.size(), form.minimumSizeHint().expandedTo(form.minimumSize()));
        const int output = form.Splitter2->sizes().value(0), plot = form.Splitter2->sizes().value(1);
        form.showMaximized();
        QTRY_VERIFY(form.width() > screen->availableGeometry().width() - 50);
        QTRY_VERIFY(form.Splitter2->sizes().value(1) > plot);
        const int outputGain = form.Splitter2->sizes().value(0) - output;
        const int plotGain = form.Splitter2->sizes().value(1) - plot;
        QVERIFY2(plotGain >= 2 * outputGain - 8 && plotGain <= 2 * outputGain + 8,
                 qPrintable(QStringLiteral("output %1 + %2, plot %3 + %4").arg(output).arg(outputGain).arg(plot).arg(plotGain)));
    }

    // A change of size goes to the panes by their shares, none below its least size.
    void aChangeOfSizeIsSharedByStretch_data()
    {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<int>>("after");
        const QList<int> oneToTwo{1, 2};
        QTest::newRow("growing") << QList<int>{400, 160} << 860 << QList<int>{500, 360};
        QTest::newRow("shrinking") << QList<int>{500, 360} << 560 << QList<int>{400, 160};
        QTest::newRow("a pane at its least") << QList<int>{420, 600} << 720 << QList<int>{400, 320};
        QTest::newRow("no room") << QList<int>{400, 160} << 500 << QList<int>{400, 160};
    }
    void aChangeOfSizeIsSharedByStretch()
    {
        QFETCH(QList<int>, before);
        QFETCH(int, total);
        QFETCH(QList<int>, after);
        QCOMPARE(SharedSizes(before, total, {1, 2}, {400, 160}), after);
    }

    // A window stored maximized comes back with the pane sizes it was closed with, however
    // often it is opened and closed.
    void aMaximizedWindowKeepsItsPaneSizesAcrossRestarts()
    {
        QScreen* screen = ScreenNamed(QStringLiteral("1366x768"));
        if (!screen)
            QSKIP("This platform has no such screen");
        const QRect area = screen->availableGeometry();
        const QString normPos = QStringLiteral("%1,%2,%3,%4").arg(area.x() + 50).arg(area.y() + 40).arg(area.x() + 750).arg(area.y() + 540);
        QVERIFY(WriteBytes(Path(QStringLiteral("imfencoder.ini")),
                           ("[TIntermagnetMainForm]\r\nShowCmd=3\r\nNormPos=" + normPos +
                            "\r\nPanel1_Height=300\r\nPlotView_Width=700\r\n")
                               .toLatin1()));
        for (int session = 0; session < 3; ++session) {
            QVERIFY(ShowOn(screen));
            QTRY_VERIFY(Form().isMaximized() && Form().width() > 1000);
            QTRY_COMPARE(Form().Panel1->height(), 300);
            QTRY_COMPARE(Form().PlotView->width(), 700);
            QVERIFY(Form().close());
            FWindows.reset();
            const TProfileFile ini(Path(QStringLiteral("imfencoder.ini")).toStdString());
            QCOMPARE(ini.ReadString("TIntermagnetMainForm", "ShowCmd", ""), std::string("3"));
            QCOMPARE(ini.ReadString("TIntermagnetMainForm", "Panel1_Height", ""), std::string("300"));
            QCOMPARE(ini.ReadString("TIntermagnetMainForm", "PlotView_Width", ""), std::string("700"));
        }
    }
};

int main(int argc, char** argv)
{
    QTemporaryFile config;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        if (!config.open() || config.write(Screens) < 0 || !config.flush())
            return 2;
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    }
    TImfApplication application(argc, argv);
    FixProcessFormats();
    QApplication::setQuitOnLastWindowClosed(false);
    LayoutTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "layout_test.moc"
