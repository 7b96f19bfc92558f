// SPDX-License-Identifier: BSD-3-Clause
// The plot side on its own, in a splitter with an output panel and an input
// pane and no main window: it takes its place, keeps a width, follows the
// input, and saves the plot through the dialog seam.
#include <QAction>
#include <QImage>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include "qttestmain.h"
#include "scripteddialogs.h"
#include "window/plotside.h"
#include "window/plotview.h"
#include "window/textpane.h"
#include "windowtesthelpers.h"

class TPlotSidePartTest : public QObject {
    Q_OBJECT
private slots:
    void placesSizesAndSavesThePlot()
    {
        TScriptedDialogs dialogs;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QSplitter outer(Qt::Vertical);
        auto* input = new TTextPane(&outer);
        auto* output = new QWidget(&outer);
        outer.addWidget(input);
        outer.addWidget(output);
        int movedByHand = 0;
        TPlotSide::TWindowLinks links;
        links.Loading = [] { return true; };
        links.SelectInputLine = [](int) {};
        links.SplitMoved = [&movedByHand] { ++movedByHand; };
        links.DefaultFolder = [&dir] { return dir.path(); };
        links.InputFileName = [] { return QStringLiteral("day.txt"); };
        TPlotSide side(outer, *output, *input, std::move(links));

        // Beside the output panel, in the outer splitter's second place.
        QCOMPARE(outer.widget(1), side.Splitter());
        QCOMPARE(side.Splitter()->widget(0), output);
        QCOMPARE(side.Splitter()->widget(1), side.View());
        outer.resize(900, 400);
        outer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&outer));
        side.SetWidth(500);
        QCOMPARE(side.Width(), 500);
        QCOMPARE(movedByHand, 0);

        // A text put into the pane is read into the plot.
        QVERIFY(!side.View()->Hint().isEmpty());
        input->SetPlainText(QStringLiteral("2024 03 15 00 00 00 100.0 -20.0 300.5\n"
                                           "2024 03 15 00 00 01 101.0 -21.0 301.5\n"));
        QTRY_COMPARE(side.View()->Data().Samples().Size(), std::size_t(2));
        QCOMPARE(side.View()->Hint(), QString());

        // Saved where the dialog says, the dialog starting in the default folder.
        const QString png = dir.filePath(QStringLiteral("plot.png"));
        dialogs.FileAnswers = {png};
        side.SaveAs();
        QCOMPARE(dialogs.FileDialogs.size(), std::size_t(1));
        QCOMPARE(dialogs.FileDialogs[0].Name, QStringLiteral("SavePlotDialog"));
        QCOMPARE(dialogs.FileDialogs[0].InitialDir, dir.path());
        QVERIFY(!QImage(png).isNull());
        QCOMPARE(dialogs.Boxes.size(), std::size_t(0));
    }
};

IMF_QT_TEST_MAIN(TPlotSidePartTest)
#include "plotsidepart_test.moc"
