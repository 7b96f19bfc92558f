// SPDX-License-Identifier: BSD-3-Clause
// The input document on its own, with a pane and a label and no main window:
// it reads a file, names it, and writes it back with each line's own line end.
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "qttestmain.h"
#include "scripteddialogs.h"
#include "window/inputdocument.h"
#include "window/textpane.h"
#include "windowtesthelpers.h"

class TInputDocumentPartTest : public QObject {
    Q_OBJECT
private slots:
    void readsAndSavesKeepingLineEnds()
    {
        TScriptedDialogs dialogs;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray bytes("first\r\nsecond\nthird\rlast\r\n");
        const QString fileName = dir.filePath(QStringLiteral("day.txt"));
        QVERIFY(WriteBytes(fileName, bytes));

        TTextPane pane;
        QLabel caption;
        std::vector<int> shown;
        TInputDocument document(pane, caption, [&shown](int state) { shown.push_back(state); });
        TPlotData samples;
        TFileReadError error;
        QCOMPARE(document.Read(fileName, [](int) {}, samples, error), TInputDocument::TReadResult::Loaded);
        QCOMPARE(error.Kind, TFileReadError::TKind::None);
        document.SetFileName(fileName);
        document.SetState(dsUnchanged);
        QCOMPARE(caption.text(), QStringLiteral("INPUT (Text datafile): ") + fileName);
        QCOMPARE(document.Lines(), (QStringList{"first", "second", "third", "last"}));
        QCOMPARE(document.LineCount(), 4);
        QCOMPARE(document.Line(2), QStringLiteral("third"));

        // Written elsewhere: the same bytes, line end for line end.
        const QString copy = dir.filePath(QStringLiteral("copy.txt"));
        QVERIFY(document.Write(copy));
        QCOMPARE(ReadBytes(copy), bytes);

        // A changed text is offered for saving; saved over its own file, it is unchanged again.
        document.SetState(dsModified);
        dialogs.Answers = {TDialogAnswer::Yes};
        QVERIFY(document.AskSaveChanges());
        QCOMPARE(ReadBytes(fileName), bytes);
        QCOMPARE(document.State(), dsUnchanged);
        QCOMPARE(shown, (std::vector<int>{dsUnchanged, dsModified, dsUnchanged}));
        QCOMPARE(dialogs.Texts(), QStringList{QStringLiteral("Input datafile:") + fileName +
                                              QStringLiteral("\r\n was changed.\r\n Do you want to save it?")});
    }
};

IMF_QT_TEST_MAIN(TInputDocumentPartTest)
#include "inputdocumentpart_test.moc"
