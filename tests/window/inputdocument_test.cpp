// SPDX-License-Identifier: BSD-3-Clause
// The input document through the main window's real widgets: states, open,
// save, save as, the questions that guard the text, the recent files.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include "qttestmain.h"
#include "scripteddialogs.h"
#include "settings/stationsettings.h"
#include "window/findbar.h"
#include "window/intermagnetmainform.h"
#include "window/startup.h"
#include "window/textpane.h"
#include "windowfixture.h"
#include "windowtesthelpers.h"

namespace {

// Drives the main window's input pane through its real menu actions, keys, drops and message
// boxes, and checks the document state, the files on disk and the recent-files menu that result.
// File-dialog and question answers are queued on the scripted dialogs (FDialogs) before the action
// that shows them, and every shown box is recorded there for comparison. Each test slot runs
// between init, which builds a fresh fixture and a shown main window in state 100, and cleanup,
// which tears it down. States seen are 100 (no file), 200 (a file loaded, text as loaded) and 300
// (text changed); ExpectState checks a state together with the status panel and the four save
// items. The helpers at the top rebuild the exact texts the window shows, so boxes are compared
// whole, and a few tests unhook the scripted dialogs to press keys on the real QMessageBox from a
// zero-delay timer.
const QString Caption = QStringLiteral("INPUT (Text datafile): ");

// Box text expected when a file is larger than the pane will take; its breaks are "\r\n" because
// recorded box texts are compared byte for byte.
QString TooBig(const QString& fileName)
{
    return QStringLiteral("File ") + fileName +
           QStringLiteral(" is too big to be loaded:\r\nprobably you using Windows98.\r\n"
                          "Upgrade your operating system to process this file");
}

// The box of a file that could not be loaded: the file, the system's reason, what to do.
QString NotLoaded(const QString& fileName, const QString& reason, const QString& advice)
{
    // Reason and advice are joined by ".\r\n": for "missing.txt" with "No such file or directory"
    // and CheckName the box reads "File <path> could not be loaded: No such file or
    // directory.\r\nCheck its name ...".
    return QStringLiteral("File ") + fileName + QStringLiteral(" could not be loaded: ") + reason +
           QStringLiteral(".\r\n") + advice;
}

// Advice expected for a name that does not exist, including a path that runs through a plain file.
const QString CheckName = QStringLiteral("Check its name and its folder, or choose it again with File, Open.");

// The system's own words for an error, in the language the tests run in (the window quotes them).
QString SystemReason(int error)
{
    // strerror's wording differs between platforms and locales, so the "through a file" row takes
    // it from the system instead of spelling it out; fromLocal8Bit reads it in the local encoding
    // that strerror returns.
    return QString::fromLocal8Bit(std::strerror(error));
}
// Advice expected when the file exists but the system refuses to read it.
const QString CheckRights =
    QStringLiteral("Check that it may be read (its permissions and its folder's), or open a copy of it.");

// Confirm question shown before writing over a file that already exists; note the space before the
// question mark.
QString Overwrite(const QString& fileName)
{
    return QStringLiteral("Are you sure you want to overwrite ") + fileName + QStringLiteral(" ?");
}

// YesNoCancel question shown when changed text would be dropped by an open, a drop, a close or
// Exit; note there is no space after the colon.
QString WasChanged(const QString& fileName)
{
    return QStringLiteral("Input datafile:") + fileName + QStringLiteral("\r\n was changed.\r\n Do you want to save it?");
}

} // namespace

// Qt Test runs every private slot as one test, calling init before it and cleanup after; the
// protected fixture base supplies Form, FDialogs, FDir, FWindows, Path, WriteBytes and ReadBytes.
class InputDocumentTest : public QObject, protected TWindowFixture {
    Q_OBJECT

private:
    // Writes the bytes under the fixture's folder and returns the full name, which is what the
    // window reports back as its file name.
    QString MakeFile(const QString& name, const QByteArray& bytes)
    {
        const QString fileName = Path(name);
        WriteBytes(fileName, bytes);
        return fileName;
    }
    // The answer must be queued before trigger, because the open dialog is shown while trigger
    // runs.
    void Open(const QString& fileName)
    {
        FDialogs->FileAnswers.push_back(fileName);
        Form().Open1->trigger();
    }
    // Moving to the end first makes the typed text follow the loaded lines: "1\r\n" plus "x" gives
    // the pane text "1\nx".
    void Type(const QString& text)
    {
        Form().InputMemo->MoveToEnd();
        QTest::keyClicks(Form().InputMemo, text);
    }
    // Document state, status text and the four save items together.
    void ExpectState(int state)
    {
        QCOMPARE(Form().DocState(), state);
        // Only 100 and 300 have a status text; 200 maps to an empty one, which the next check
        // requires to be hidden.
        const QString status = state == 100 ? QStringLiteral("no file")
                               : state == 300 ? QStringLiteral("file modified")
                                              : QString();
        QCOMPARE(Form().StatusPanel1->text(), status);
        // An empty panel leaves no gap before the load's or the run's account.
        QCOMPARE(Form().StatusPanel1->isHidden(), status.isEmpty());
        // Save needs a change (300) while Save as needs only a file name (200 or 300).
        QCOMPARE(Form().Save1->isEnabled(), state == 300);
        QCOMPARE(Form().Save2->isEnabled(), state == 300);
        QCOMPARE(Form().Saveas1->isEnabled(), state != 100);
        QCOMPARE(Form().Saveas2->isEnabled(), state != 100);
    }
    // Captions in menu order, each "&<position>\t<full path>", so the first entry reads "&1\t"
    // followed by the newest file.
    QStringList RecentCaptions()
    {
        QStringList captions;
        for (QAction* entry : Form().Recentfiles1->actions())
            captions << entry->text();
        return captions;
    }
    // Reads the stored list, not the menu, so stored order and shown captions can be checked
    // apart.
    std::vector<std::string> Recent() const { return FWindows->MainForm().RecentFiles().Items(); }
    // Matches on the action's data, which holds the full path, not on the numbered caption;
    // nullptr when no entry has that path.
    QAction* RecentEntry(const QString& fileName)
    {
        for (QAction* entry : Form().Recentfiles1->actions())
            if (entry->data().toString() == fileName)
                return entry;
        return nullptr;
    }

private slots:
    void init()
    {
        // QVERIFY returns from init on failure, so no window is created over a fixture that failed
        // to set up.
        QVERIFY(SetUpFixture());
        CreateWindows();
        QVERIFY(ShowMainWindow());
        // Every test starts with no file loaded.
        ExpectState(100);
    }
    void cleanup()
    {
        // Leave without questions: nothing of a test's text is saved at the end.
        TearDownFixture();
    }

    void openLoadsTheFile()
    {
        // CR LF breaks on disk; the pane below shows them as plain "\n".
        const QString fileName = MakeFile(QStringLiteral("day.txt"), "first\r\nsecond\r\n");
        Open(fileName);
        // Exactly one file dialog is recorded, with its name, filter and starting folder as the
        // window passes them.
        QCOMPARE(FDialogs->FileDialogs.size(), std::size_t(1));
        QCOMPARE(FDialogs->FileDialogs[0].Name, QStringLiteral("OpenDialogDATA"));
        // The dialog opens in the application's folder, while the form's stored open folder
        // becomes the loaded file's folder.
        QCOMPARE(FDialogs->FileDialogs[0].InitialDir, QCoreApplication::applicationDirPath());
        QCOMPARE(FDialogs->FileDialogs[0].Filter,
                 QStringLiteral("Input files (*.txt *.dat *.sec);;Text data files (*.txt *.dat);;"
                                "IAGA-2002 one-second files (*.sec);;All files (*)"));
        QCOMPARE(FDialogs->FileDialogs[0].DefaultExt, QString());
        QCOMPARE(Form().OpenDialogDATA.InitialDir, FDir->path());
        // A successful open shows no box at all.
        QVERIFY(FDialogs->Boxes.empty());
        ExpectState(200);
        QCOMPARE(Form().InputFileName(), fileName);
        QCOMPARE(Form().InputLabel->text(), Caption + fileName);
        QCOMPARE(Form().InputMemo->PlainText(), QStringLiteral("first\nsecond\n"));
        // InputLines drops the breaks, and the final break adds no empty line: two lines, not
        // three.
        QCOMPARE(Form().InputLines(), (QStringList{"first", "second"}));
        QCOMPARE(Form().InputLineCount(), 2);
        // The opened file becomes the only recent entry and enables the Recent files submenu.
        QCOMPARE(RecentCaptions(), QStringList{QStringLiteral("&1\t") + fileName});
        QVERIFY(Form().Recentfiles1->menuAction()->isEnabled());

        // A cancelled dialog changes nothing; a stored folder that exists is kept.
        FDialogs->FileAnswers.push_back(std::nullopt);
        Form().Open1->trigger();
        // A queued nullopt plays the user cancelling; the stored folder still exists, so it is
        // passed as the dialog's starting folder.
        QCOMPARE(FDialogs->FileDialogs.back().InitialDir, FDir->path());
        ExpectState(200);
        QCOMPARE(Form().InputFileName(), fileName);
    }

    void editChangesStateOnlyAfterLoad()
    {
        // Typing with no file loaded stays in state 100: there is no file for the text to differ
        // from.
        Type(QStringLiteral("typed"));
        ExpectState(100);
        const QString fileName = MakeFile(QStringLiteral("day.txt"), "line\r\n");
        Open(fileName);
        ExpectState(200);
        // Selecting text is no edit, so the state stays 200.
        Form().InputMemo->SelectAll(); // a selection alone changes nothing
        ExpectState(200);
        Type(QStringLiteral("x"));
        // The first keystroke after a load moves to 300; further edits keep it there.
        ExpectState(300);
        Type(QStringLiteral("y"));
        ExpectState(300);
        // The context menu's items follow the state too.
        Form().InputMemo->SelectAll();
        // Deleting the whole selection is an edit as well and keeps state 300.
        QTest::keyClick(Form().InputMemo, Qt::Key_Delete);
        ExpectState(300);
    }

    void tabTypesATab()
    {
        Open(MakeFile(QStringLiteral("day.txt"), "a\r\n"));
        Form().InputMemo->setFocus();
        // The cursor sits before "a", so a typed tab lands at the start of the line instead of
        // moving focus away.
        Form().InputMemo->SetCursor({0, 0});
        QTest::keyClick(Form().InputMemo, Qt::Key_Tab);
        QCOMPARE(Form().InputLines(), QStringList{QStringLiteral("\ta")});
    }

    void saveAsksEveryTimeTheFileExists()
    {
        const QString fileName = MakeFile(QStringLiteral("day.txt"), "one\ntwo\n");
        Open(fileName);
        // Save is disabled in state 200, so triggering it shows no box.
        Form().Save1->trigger(); // state 200: nothing
        QVERIFY(FDialogs->Boxes.empty());
        Type(QStringLiteral("three"));

        // Answering No to the overwrite question leaves the file's bytes as they were and the text
        // still changed.
        FDialogs->Answers.push_back(TDialogAnswer::No);
        Form().Save1->trigger();
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
        QCOMPARE(FDialogs->Boxes[0].Kind, QStringLiteral("Confirm"));
        QCOMPARE(FDialogs->Boxes[0].Caption, QStringLiteral("Confirm"));
        QCOMPARE(FDialogs->Boxes[0].Text, Overwrite(fileName));
        QVERIFY(FDialogs->Boxes[0].Buttons == TMessageButtons::YesNo);
        QCOMPARE(ReadBytes(fileName), QByteArray("one\ntwo\n"));
        ExpectState(300);

        // Save2 is a second save item; it asks the same question again, and Yes writes and returns
        // to 200.
        FDialogs->Answers.push_back(TDialogAnswer::Yes);
        Form().Save2->trigger();
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(2));
        QCOMPARE(FDialogs->Boxes[1].Text, Overwrite(fileName));
        // The file's line feeds stay line feeds.
        QCOMPARE(ReadBytes(fileName), QByteArray("one\ntwo\nthree\n"));
        ExpectState(200);

        // There is no remembered Yes: the third save asks a third time.
        Type(QStringLiteral("!"));
        FDialogs->Answers.push_back(TDialogAnswer::Yes);
        Form().Save1->trigger();
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(3));
        QCOMPARE(ReadBytes(fileName), QByteArray("one\ntwo\nthree!\n"));
        ExpectState(200);
        // Closing after a completed save asks nothing.
        QVERIFY(Form().close());
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(3));
    }

    void saveAsToANewName()
    {
        const QString fileName = MakeFile(QStringLiteral("day.txt"), "one\r\n");
        Open(fileName);
        const QString target = Path(QStringLiteral("copy.txt"));
        // The target does not exist yet, so no overwrite question is queued or expected.
        FDialogs->FileAnswers.push_back(target);
        Form().Saveas1->trigger();
        // The save dialog is offered the current file's name and starts in the application's
        // folder.
        const TFileDialog& shown = FDialogs->FileDialogs.back();
        QCOMPARE(shown.Name, QStringLiteral("SaveDialog1"));
        QCOMPARE(shown.FileName, fileName);
        QCOMPARE(shown.InitialDir, QCoreApplication::applicationDirPath());
        QVERIFY(FDialogs->Boxes.empty());
        QCOMPARE(ReadBytes(target), QByteArray("one\r\n"));
        // After Save as the document belongs to the new name, and its text is unchanged relative
        // to that file.
        QCOMPARE(Form().InputFileName(), target);
        QCOMPARE(Form().InputLabel->text(), Caption + target);
        ExpectState(200);
        // Saving under a new name does not add it to the recent list; only the opened file is
        // listed.
        QCOMPARE(Recent(), std::vector<std::string>{fileName.toStdString()});
        // Unlike the open dialog's folder, the save dialog's stored folder is not moved to the
        // saved file's folder.
        QCOMPARE(Form().SaveDialog1.InitialDir, QCoreApplication::applicationDirPath());
    }

    void saveAsToAnExistingNameAnsweredNo()
    {
        const QString fileName = MakeFile(QStringLiteral("day.txt"), "one\r\n");
        const QString other = MakeFile(QStringLiteral("other.txt"), "other\r\n");
        Open(fileName);
        Type(QStringLiteral("changed"));
        // other.txt already exists, so Save as asks the overwrite question; No is queued for it.
        FDialogs->FileAnswers.push_back(other);
        FDialogs->Answers.push_back(TDialogAnswer::No);
        Form().Saveas2->trigger();
        QCOMPARE(FDialogs->Texts(), QStringList{Overwrite(other)});
        QCOMPARE(ReadBytes(other), QByteArray("other\r\n"));
        QCOMPARE(ReadBytes(fileName), QByteArray("one\r\n"));
        // Although nothing was written, the document is renamed to the chosen file and stays
        // changed (300).
        QCOMPARE(Form().InputFileName(), other);
        QCOMPARE(Form().InputLabel->text(), Caption + other);
        ExpectState(300);

        // The ask-to-save prompt of the close writes to the chosen name without the overwrite question.
        FDialogs->Answers.push_back(TDialogAnswer::Yes);
        QVERIFY(Form().close());
        // The close asks only whether to save, not a second overwrite question.
        QCOMPARE(FDialogs->Texts(), (QStringList{Overwrite(other), WasChanged(other)}));
        QCOMPARE(FDialogs->Boxes[1].Kind, QStringLiteral("Confirm"));
        QVERIFY(FDialogs->Boxes[1].Buttons == TMessageButtons::YesNoCancel);
        // The written text takes the loaded file's CR LF breaks, including after the typed line.
        QCOMPARE(ReadBytes(other), QByteArray("one\r\nchanged\r\n"));
    }

    void askToSaveOnOpen_data()
    {
        // Runs the test once answering Yes to the save question and once answering No.
        QTest::addColumn<bool>("save");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void askToSaveOnOpen()
    {
        QFETCH(bool, save);
        const QString first = MakeFile(QStringLiteral("first.txt"), "1\r\n");
        const QString second = MakeFile(QStringLiteral("second.txt"), "2\r\n");
        Open(first);
        Type(QStringLiteral("x"));
        QString paneAtPrompt;
        std::size_t fileDialogsAtPrompt = 0;
        // OnBox is called as the question is shown, so it records the pane's text and the number
        // of file dialogs at that moment.
        FDialogs->OnBox = [&](const TShownBox&) {
            paneAtPrompt = Form().InputMemo->PlainText();
            fileDialogsAtPrompt = FDialogs->FileDialogs.size();
        };
        FDialogs->Answers.push_back(save ? TDialogAnswer::Yes : TDialogAnswer::No);
        Open(second);
        // Only the save question is asked; no overwrite question follows a Yes here.
        QCOMPARE(FDialogs->Texts(), QStringList{WasChanged(first)});
        // After the new file was chosen, before the old text was cleared.
        QCOMPARE(fileDialogsAtPrompt, std::size_t(2));
        QCOMPARE(paneAtPrompt, QStringLiteral("1\nx"));
        // Yes writes the typed line with the file's CR LF breaks; No leaves the file untouched.
        QCOMPARE(ReadBytes(first), save ? QByteArray("1\r\nx\r\n") : QByteArray("1\r\n"));
        QCOMPARE(Form().InputFileName(), second);
        QCOMPARE(Form().InputLines(), QStringList{QStringLiteral("2")});
        // Either way the new file is loaded as it is on disk, in state 200.
        ExpectState(200);
    }

    // Cancel (or Esc) at the question goes back to the text: nothing is saved, opened or closed.
    void cancelAtTheSaveQuestionGoesBackToTheText()
    {
        const QString first = MakeFile(QStringLiteral("first.txt"), "1\r\n");
        const QString second = MakeFile(QStringLiteral("second.txt"), "2\r\n");
        Open(first);
        Type(QStringLiteral("x"));
        // Cancel also stands for Esc, which the real box maps to Cancel for this question.
        FDialogs->Answers.push_back(TDialogAnswer::Cancel);
        Open(second);
        QCOMPARE(FDialogs->Texts(), QStringList{WasChanged(first)});
        QCOMPARE(FDialogs->Boxes[0].Buttons, TMessageButtons::YesNoCancel);
        // The open is abandoned: the old name, its changed text and state 300 all stay.
        QCOMPARE(Form().InputFileName(), first);
        QCOMPARE(Form().InputMemo->PlainText(), QStringLiteral("1\nx"));
        ExpectState(300);
        QCOMPARE(ReadBytes(first), QByteArray("1\r\n"));
        // The second file was never opened, so it is not added to the recent list.
        QCOMPARE(Recent(), std::vector<std::string>{first.toStdString()});

        FDialogs->Answers.push_back(TDialogAnswer::Cancel);
        // Cancel on the close question makes close return false, and the window stays shown.
        QVERIFY(!Form().close());
        QVERIFY(Form().isVisible());
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(2));
        ExpectState(300);
        QCOMPARE(ReadBytes(first), QByteArray("1\r\n"));
    }

    void askToSaveOnClose()
    {
        const QString fileName = MakeFile(QStringLiteral("day.txt"), "1\r\n");
        Open(fileName);
        Type(QStringLiteral("x"));
        // No closes the window without writing.
        FDialogs->Answers.push_back(TDialogAnswer::No);
        QVERIFY(Form().close());
        QVERIFY(!Form().isVisible());
        QCOMPARE(FDialogs->Texts(), QStringList{WasChanged(fileName)});
        QCOMPARE(ReadBytes(fileName), QByteArray("1\r\n"));
    }

    void exitClosesLikeTheCloseBox()
    {
        const QString fileName = MakeFile(QStringLiteral("day.txt"), "1\r\n");
        Open(fileName);
        Type(QStringLiteral("x"));
        FDialogs->Answers.push_back(TDialogAnswer::Yes);
        // Exit goes through the same question as the close box; Yes writes before closing.
        Form().Exit1->trigger();
        QVERIFY(!Form().isVisible());
        QCOMPARE(FDialogs->Texts(), QStringList{WasChanged(fileName)});
        QCOMPARE(ReadBytes(fileName), QByteArray("1\r\nx\r\n"));
    }

    // A file that cannot be loaded is named with the system's reason and what to do about it.
    void loadFailure_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("advice");
        // Each row gives the name under the fixture's folder, the system's reason and the advice
        // the box should carry.
        QTest::newRow("missing file") << QStringLiteral("missing.txt") << QStringLiteral("No such file or directory")
                                      << CheckName;
        QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("it is a folder, not a file")
                                  << QStringLiteral("Choose a file in it with File, Open.");
        // Reaching a name through plain.txt, which is a file, fails with the system's ENOTDIR
        // text.
        QTest::newRow("through a file") << QStringLiteral("plain.txt/x.txt") << SystemReason(ENOTDIR)
                                        << CheckName;
        // An empty name makes loadFailure ask UnreadableFile for a file the system will not read.
        QTest::newRow("unreadable") << QString() << QStringLiteral("Permission denied") << CheckRights;
    }
    void loadFailure()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QFETCH(QString, advice);
        // The folder and plain.txt back the "a folder" and "through a file" rows.
        QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("folder")));
        MakeFile(QStringLiteral("plain.txt"), "plain\r\n");
        const QString loaded = MakeFile(QStringLiteral("day.txt"), "1\r\n");
        // A good file is loaded first, so the test sees what a failed open does to the current
        // document.
        Open(loaded);
        const QString fileName = name.isEmpty() ? UnreadableFile(FDir->path()) : Path(name);
        // When UnreadableFile finds no such file, the row is skipped instead of failing.
        if (fileName.isEmpty())
            QSKIP("no file here that the system refuses to read");
        Open(fileName);
        // One Error box: no save question comes first, since the loaded text is unchanged.
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
        QCOMPARE(FDialogs->Boxes[0].Kind, QStringLiteral("Error"));
        QCOMPARE(FDialogs->Boxes[0].Text, NotLoaded(fileName, reason, advice));
        // A failed load leaves no file: state 100, the caption with no name and an empty pane.
        ExpectState(100);
        QCOMPARE(Form().InputFileName(), QString());
        QCOMPARE(Form().InputLabel->text(), Caption);
        QCOMPARE(Form().InputMemo->PlainText(), QString());
        // The failing name is not added to the recent list.
        QCOMPARE(Recent(), std::vector<std::string>{loaded.toStdString()});
    }

    // The remembered text stays for the case it describes: a file too large for the pane.
    void aFileTooLargeIsSaidToBeTooBig()
    {
        const QString loaded = MakeFile(QStringLiteral("day.txt"), "1\r\n");
        Open(loaded);
        const QString fileName = Path(QStringLiteral("huge.txt"));
        QFile huge(fileName);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // The size is one byte over 2^30 (1,073,741,825 bytes).
        QVERIFY(huge.resize((qint64(1) << 30) + 1)); // sparse: nothing is written
        huge.close();
        Open(fileName);
        // The only box is the too-big message, not a could-not-be-loaded one.
        QCOMPARE(FDialogs->Texts(), QStringList{TooBig(fileName)});
        ExpectState(100);
        // The earlier document is gone (state 100) and the huge file is not remembered.
        QCOMPARE(Recent(), std::vector<std::string>{loaded.toStdString()});
    }

    // Ctrl+F opens the find bar under the pane; Enter and F3 find the next place, round from
    // the end, Shift+F3 the one before; Esc closes it and gives the keys back to the pane.
    void findInTheInputPane()
    {
        // The middle line holds "172O9" with a capital letter O; the search below, "172o9",
        // matches it only when case is ignored.
        const QString fileName =
            MakeFile(QStringLiteral("day.txt"), "2024 03 15 09 41 06 17289.93\r\n2024 03 15 09 41 07 172O9.94\r\n"
                                                "2024 03 15 09 41 08 17289.95\r\n");
        Open(fileName);
        // Key shortcuts and focus checks need the window to be active.
        QApplication::setActiveWindow(&Form());
        Form().InputMemo->setFocus();
        QTRY_VERIFY(Form().InputMemo->hasFocus());
        Form().InputMemo->SetCursor({0, 0});
        QTest::keyClick(Form().InputMemo, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(Form().FindBar->isVisible());
        QTRY_VERIFY(Form().FindBar->Field->hasFocus());
        QTest::keyClicks(Form().FindBar->Field, QStringLiteral("172o9"));
        QTest::keyClick(Form().FindBar->Field, Qt::Key_Return);
        QCOMPARE(Form().InputMemo->SelectedText(), QStringLiteral("172O9"));
        QCOMPARE(Form().InputMemo->Cursor(), (TTextPos{1, 25}));
        QCOMPARE(Form().FindBar->Note->text(), QString());
        // The only place again, round from the end.
        QTest::keyClick(Form().FindBar->Field, Qt::Key_F3);
        QCOMPARE(Form().InputMemo->Cursor(), (TTextPos{1, 25}));
        QCOMPARE(Form().FindBar->Note->text(), QStringLiteral("Went on from the top."));
        // With Match case, "172o9" no longer matches "172O9", so the note says Not found.
        Form().FindBar->MatchCase->setChecked(true);
        QTest::keyClick(Form().FindBar->Field, Qt::Key_Return);
        QCOMPARE(Form().FindBar->Note->text(), QStringLiteral("Not found."));
        Form().FindBar->MatchCase->setChecked(false);
        Form().FindBar->Field->setText(QStringLiteral("09 41"));
        QTest::keyClick(Form().FindBar->Field, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(Form().InputMemo->Cursor(), (TTextPos{1, 16}));
        QTest::keyClick(Form().FindBar->Field, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(Form().InputMemo->Cursor(), (TTextPos{0, 16}));
        QTest::keyClick(Form().FindBar->Field, Qt::Key_Escape);
        QVERIFY(!Form().FindBar->isVisible());
        QTRY_VERIFY(Form().InputMemo->hasFocus());
        // Finding only moves the cursor and selection; the document stays unchanged at 200.
        ExpectState(200);
    }

    // Ctrl+G asks for a line counting from 0, as the run's questions do, and goes there.
    void goToLineCountsFromZero()
    {
        const QString fileName = MakeFile(QStringLiteral("day.txt"), "a\r\nb\r\nc\r\nd\r\n");
        Open(fileName);
        QApplication::setActiveWindow(&Form());
        Form().InputMemo->setFocus();
        QTRY_VERIFY(Form().InputMemo->hasFocus());
        Form().InputMemo->SetCursor({1, 1});
        FDialogs->NumberAnswers.push_back(3);
        QTest::keyClick(Form().InputMemo, Qt::Key_G, Qt::ControlModifier);
        // The recorded question joins caption, prompt and three numbers with "|": 0, 3 and 1 match
        // the first line, the last line of the four-line file and the cursor's line.
        QCOMPARE(FDialogs->NumberQuestions,
                 QStringList{QStringLiteral("Go to line|Line number, counting from 0 as the run's questions do:|0|3|1")});
        // Answering 3 puts the cursor at the start of the last line, "d".
        QCOMPARE(Form().InputMemo->Cursor(), (TTextPos{3, 0}));
        // A cancelled question (nullopt) leaves the cursor where it was.
        FDialogs->NumberAnswers.push_back(std::nullopt);
        Form().GoToLine1->trigger();
        QCOMPARE(Form().InputMemo->Cursor(), (TTextPos{3, 0}));
    }

    // Undo in the window: back to the file's text is unchanged again; and the keys and
    // the pane's menu both reach it.
    void undoBackToTheFileLeavesItUnchanged()
    {
        const QString fileName = MakeFile(QStringLiteral("day.txt"), "1\r\n");
        Open(fileName);
        Type(QStringLiteral("x"));
        ExpectState(300);
        // The state follows whether the text equals the loaded text, not whether an edit happened:
        // undoing the only edit returns to 200.
        QTest::keyClick(Form().InputMemo, Qt::Key_Z, Qt::ControlModifier);
        ExpectState(200);
        QCOMPARE(Form().InputMemo->PlainText(), QStringLiteral("1\n"));
        // Redo2 and Undo2 are the pane's menu items; they move the state the same way as the keys.
        Form().Redo2->trigger();
        ExpectState(300);
        QVERIFY(Form().InputMemo->PlainText().endsWith(QLatin1Char('x')));
        Form().Undo2->trigger();
        ExpectState(200);
        // Closing asks nothing now.
        QVERIFY(Form().close());
        QVERIFY(FDialogs->Boxes.empty());
    }

    // The title names the file and marks a changed text; the status says what the file holds.
    void theTitleAndTheStatusNameWhatIsLoaded()
    {
        // Station header texts that the line-format summary below names: station TST, components
        // taken from XYZF.
        SetHeaderTexts("TST", "XYZF", "EDI", "0339", "3567", "000000");
        const QString caption = QStringLiteral("Text datafile to Intermagnet format encoder");
        QCOMPARE(Form().windowTitle(), caption);
        const QString fileName = MakeFile(QStringLiteral("day.txt"), "2024 03 15 00 00 00 1 2 3\r\nx\r\n"
                                                                     "2024 03 15 00 00 01 1 2 3\r\n");
        Open(fileName);
        // "[*]" is Qt's place for the modified mark, shown only while isWindowModified is true.
        QCOMPARE(Form().windowTitle(), QStringLiteral("day.txt[*] - ") + caption);
        QVERIFY(!Form().isWindowModified());
        // Of the three lines, the "x" line is no sample, so the summary counts 2 samples in 3
        // lines.
        QCOMPARE(Form().RunEndText(), QStringLiteral("Line format: 2 samples in 3 lines (1 line that is no sample), "
                                                     "station TST and components XYZ as the settings name them"));
        Type(QStringLiteral("y"));
        QVERIFY(Form().isWindowModified());
        QCOMPARE(Form().RunEndText(), QString()); // until the next action

        const QString iaga = Path(QStringLiteral("bou.sec"));
        // A one-second IAGA-2002 file from the source tree is copied into the fixture's folder so
        // it opens like any other file.
        QVERIFY(WriteBytes(iaga, ReadBytes(QStringLiteral(IMF_SOURCE_DIR "/tests/data/iaga2002input/BOU20180901vsec.sec"))));
        // The "y" typed above makes the open ask the save question first; No drops that edit.
        FDialogs->Answers.push_back(TDialogAnswer::No);
        Open(iaga);
        QCOMPARE(Form().windowTitle(), QStringLiteral("bou.sec[*] - ") + caption);
        QVERIFY(!Form().isWindowModified());
        // 3649 lines minus 18 header records gives the 3631 samples.
        QCOMPARE(Form().RunEndText(), QStringLiteral("IAGA-2002: 3631 samples in 3649 lines (18 header records), "
                                                     "station BOU, elements HEZF"));
    }

    // A file dropped on the window opens as Open opens it, after the question about a changed
    // text; several files, or a drop while a file may not be opened, are refused.
    void aDroppedFileOpens()
    {
        const QString first = MakeFile(QStringLiteral("first.txt"), "1\r\n");
        const QString second = MakeFile(QStringLiteral("second.txt"), "2\r\n");
        Open(first);
        Type(QStringLiteral("x"));
        // Sends a drag enter, then a drop, at the pane's centre; a refused enter returns false
        // without a drop, so refusal at either step fails the drop.
        const auto drop = [&](const QList<QUrl>& urls) {
            QMimeData data;
            data.setUrls(urls);
            const QPoint at = Form().InputMemo->viewport()->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&Form(), &enter);
            if (!enter.isAccepted())
                return false;
            QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&Form(), &dropped);
            return dropped.isAccepted();
        };
        // Two files in one drop are refused.
        QVERIFY(!drop({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
        // A URL that is no local file is refused as well.
        QVERIFY(!drop({QUrl(QStringLiteral("https://example.org/day.txt"))}));
        FDialogs->Answers.push_back(TDialogAnswer::No);
        QVERIFY(drop({QUrl::fromLocalFile(second)}));
        // QTRY_COMPARE polls, so an open that completes after the drop event returns still passes.
        QTRY_COMPARE(Form().InputFileName(), second);
        // A dropped file asks the same save question as File, Open.
        QCOMPARE(FDialogs->Texts(), QStringList{WasChanged(first)});
        QCOMPARE(Form().InputLines(), QStringList{QStringLiteral("2")});
        ExpectState(200);
        // While File is disabled (a run), a drop opens nothing.
        Form().File1->setEnabled(false);
        QVERIFY(!drop({QUrl::fromLocalFile(first)}));
        Form().File1->setEnabled(true);
    }

    void emptyFileLoads()
    {
        const QString fileName = MakeFile(QStringLiteral("empty.txt"), "");
        Open(fileName);
        QVERIFY(FDialogs->Boxes.empty());
        ExpectState(200);
        QCOMPARE(Form().InputLines(), QStringList{});
        QCOMPARE(Form().InputLineCount(), 0);
    }

    // Three opens give a recent list newest first: c, b, a.
    void recentEntryNotFound()
    {
        const QString a = MakeFile(QStringLiteral("a.txt"), "a\r\n");
        const QString b = MakeFile(QStringLiteral("b.txt"), "b\r\n");
        const QString c = MakeFile(QStringLiteral("c.txt"), "c\r\n");
        Open(a);
        Open(b);
        Open(c);
        QCOMPARE(RecentCaptions(),
                 (QStringList{QStringLiteral("&1\t") + c, QStringLiteral("&2\t") + b, QStringLiteral("&3\t") + a}));
        QVERIFY(QFile::remove(b));
        // b was deleted after it was opened, so its entry names a missing file.
        RecentEntry(b)->trigger();
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
        QCOMPARE(FDialogs->Boxes[0].Kind, QStringLiteral("Error"));
        QCOMPARE(FDialogs->Boxes[0].Text,
                 QStringLiteral("File \r\n") + b +
                     QStringLiteral("\r\n not found :-( !\r\nIt is taken off the recent files; if it was moved, "
                                    "open it from its new place with File, Open."));
        // The missing entry is removed and the rest renumbered: a moves from &3 to &2.
        QCOMPARE(RecentCaptions(), (QStringList{QStringLiteral("&1\t") + c, QStringLiteral("&2\t") + a}));
        // The document is left as it was.
        QCOMPARE(Form().InputFileName(), c);
        ExpectState(200);
    }

    // A recent entry that is there but cannot be loaded is not called missing: its load names the reason.
    void recentEntryThatIsNowAFolder()
    {
        const QString a = MakeFile(QStringLiteral("a.txt"), "a\r\n");
        const QString b = MakeFile(QStringLiteral("b.txt"), "b\r\n");
        Open(a);
        Open(b);
        QVERIFY(QFile::remove(a));
        // A folder now stands where a.txt was, so the name exists but cannot be loaded.
        QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("a.txt")));
        RecentEntry(a)->trigger();
        QCOMPARE(FDialogs->Texts(), QStringList{NotLoaded(a, QStringLiteral("it is a folder, not a file"),
                                                          QStringLiteral("Choose a file in it with File, Open."))});
        // The failed entry is dropped from the list, as a failed load of any name is not kept.
        QCOMPARE(Recent(), std::vector<std::string>{b.toStdString()});
        // Unlike the missing entry, this goes through a load, so the current document is cleared
        // to state 100.
        ExpectState(100);
    }

    void chosenEntryGoesToTheTop()
    {
        const QString a = MakeFile(QStringLiteral("a.txt"), "a\r\n");
        const QString b = MakeFile(QStringLiteral("b.txt"), "b\r\n");
        const QString c = MakeFile(QStringLiteral("c.txt"), "c\r\n");
        Open(a);
        Open(b);
        Open(c);
        // Choosing an entry opens its file like File, Open, without a dialog.
        RecentEntry(a)->trigger();
        QVERIFY(FDialogs->Boxes.empty());
        QCOMPARE(Form().InputFileName(), a);
        QCOMPARE(Form().InputLines(), QStringList{QStringLiteral("a")});
        // The chosen entry moves to the top and the others keep their order: c, b, a becomes a, c,
        // b.
        QCOMPARE(Recent(), (std::vector<std::string>{a.toStdString(), c.toStdString(), b.toStdString()}));
        QCOMPARE(RecentCaptions().first(), QStringLiteral("&1\t") + a);
    }

    void eleventhFileDropsTheOldest()
    {
        QStringList files;
        // Eleven opens, f0 to f10, each pushing its file to the top.
        for (int i = 0; i < 11; ++i) {
            files << MakeFile(QStringLiteral("f%1.txt").arg(i), QByteArray::number(i) + "\r\n");
            Open(files.back());
        }
        const QStringList captions = RecentCaptions();
        // The list keeps ten entries at most.
        QCOMPARE(captions.size(), 10);
        const QString positions = QStringLiteral("123456789A");
        for (int i = 0; i < 10; ++i)
            QCOMPARE(captions[i], QStringLiteral("&") + positions[i] + QLatin1Char('\t') + files[10 - i]);
        // The oldest file, f0, is dropped from the menu.
        QVERIFY(!RecentEntry(files[0]));
    }

    void recentListPersists()
    {
        const QString a = MakeFile(QStringLiteral("a.txt"), "a\r\n");
        Open(a);
        // The first window closes and records its settings before a second window is built on the
        // same file.
        QVERIFY(Form().close());
        const QString ini = Path(QStringLiteral("imfencoder.ini"));
        // The second window reads the settings file in the fixture's folder.
        FWindows = std::make_unique<TProgramWindows>(ini, QStringList{});
        // Before it is shown, the new window's Recent files submenu is still disabled.
        QVERIFY(!Form().Recentfiles1->menuAction()->isEnabled());
        Form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form()));
        QCOMPARE(RecentCaptions(), QStringList{QStringLiteral("&1\t") + a});
        QVERIFY(Form().Recentfiles1->menuAction()->isEnabled());
        // The open dialog's folder is restored along with the list.
        QCOMPARE(Form().OpenDialogDATA.InitialDir, FDir->path());
    }

    void everyByteRoundTrips()
    {
        QByteArray line;
        // One line of 254 bytes, every value except CR and LF.
        for (int b = 0; b < 256; ++b)
            if (b != '\r' && b != '\n')
                line += char(b);
        // Four lines: the full line, its last 100 bytes, an empty line and "last".
        const QByteArray bytes = line + "\r\n" + line.right(100) + "\r\n\r\nlast\r\n";
        const QString fileName = MakeFile(QStringLiteral("bytes.txt"), bytes);
        Open(fileName);
        ExpectState(200);
        QCOMPARE(Form().InputLines().size(), 4);
        // Each byte becomes the Latin-1 character of the same value.
        QCOMPARE(Form().InputLines()[0], QString::fromLatin1(line));
        const QString copy = Path(QStringLiteral("copy.txt"));
        FDialogs->FileAnswers.push_back(copy);
        Form().Saveas1->trigger();
        // Save as writes back exactly the bytes that were read.
        QCOMPARE(ReadBytes(copy), bytes);
    }

    void lineFeedOnlyFileLoadsAndSavesWithLineFeeds()
    {
        const QString fileName = MakeFile(QStringLiteral("lf.txt"), "a b\nc\n\nlast");
        Open(fileName);
        // A final line without a break still counts as a line: four lines.
        QCOMPARE(Form().InputLines(), (QStringList{"a b", "c", "", "last"}));
        QCOMPARE(Form().InputLineCount(), 4);
        QCOMPARE(Form().InputLine(0), QStringLiteral("a b"));
        QCOMPARE(Form().InputLine(3), QStringLiteral("last"));
        const QString copy = Path(QStringLiteral("copy.txt"));
        FDialogs->FileAnswers.push_back(copy);
        Form().Saveas1->trigger();
        // The last line gets the file's break, as every saved line ends with one.
        QCOMPARE(ReadBytes(copy), QByteArray("a b\nc\n\nlast\n"));
    }

    // Typing at a place of a loaded file, then Save: the file changes only where it was typed.
    void aSaveKeepsTheFilesLineBreaks_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("saved");
        const QByteArray day = "2024 03 15 00 00 00 17310.17 -415.45 46478.67";
        // Inserting "99" at column 22 of the middle line changes only that line; the other lines
        // and every break stay as they were.
        QTest::newRow("LF, two characters changed")
            << QByteArray(day + "\n" + day + "\n" + day + "\n") << 1 << 22 << QStringLiteral("99")
            << QByteArray(day + "\n" + day.left(22) + "99" + day.mid(22) + "\n" + day + "\n");
        QTest::newRow("CR LF, two characters changed")
            << QByteArray(day + "\r\n" + day + "\r\n" + day + "\r\n") << 1 << 22 << QStringLiteral("99")
            << QByteArray(day + "\r\n" + day.left(22) + "99" + day.mid(22) + "\r\n" + day + "\r\n");
        // Files broken by a lone CR keep CR breaks.
        QTest::newRow("CR alone") << QByteArray("a\rb\rc\r") << 1 << 1 << QStringLiteral("x")
                                  << QByteArray("a\rbx\rc\r");
        // A typed "\n" makes a new line, which takes the file's LF break.
        QTest::newRow("LF, a new line typed") << QByteArray("a\nb\n") << 0 << 1 << QStringLiteral("\nnew")
                                              << QByteArray("a\nnew\nb\n");
        // A last line without a break gets the file's break on saving.
        QTest::newRow("LF, no break after the last line") << QByteArray("a\nb") << 1 << 1 << QStringLiteral("c")
                                                          << QByteArray("a\nbc\n");
        // Each untouched line keeps its own break; a changed one takes the file's first.
        QTest::newRow("mixed breaks") << QByteArray("a\r\nb\nc\rd\n") << 2 << 1 << QStringLiteral("x")
                                      << QByteArray("a\r\nb\ncx\r\nd\n");
        // A file with no break at all has no break to copy, so both saved lines end in CR LF.
        QTest::newRow("one line without a break") << QByteArray("a") << 0 << 1 << QStringLiteral("\nb")
                                                  << QByteArray("a\r\nb\r\n");
    }
    void aSaveKeepsTheFilesLineBreaks()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, line);
        QFETCH(int, pos);
        QFETCH(QString, typed);
        QFETCH(QByteArray, saved);
        const QString fileName = MakeFile(QStringLiteral("day.txt"), file);
        Open(fileName);
        ExpectState(200);
        // The cursor is set and the text inserted directly, so a "\n" in the row's text splits the
        // line.
        Form().InputMemo->SetCursor({line, pos});
        Form().InputMemo->InsertText(typed);
        ExpectState(300);
        // The file exists, so Save asks to overwrite; Yes is queued.
        FDialogs->Answers.push_back(TDialogAnswer::Yes);
        Form().Save1->trigger();
        ExpectState(200);
        QCOMPARE(ReadBytes(fileName), saved);
    }

    // A CR at the very end ends the last line; it adds no empty line after it.
    void aLoneCarriageReturnEndsTheLastLine()
    {
        Open(MakeFile(QStringLiteral("cr.txt"), "2005 1 1 0 0 0 1 2 3\r\n2005 1 1 0 0 1 1 2 3\r"));
        QCOMPARE(Form().InputLines(), (QStringList{"2005 1 1 0 0 0 1 2 3", "2005 1 1 0 0 1 1 2 3"}));
        QCOMPARE(Form().InputLineCount(), 2);
        QCOMPARE(Form().InputLine(1), QStringLiteral("2005 1 1 0 0 1 1 2 3"));
    }

    void saveFailureKeepsTheText_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("exists");
        // A path through plain.txt, a file, cannot be created.
        QTest::newRow("folder through a file") << QStringLiteral("plain.txt/day.txt") << false;
        // An existing folder asks the overwrite question first, so Yes is queued only for this
        // row.
        QTest::newRow("an existing folder") << QStringLiteral("folder") << true;
    }
    void saveFailureKeepsTheText()
    {
        QFETCH(QString, target);
        QFETCH(bool, exists);
        const QString fileName = MakeFile(QStringLiteral("day.txt"), "1\r\n");
        MakeFile(QStringLiteral("plain.txt"), "plain\r\n");
        QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("folder")));
        Open(fileName);
        Type(QStringLiteral("x"));
        const QString targetName = Path(target);
        FDialogs->FileAnswers.push_back(targetName);
        if (exists)
            FDialogs->Answers.push_back(TDialogAnswer::Yes);
        Form().Saveas1->trigger();
        const TShownBox& box = FDialogs->Boxes.back();
        QCOMPARE(box.Kind, QStringLiteral("Error"));
        // The box names the target, followed by the system's reason, which the next check requires
        // to be non-empty.
        QVERIFY2(box.Text.startsWith(QStringLiteral("Could not save ") + targetName + QStringLiteral(":\r\n")),
                 qPrintable(box.Text));
        QVERIFY2(box.Text.size() > (QStringLiteral("Could not save ") + targetName + QStringLiteral(":\r\n")).size(),
                 "the reason is missing");
        // A failed save keeps the changed text and state 300.
        ExpectState(300);
        QCOMPARE(Form().InputLines(), (QStringList{"1", "x"}));
        // Nothing was written anywhere: plain.txt is unchanged, the folder stays empty, and the
        // fixture's folder holds no new entry besides its settings file.
        QCOMPARE(ReadBytes(Path(QStringLiteral("plain.txt"))), QByteArray("plain\r\n"));
        QCOMPARE(FolderEntries(Path(QStringLiteral("folder"))), QStringList{});
        QStringList entries = FolderEntries(FDir->path());
        entries.removeAll(QStringLiteral("imfencoder.ini"));
        QCOMPARE(entries, (QStringList{"day.txt", "folder", "plain.txt"}));

        // The program goes on: a save to the loaded file still works.
        FDialogs->FileAnswers.push_back(fileName);
        FDialogs->Answers.push_back(TDialogAnswer::Yes);
        Form().Saveas1->trigger();
        QCOMPARE(ReadBytes(fileName), QByteArray("1\r\nx\r\n"));
        ExpectState(200);
    }

    void failedSaveAtPromptKeepsTheText()
    {
        const QString fileName = MakeFile(QStringLiteral("day.txt"), "1\r\n");
        MakeFile(QStringLiteral("plain.txt"), "plain\r\n");
        Open(fileName);
        Type(QStringLiteral("x"));
        // Save as to a name that cannot be written: the prompt will write there too.
        FDialogs->FileAnswers.push_back(Path(QStringLiteral("plain.txt/day.txt")));
        // The failed Save as still renames the document to the path that cannot be written.
        Form().Saveas1->trigger();
        ExpectState(300);
        // Forgets the boxes shown so far, so the counts below start from the open.
        FDialogs->Clear();
        const QString second = MakeFile(QStringLiteral("second.txt"), "2\r\n");
        FDialogs->Answers.push_back(TDialogAnswer::Yes);
        Open(second);
        // The save question, then the Error box from the save that fails.
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(2));
        QCOMPARE(FDialogs->Boxes[1].Kind, QStringLiteral("Error"));
        // The changed text is not thrown away for the new file.
        ExpectState(300);
        QCOMPARE(Form().InputLines(), (QStringList{"1", "x"}));
        // Nor closed away.
        FDialogs->Answers.push_back(TDialogAnswer::Yes);
        // Yes at the close question fails the same way, so close returns false and the window
        // stays.
        QVERIFY(!Form().close());
        QVERIFY(Form().isVisible());
        FDialogs->Answers.push_back(TDialogAnswer::No);
        // No closes without saving.
        QVERIFY(Form().close());
    }

    void outputPaneIsReadOnlyWithoutAMenu()
    {
        // The output pane takes no typing, editing keys or paste, and has no context menu.
        TTextPane* output = Form().OutputMemo;
        QVERIFY(output->IsReadOnly());
        QCOMPARE(output->contextMenuPolicy(), Qt::NoContextMenu);
        output->AppendLine(QStringLiteral("a line of the run"));
        output->setFocus();
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        QTest::keyClicks(output, QStringLiteral("typed"));
        for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Tab})
            QTest::keyClick(output, key);
        QTest::keyClick(output, Qt::Key_V, Qt::ControlModifier);
        // Only the line appended by code is there; every key press was ignored.
        QCOMPARE(output->PlainText(), QStringLiteral("a line of the run"));

        // A right click on the output pane opens nothing; on the input pane, its menu.
        const auto rightClick = [](TTextPane* pane) {
            const QPoint at(20, 10);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, pane->viewport()->mapToGlobal(at));
            QApplication::sendEvent(pane->viewport(), &event);
        };
        rightClick(output);
        // No popup opens on the output pane.
        QVERIFY(QApplication::activePopupWidget() == nullptr);
        rightClick(Form().InputMemo);
        // The input pane's popup menu becomes the active popup.
        QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(Form().InputPopupMenu1));
        // Closes the menu so no popup stays open into later tests.
        Form().InputPopupMenu1->close();
    }

    void yesNoBoxesCloseOnlyByAButton_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void yesNoBoxesCloseOnlyByAButton()
    {
        QFETCH(bool, yes);
        // The program's own boxes, driven as an operator would.
        SetDialogs(nullptr);
        QStringList seen;
        // A zero-delay timer runs once the box's modal loop is turning, so the box is the active
        // modal widget by then.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen << box->text();
            // Esc must not close a Yes/No box.
            QTest::keyClick(box, Qt::Key_Escape);
            seen << (box->isVisible() ? QStringLiteral("open after Esc") : QStringLiteral("closed by Esc"));
            // The title bar's close is refused too: close returns false and the box stays.
            const bool closed = box->close(); // the close box
            seen << (!closed && box->isVisible() ? QStringLiteral("open after close") : QStringLiteral("closed"));
            // Only a button ends the box, and its answer is returned by MessageDlg.
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        const TDialogAnswer answer =
            MessageDlg(QStringLiteral("Overwrite?"), TMessageKind::Confirm, TMessageButtons::YesNo);
        // Restores the scripted dialogs so cleanup closes without real boxes.
        SetDialogs(FDialogs.get());
        QCOMPARE(seen, (QStringList{QStringLiteral("Overwrite?"), QStringLiteral("open after Esc"),
                                    QStringLiteral("open after close")}));
        QVERIFY(answer == (yes ? TDialogAnswer::Yes : TDialogAnswer::No));
    }

    // The real save question on closing: Esc goes back to the text, Yes and No close.
    void escAtTheSaveQuestionGoesBack()
    {
        const QString fileName = MakeFile(QStringLiteral("day.txt"), "1\r\n");
        Open(fileName);
        Type(QStringLiteral("x"));
        SetDialogs(nullptr);
        QStringList seen;
        // Finds the real question and answers it with Esc or with No.
        const auto answer = [&](bool esc) {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen << box->text();
            if (esc)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(QMessageBox::No)->click();
        };
        // Each close runs its own modal question, so each needs its own zero-delay timer, armed
        // just before it.
        QTimer::singleShot(0, [&] { answer(true); });
        const bool closedByEsc = Form().close();
        QTimer::singleShot(0, [&] { answer(false); });
        const bool closedByNo = Form().close();
        SetDialogs(FDialogs.get());
        // The real box shows "\n" breaks where the recorded scripted text has "\r\n".
        const QString question = QStringLiteral("Input datafile:") + fileName +
                                 QStringLiteral("\n was changed.\n Do you want to save it?");
        QCOMPARE(seen, (QStringList{question, question}));
        // Esc at the save question keeps the window; No then closes it without writing.
        QVERIFY(!closedByEsc);
        QVERIFY(closedByNo);
        QCOMPARE(ReadBytes(fileName), QByteArray("1\r\n"));
    }

    void okCancelBoxStillClosesWithEsc()
    {
        SetDialogs(nullptr);
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                QTest::keyClick(box, Qt::Key_Escape);
        });
        // An OK/Cancel box, unlike a Yes/No one, closes with Esc, and Esc answers Cancel.
        const TDialogAnswer answer = MessageDlg(QStringLiteral("go on?"), TMessageKind::Error, TMessageButtons::OkCancel);
        SetDialogs(FDialogs.get());
        QVERIFY(answer == TDialogAnswer::Cancel);
    }

    void charactersBeyondLatin1AreNotSaved()
    {
        const QString fileName = MakeFile(QStringLiteral("day.txt"), "first\r\nsecond\r\n");
        Open(fileName);
        Form().InputMemo->SetCursor({1, 3});
        // Typed as a keyboard with these characters types them.
        for (const QChar c : QString::fromUtf8("\u20ac\u00b5")) {
            // Key presses carrying text insert it as typing would: first the euro sign, then the
            // micro sign.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(Form().InputMemo, &press);
        }
        ExpectState(300);
        // The refusal names the line counting from 0 and the first character Latin-1 cannot hold;
        // the micro sign, U+00B5, fits and is not named.
        const QString refused = QStringLiteral("Could not save ") + fileName +
                                QString::fromUtf8(":\r\nLine 1 (counting from 0) holds the character \"\u20ac\" (U+20AC), which a "
                                                  "single-byte (Latin-1) text file cannot hold. Nothing was saved.");
        FDialogs->Answers.push_back(TDialogAnswer::Yes); // the overwrite question
        Form().Save1->trigger();
        QCOMPARE(FDialogs->Texts(), (QStringList{Overwrite(fileName), refused}));
        QCOMPARE(FDialogs->Boxes[1].Kind, QStringLiteral("Error"));
        // The file is not touched at all.
        QCOMPARE(ReadBytes(fileName), QByteArray("first\r\nsecond\r\n"));
        ExpectState(300);
        QCOMPARE(Form().InputLines(), (QStringList{"first", QString::fromUtf8("sec\u20ac\u00b5ond")}));
        // Nor at the question on closing: the window stays, with the text.
        FDialogs->Clear();
        FDialogs->Answers.push_back(TDialogAnswer::Yes);
        // The refused save makes close return false; the save question and then the refusal are
        // shown.
        QVERIFY(!Form().close());
        QCOMPARE(FDialogs->Texts(), (QStringList{WasChanged(fileName), refused}));
        QCOMPARE(ReadBytes(fileName), QByteArray("first\r\nsecond\r\n"));
        ExpectState(300);
        // Without the character the text saves, the Latin-1 one kept as its byte.
        FDialogs->Clear();
        // Removes only the euro sign at column 3; the micro sign stays at the same place.
        Form().InputMemo->ReplaceRange({1, 3}, {1, 4}, QString());
        FDialogs->Answers.push_back(TDialogAnswer::Yes);
        Form().Save1->trigger();
        // The micro sign is written as the single byte 0xB5.
        QCOMPARE(ReadBytes(fileName), QByteArray("first\r\nsec\xb5ond\r\n"));
        ExpectState(200);
    }

    void aLargeFileLoadsInStepsWithTheGauge()
    {
        // About 12 MB: more than one step of the load.
        QByteArray bytes;
        // 200,000 lines of about 60 bytes each.
        for (int i = 0; i < 200000; ++i)
            bytes += "2005 01 01 00 00 00 17310.25 -412.50 46480.75 line " + QByteArray::number(i) + "\r\n";
        const QString fileName = MakeFile(QStringLiteral("large.txt"), bytes);
        // The event loop turns while the file comes in, with the gauge up.
        int turns = 0, turnsWithGauge = 0, lastPercent = -1;
        QTimer tick;
        // A zero-interval timer fires on every turn of the event loop, counting turns and sampling
        // the gauge whenever it is up.
        connect(&tick, &QTimer::timeout, this, [&] {
            ++turns;
            if (QProgressBar* gauge = Form().ProgressGauge()) {
                ++turnsWithGauge;
                lastPercent = gauge->value();
            }
        });
        tick.start(0);
        Form().LoadInputFile(fileName);
        tick.stop();
        // At least two turns with the gauge up, and a percent above 0, show that the load returns
        // to the event loop between steps.
        QVERIFY(turns >= 2);
        QVERIFY(turnsWithGauge >= 2);
        QVERIFY(lastPercent > 0);
        // The gauge is removed once the load ends.
        QVERIFY(Form().ProgressGauge() == nullptr);
        ExpectState(200);
        QCOMPARE(Form().InputLineCount(), 200000);
        QCOMPARE(Form().InputLine(199999), QStringLiteral("2005 01 01 00 00 00 17310.25 -412.50 46480.75 line 199999"));
        const QString copy = Path(QStringLiteral("copy.txt"));
        FDialogs->FileAnswers.push_back(copy);
        Form().Saveas1->trigger();
        // Save as writes all 200,000 lines back byte for byte.
        QCOMPARE(ReadBytes(copy), bytes);
    }

    void selectInputLine()
    {
        Open(MakeFile(QStringLiteral("day.txt"), "first\r\nsecond line\r\nthird\r\n"));
        // The focus is put on the output pane, so the input pane shows its selection while it has
        // no focus.
        Form().OutputMemo->setFocus();
        Form().SelectInputLine(1);
        QCOMPARE(Form().InputMemo->SelectedText(), QStringLiteral("second line"));
        QCOMPARE(Form().InputMemo->Cursor().Line, 1);
        // Selecting a line is no edit: the state stays 200.
        ExpectState(200);
        const QPalette palette = Form().InputMemo->palette();
        // The inactive highlight equals the active one, so the selection looks the same with or
        // without focus.
        QCOMPARE(palette.color(QPalette::Inactive, QPalette::Highlight),
                 palette.color(QPalette::Active, QPalette::Highlight));
    }
};

// The test class is declared in this source file, so the moc output for its Q_OBJECT is included
// right after.
IMF_QT_TEST_MAIN(InputDocumentTest)
#include "inputdocument_test.moc"
