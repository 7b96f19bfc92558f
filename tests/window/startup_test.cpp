// SPDX-License-Identifier: BSD-3-Clause
// Start-up: the settings file's name, the restore when the main window is
// first shown, the save at its close, and the application-wide error handler.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include "window/textpane.h"
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "datafiles/filter.h"
#include "licensetext.h"
#include "qttestmain.h"
#include "scripteddialogs.h"
#include "window/intermagnetform.h"
#include "settings/profilefile.h"
#include "settings/stationsettings.h"
#include "window/application.h"
#include "window/formstorage.h"
#include "window/intermagnetmainform.h"
#include "window/startup.h"
#include "version.h"
#include "windowtesthelpers.h"

namespace {

// Runs the program's event loop as main() does, until something ends it; a loop
// that nothing ends gives up after a while with -99.
int RunEventLoop()
{
    // A single-shot guard of 20000 ms calls exit(-99) if nothing else ends the loop, so a test
    // that expects the loop to end fails on the returned code instead of hanging. exec() returns
    // whatever code the first exit() passed.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-99); });
    guard.start(20000);
    return QCoreApplication::exec();
}

// Builds a std::string vector from a brace list of literals, so FilterCoefTexts can be compared in
// one QCOMPARE.
std::vector<std::string> Texts(std::initializer_list<const char*> texts)
{
    return std::vector<std::string>(texts.begin(), texts.end());
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private:
    // The scripted dialogs install themselves as the program's dialog seam for as long as they
    // live. Creating them in init, before any window, means every box or file dialog a test causes
    // is recorded and answered from the queues.
    std::unique_ptr<TScriptedDialogs> FDialogs;
    // A fresh temporary folder per test, so the settings file FIni does not exist unless a test
    // writes it first.
    std::unique_ptr<QTemporaryDir> FDir;
    QString FIni;

    // Shows the main form and waits until it is exposed, so that checks made afterwards see the
    // window as its first show left it. Tests that check the placement still poll
    // AwaitsFirstPlacement or use QTRY, because the placement can land later.
    void ShowAndRestore(TProgramWindows& windows)
    {
        windows.MainForm().show();
        QVERIFY(QTest::qWaitForWindowExposed(&windows.MainForm()));
    }

private slots:
    void init()
    {
        // The station settings are globals (SamplingMode, the Header strings, FilterCoefs). They
        // are reset before and after each test so that no value read from one test's ini file
        // leaks into the next.
        ResetSettings();
        FDialogs = std::make_unique<TScriptedDialogs>();
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        FIni = FDir->filePath(QStringLiteral("imfencoder.ini"));
    }
    void cleanup()
    {
        // Resetting the dialogs uninstalls the seam before the folder, and any settings file in
        // it, is removed.
        FDialogs.reset();
        FDir.reset();
        ResetSettings();
    }

    // Only a dot in the file name itself counts as an extension. "imfencoder.exe" loses ".exe",
    // while "/opt/imf.1/prog" keeps its dotted folder and simply gains ".ini".
    void settingsFileName_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("ini");
        QTest::newRow("no extension") << "/opt/imf/imfencoder" << "/opt/imf/imfencoder.ini";
        QTest::newRow("an extension") << "/opt/imf/imfencoder.exe" << "/opt/imf/imfencoder.ini";
        QTest::newRow("dotted folder") << "/opt/imf.1/prog" << "/opt/imf.1/prog.ini";
    }
    void settingsFileName()
    {
        QFETCH(QString, program);
        QFETCH(QString, ini);
        QCOMPARE(SettingsFileNameFor(program), ini);
    }

    void windowsAndMenusAtStart()
    {
        // An empty argument list, so no input file is opened at start.
        TProgramWindows windows(FIni, {});
        TIntermagnetMainForm& form = windows.MainForm();
        QCOMPARE(form.windowTitle(), QStringLiteral("Text datafile to Intermagnet format encoder"));
        QCOMPARE(form.objectName(), QStringLiteral("IntermagnetMainForm"));
        QCOMPARE(windows.Form().windowTitle(), QStringLiteral("INTERMAGNET parameters"));
        QVERIFY(!windows.Form().isVisible());

        struct TItem {
            const char* Name;
            const char* Caption;
            bool Enabled;
        };
        // Each action is found by its object name and checked for its caption (the & marks the
        // accelerator letter) and its enabled state. With nothing loaded, the save items and Stop
        // and Pause start disabled.
        const TItem items[] = {{"Open1", "&Open", true},      {"Save1", "&Save", false},
                               {"Saveas1", "Save &as...", false}, {"Exit1", "E&xit", true},
                               {"Options1", "&Options", true}, {"Iaga20021", "&IAGA-2002", true},
                               {"Start1", "&Start", true},
                               {"Stop1", "S&top", false},     {"Pause1", "&Pause", false},
                               {"Open2", "Open", true},       {"Save2", "Save", false},
                               {"Saveas2", "Save as...", false}};
        for (const TItem& item : items) {
            auto* action = form.findChild<QAction*>(QLatin1String(item.Name));
            QVERIFY2(action, item.Name);
            QCOMPARE(action->text(), QLatin1String(item.Caption));
            QVERIFY2(action->isEnabled() == item.Enabled, item.Name);
        }
        // The menu bar: the File submenu, then five commands on the bar itself, then Help.
        const QList<QAction*> bar = form.menuBar()->actions();
        // Seven entries: the File submenu, five plain commands (Options, IAGA-2002, Start, Stop,
        // Pause), then the Help submenu.
        QCOMPARE(bar.size(), 7);
        QCOMPARE(bar[0], form.File1->menuAction());
        QCOMPARE(bar[0]->text(), QStringLiteral("&File"));
        QCOMPARE(bar[1], form.Options1);
        QCOMPARE(bar[2], form.Iaga20021);
        QCOMPARE(bar[3], form.Start1);
        QCOMPARE(bar[4], form.Stop1);
        QCOMPARE(bar[5], form.Pause1);
        // Entries 1 to 5 are commands clicked on the bar itself, so none of them may carry a
        // submenu.
        for (int i = 1; i < 6; ++i)
            QVERIFY(!bar[i]->menu());
        QCOMPARE(bar[6], form.Help1->menuAction());
        QCOMPARE(bar[6]->text(), QStringLiteral("&Help"));
        QCOMPARE(form.Help1->actions(), QList<QAction*>{form.About1});
        QCOMPARE(form.About1->text(), QStringLiteral("&About imfencoder..."));
        const QList<QAction*> file = form.File1->actions();
        // Eight entries in order: Open, Recent files, Save, Save as, Output folder, Show output
        // folder, a separator, Exit. Recent files starts disabled while the list is empty.
        QCOMPARE(file.size(), 8);
        QCOMPARE(file[0], form.Open1);
        QCOMPARE(file[1], form.Recentfiles1->menuAction());
        QCOMPARE(file[1]->text(), QStringLiteral("Recent files..."));
        QVERIFY(!file[1]->isEnabled());
        QCOMPARE(file[2], form.Save1);
        QCOMPARE(file[3], form.Saveas1);
        QCOMPARE(file[4], form.OutputFolder1);
        QCOMPARE(file[4]->text(), QStringLiteral("Output &folder..."));
        QVERIFY(file[4]->isEnabled());
        QCOMPARE(file[5], form.ShowOutputFolder1);
        QCOMPARE(file[5]->text(), QStringLiteral("S&how output folder"));
        QVERIFY(!file[5]->isEnabled());
        // The separator is checked by its object name N3 as well, since findChild lookups rely on
        // such names.
        QVERIFY(file[6]->isSeparator());
        QCOMPARE(file[6]->objectName(), QStringLiteral("N3"));
        QCOMPARE(file[7], form.Exit1);
        // The standard keys of the items that have a standard meaning.
        QCOMPARE(form.Open1->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        QCOMPARE(form.Save1->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        QCOMPARE(form.Saveas1->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
        QCOMPARE(form.Exit1->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        QCOMPARE(form.InputPopupMenu1->actions(), (QList<QAction*>{form.Open2, form.Save2, form.Saveas2}));
        // With Qt::CustomContextMenu the pane emits customContextMenuRequested instead of showing
        // Qt's default edit menu, which is how InputPopupMenu1 can appear there.
        QCOMPARE(form.InputMemo->contextMenuPolicy(), Qt::CustomContextMenu);

        // These objects must exist under these exact names, because the tests and the stored
        // window layout look them up by name.
        for (const char* name : {"MainMenu1", "File1", "Recentfiles1", "Splitter1", "Panel1", "InputLabel",
                                 "InputMemo", "Panel2", "Label1", "OutputMemo", "StatusBar1", "StatusPanel0",
                                 "StatusPanel1", "InputPopupMenu1"})
            QVERIFY2(form.findChild<QObject*>(QLatin1String(name)), name);
        QCOMPARE(form.InputLabel->text(), QStringLiteral("INPUT (Text datafile): "));
        QCOMPARE(form.Label1->text(), QStringLiteral("OUTPUT: "));
    }

    // The keys reach their items through the window, as the operator presses them.
    void standardKeysOpenSaveAndQuit()
    {
        TProgramWindows windows(FIni, {});
        TIntermagnetMainForm& form = windows.MainForm();
        ShowAndRestore(windows);
        // Shortcuts in a window context only fire in the active window, so the test waits for
        // activation before sending keys.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const QString data = FDir->filePath(QStringLiteral("day.txt"));
        QVERIFY(WriteBytes(data, "line\n"));

        // The answer is queued before Ctrl+O, so the open dialog named OpenDialogDATA takes it and
        // the file is loaded.
        FDialogs->FileAnswers.push_back(data);
        QTest::keySequence(&form, QKeySequence(QStringLiteral("Ctrl+O")));
        QCOMPARE(FDialogs->FileDialogs.size(), std::size_t(1));
        QCOMPARE(FDialogs->FileDialogs[0].Name, QStringLiteral("OpenDialogDATA"));
        QCOMPARE(form.InputFileName(), data);

        form.InputMemo->setFocus();
        // The cursor goes to the end of "line\n" so that the typed "more" starts a second line.
        // The edit turns the document state to dsModified.
        form.InputMemo->MoveToEnd();
        QTest::keyClicks(form.InputMemo, QStringLiteral("more"));
        QCOMPARE(form.DocState(), dsModified);
        // Save asks before overwriting even the document's own file. Yes lets it write, and the
        // saved text "line\nmore\n" shows the last line gets a line end on save.
        FDialogs->Answers.push_back(TDialogAnswer::Yes);
        QTest::keySequence(&form, QKeySequence(QStringLiteral("Ctrl+S")));
        QCOMPARE(FDialogs->Texts(), QStringList{QStringLiteral("Are you sure you want to overwrite ") + data + QStringLiteral(" ?")});
        QCOMPARE(ReadBytes(data), QByteArray("line\nmore\n"));
        QCOMPARE(form.DocState(), dsUnchanged);

        // Save as: its dialog.
        FDialogs->FileAnswers.push_back(std::nullopt);
        QTest::keySequence(&form, QKeySequence(QStringLiteral("Ctrl+Shift+S")));
        QCOMPARE(FDialogs->FileDialogs.size(), std::size_t(2));
        QCOMPARE(FDialogs->FileDialogs[1].Name, QStringLiteral("SaveDialog1"));

        QTest::keySequence(&form, QKeySequence(QStringLiteral("Ctrl+Q")));
        // QTRY, because the window may go only once the event loop has handled the close.
        QTRY_VERIFY(!form.isVisible());
    }

    void theAboutBoxTellsNameVersionFormatsSettingsAndLicence()
    {
        TProgramWindows windows(FIni, {});
        TIntermagnetMainForm& form = windows.MainForm();
        ShowAndRestore(windows);
        form.About1->trigger();
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
        const TShownBox& box = FDialogs->Boxes[0];
        QCOMPARE(box.Kind, QStringLiteral("About"));
        QCOMPARE(box.Caption, QStringLiteral("About imfencoder"));
        QVERIFY2(box.Text.startsWith(QStringLiteral("imfencoder " IMF_VERSION "\n")), qPrintable(box.Text));
        QVERIFY(QStringLiteral(IMF_VERSION).contains(QLatin1Char('.')));
        // The About text must name the formats, both output trees under RunBaseDir with their
        // yyyy/mm layout, and the settings file in use.
        for (const QString& part : {QStringLiteral("IMFV1.22"), QStringLiteral("IAGA-2002"),
                                    form.RunBaseDir() + QStringLiteral("INTERMAGNET/yyyy/mm/"),
                                    form.RunBaseDir() + QStringLiteral("IAGA2002/yyyy/mm/"), FIni})
            QVERIFY2(box.Text.contains(part), qPrintable(part + QStringLiteral(" in ") + box.Text));
        // The licence's name and the copyright in the text; the whole licence as LICENSE words
        // it (lines may be joined otherwise) behind Show Details.
        QVERIFY2(box.Text.endsWith(QStringLiteral("\n\nBSD 3-Clause License\n\nCopyright (c) 2026, The imfencoder "
                                                  "developers\n\nThe licence's terms: Show Details.")),
                 qPrintable(box.Text));
        QFile licence(QStringLiteral(IMF_SOURCE_DIR "/LICENSE"));
        QVERIFY(licence.open(QIODevice::ReadOnly | QIODevice::Text));
        // simplified() collapses all whitespace runs to single spaces, so line wrapping
        // differences between LICENSE and the shown licence cannot fail the compare.
        const QString licenceText = QString::fromUtf8(licence.readAll()).simplified();
        QVERIFY(licenceText.startsWith(QStringLiteral("BSD 3-Clause License Copyright (c) 2026, The imfencoder developers")));
        QCOMPARE(box.Details.simplified(), licenceText);
    }

    void theQtAboutBoxKeepsTheLicenceBehindShowDetails()
    {
        TProgramWindows windows(FIni, {});
        TIntermagnetMainForm& form = windows.MainForm();
        ShowAndRestore(windows);
        // With the seam removed, the real QMessageBox is shown. The zero timer fires inside the
        // box's own modal loop, reads it and clicks OK. If no modal box is active, the lambda does
        // nothing and the compares below fail.
        SetDialogs(nullptr);
        QString name, text, details;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            name = box->objectName();
            text = box->text();
            details = box->detailedText();
            box->button(QMessageBox::Ok)->click();
        });
        form.About1->trigger();
        // The seam goes back before the checks, so cleanup and any later box find the recorder
        // again.
        SetDialogs(FDialogs.get());
        QCOMPARE(name, QStringLiteral("AboutBox"));
        QCOMPARE(text, form.AboutText());
        QCOMPARE(details, QString::fromUtf8(ImfLicenseText));
        QVERIFY(details.startsWith(QStringLiteral("BSD 3-Clause License\n\nCopyright (c) 2026")));
    }

    void panesAndLayout()
    {
        TProgramWindows windows(FIni, {});
        TIntermagnetMainForm& form = windows.MainForm();
        ShowAndRestore(windows);
        // The first placement fits the screen (layout_test tells what it shows on which screen).
        QTRY_VERIFY(!form.AwaitsFirstPlacement());
        QVERIFY(form.screen()->availableGeometry().contains(form.frameGeometry()));
        QVERIFY(form.Panel1->height() >= 100);
        QCOMPARE(form.Splitter1->orientation(), Qt::Vertical);
        QCOMPARE(form.Splitter1->handleWidth(), 3);
        QCOMPARE(form.Panel1->minimumHeight(), 100);
        QCOMPARE(form.Panel2->minimumHeight(), 100);
        QCOMPARE(form.Panel1->minimumWidth(), 400);
        QCOMPARE(form.InputLabel->pos(), QPoint(8, 8));
        QCOMPARE(form.InputMemo->pos(), QPoint(8, 32));
        QCOMPARE(form.OutputMemo->pos(), QPoint(8, 32));
        QCOMPARE(form.StatusPanel0->width(), 200);
        QCOMPARE(form.StatusPanel0->text(), QString());
        QVERIFY(form.StatusPanel1->width() >= 50);
        for (TTextPane* pane : {form.InputMemo, form.OutputMemo}) {
            QVERIFY(pane->font().bold());
            QCOMPARE(pane->font().pixelSize(), 17);
            QCOMPARE(pane->font().family(), QStringLiteral("Courier New"));
            QCOMPARE(pane->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(pane->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        }
        // The input label stops at the panel's right edge.
        form.resize(800, 300);
        // The label's maximum width follows the panel: panel width minus the label's x of 8 minus
        // 2. It is recomputed after the resize, which is why QTRY is used.
        QTRY_COMPARE(form.InputLabel->maximumWidth(), form.Panel1->width() - form.InputLabel->x() - 2);
    }

    void noSettingsFileGivesDefaults()
    {
        QVERIFY(!QFile::exists(FIni));
        QRect client;
        int panel1 = 0;
        {
            TProgramWindows windows(FIni, {});
            ShowAndRestore(windows);
            QVERIFY(FDialogs->Boxes.empty());
            // Without a file the header texts default to their own field names ("IDC", "COMP" and
            // so on), sampling mode 0, and no filter.
            QCOMPARE(SamplingMode, 0);
            QCOMPARE(HeaderIDC, std::string("IDC"));
            QCOMPARE(HeaderCOMP, std::string("COMP"));
            QCOMPARE(HeaderGIN, std::string("GIN"));
            QCOMPARE(HeaderCOLA, std::string("COLA"));
            QCOMPARE(HeaderLONG, std::string("LONG"));
            QCOMPARE(HeaderDECBAS, std::string("DECBAS"));
            QVERIFY(FilterCoefs.empty());
            QVERIFY(FilterCoefTexts.empty());
            // DocState 100 stands with "no file" in the status panel when nothing is loaded.
            QCOMPARE(windows.MainForm().DocState(), 100);
            QCOMPARE(windows.MainForm().StatusPanel1->text(), QStringLiteral("no file"));
            // Merely starting writes nothing; the settings file first appears at close.
            QVERIFY(!QFile::exists(FIni));
            QTRY_VERIFY(!windows.MainForm().AwaitsFirstPlacement());
            client = windows.MainForm().geometry();
            panel1 = windows.MainForm().Panel1->height();
            QVERIFY(windows.MainForm().close());
            QVERIFY(FDialogs->Boxes.empty());
        }
        // The file is read only after the windows are gone, because the save happens as they
        // close.
        const TProfileFile ini(FIni.toStdString());
        QCOMPARE(ini.ReadString("Intermagnet", "IDC", ""), std::string("IDC"));
        QCOMPARE(ini.ReadString("Intermagnet", "minuteor5seconds", ""), std::string("0"));
        // An empty filter writes no Filter section at all.
        QVERIFY(!ini.SectionExists("Filter"));
        // The window's own area is kept, as it comes back.
        QCOMPARE(ini.ReadString("TIntermagnetMainForm", "NormPos", ""),
                 QStringLiteral("%1,%2,%3,%4")
                     .arg(client.left())
                     .arg(client.top())
                     .arg(client.left() + client.width())
                     .arg(client.top() + client.height())
                     .toStdString());
        QCOMPARE(ini.ReadString("TIntermagnetMainForm", "Panel1_Height", ""), std::to_string(panel1));
        for (const char* key : {"FormVersion", "Flags", "ShowCmd", "PixelsPerInch", "MinMaxPos", "Visible"})
            QVERIFY2(ini.ValueExists("TIntermagnetMainForm", key), key);
    }

    void settingsAreRestoredAndSaved()
    {
        QVERIFY(WriteBytes(FIni, "[Intermagnet]\r\nminuteor5seconds=1\r\nIDC=ABCDE\r\nDECBAS=1234567\r\n"
                                 "[Filter]\r\nC0=+5.0e-1\r\nC1=0.25\r\nC3=7\r\n"));
        {
            TProgramWindows windows(FIni, {});
            ShowAndRestore(windows);
            QCOMPARE(SamplingMode, 1);
            // Values longer than their field are cut on load: "ABCDE" becomes "ABC" and "1234567"
            // becomes "123456".
            QCOMPARE(HeaderIDC, std::string("ABC"));
            QCOMPARE(HeaderDECBAS, std::string("123456"));
            // Coefficients are read from C0 upward and stop at the first missing key. C2 is
            // absent, so C3=7 is never loaded. The texts are kept exactly as written ("+5.0e-1"),
            // beside their parsed values.
            QCOMPARE(FilterCoefTexts, Texts({"+5.0e-1", "0.25"}));
            QCOMPARE(FilterCoefs, (std::vector<double>{0.5, 0.25}));
            QVERIFY(windows.MainForm().close());
        }
        const TProfileFile ini(FIni.toStdString());
        // The save writes the texts back unchanged and leaves C3 in the file even though it was
        // not loaded. IDC goes out as the cut "ABC".
        QCOMPARE(ini.ReadString("Filter", "C0", ""), std::string("+5.0e-1"));
        QCOMPARE(ini.ReadString("Filter", "C3", ""), std::string("7"));
        QCOMPARE(ini.ReadString("Intermagnet", "IDC", ""), std::string("ABC"));
    }

    void placementComesBackAfterRestart()
    {
        const QString openDir = FDir->filePath(QStringLiteral("in"));
        const QString saveDir = FDir->filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(openDir) && QDir().mkpath(saveDir));
        const QString data = FDir->filePath(QStringLiteral("day.txt"));
        QVERIFY(WriteBytes(data, "line\r\n"));
        {
            TProgramWindows windows(FIni, {});
            TIntermagnetMainForm& form = windows.MainForm();
            ShowAndRestore(windows);
            form.setGeometry(100, 120, 600, 420); // frame and all on the 800-pixel screen
            QTRY_COMPARE(form.geometry(), QRect(100, 120, 600, 420));
            // The splitter's 3-pixel handle sits between the panels, so giving the first panel 150
            // leaves height - 153 for the second.
            form.Splitter1->setSizes({150, form.Splitter1->height() - 153});
            QCOMPARE(form.Panel1->height(), 150);
            form.OpenDialogDATA.InitialDir = openDir;
            form.SaveDialog1.InitialDir = saveDir;
            // Loading a file puts it on the recent files list, which the restart below finds
            // again.
            form.LoadInputFile(data);

            TIntermagnetForm& dialog = windows.Form();
            // The Options dialog runs modally, so a zero timer moves it and presses OK from inside
            // its loop. OK is what makes its placement stored.
            QTimer::singleShot(0, &dialog, [&] {
                dialog.setGeometry(60, 70, 680, 493);
                dialog.OKBtn->click();
            });
            form.Options1Click();
            QVERIFY(!dialog.isVisible());
            QVERIFY(form.close());
        }
        // Resetting the globals here proves that everything checked next came from the settings
        // file, not from the first session's memory.
        ResetSettings();
        TProgramWindows windows(FIni, {});
        TIntermagnetMainForm& form = windows.MainForm();
        ShowAndRestore(windows);
        QTRY_COMPARE(form.geometry(), QRect(100, 120, 600, 420));
        QTRY_COMPARE(form.Panel1->height(), 150);
        QCOMPARE(form.OpenDialogDATA.InitialDir, openDir);
        QCOMPARE(form.SaveDialog1.InitialDir, saveDir);
        QCOMPARE(form.RecentFiles().Items(), std::vector<std::string>{data.toStdString()});
        QVERIFY(form.Recentfiles1->menuAction()->isEnabled());
        // After a restart the file is only on the recent list; it is not reopened, so the state is
        // again "no file" (100).
        QCOMPARE(form.DocState(), 100);

        TIntermagnetForm& dialog = windows.Form();
        QPoint shownAt;
        QTimer::singleShot(0, &dialog, [&] {
            shownAt = dialog.geometry().topLeft();
            dialog.CancelBtn->click();
        });
        form.Options1Click();
        QCOMPARE(shownAt, QPoint(60, 70));
        QCOMPARE(dialog.size(), QSize(680, 493));
        const TProfileFile ini(FIni.toStdString());
        // The dialog's NormPos follows the same right = left + width rule: 60 + 680 = 740 and 70 +
        // 493 = 563.
        QCOMPARE(ini.ReadString("intermagnet", "NormPos", ""), std::string("60,70,740,563"));
    }

    void placementFromALargerScreenComesBackIntoView_data()
    {
        QTest::addColumn<QByteArray>("normPos");
        QTest::newRow("a second monitor to the right") << QByteArray("3000,200,3700,620");
        QTest::newRow("far above and left") << QByteArray("-2500,-1800,-1800,-1380");
        QTest::newRow("larger than the screen") << QByteArray("-100,-100,5000,4000");
        QTest::newRow("only a corner in view") << QByteArray("740,540,1440,960");
    }
    void placementFromALargerScreenComesBackIntoView()
    {
        QFETCH(QByteArray, normPos);
        // The same stored placement is given to the main window and to the dialog, so both must be
        // brought back into the screen's available area.
        QVERIFY(WriteBytes(FIni, "[TIntermagnetMainForm]\r\nNormPos=" + normPos + "\r\n[intermagnet]\r\nNormPos=" +
                                     normPos + "\r\n"));
        TProgramWindows windows(FIni, {});
        ShowAndRestore(windows);
        const QRect area = windows.MainForm().screen()->availableGeometry();
        const QRect frame = windows.MainForm().frameGeometry();
        // The clamped placement may be applied after the first show, so the check polls. The
        // message gives the frame and the area if it fails.
        QTRY_VERIFY2(area.contains(windows.MainForm().frameGeometry()),
                     qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                    .arg(frame.x())
                                    .arg(frame.y())
                                    .arg(frame.width())
                                    .arg(frame.height())
                                    .arg(area.width())
                                    .arg(area.height())));
        // The dialog too, keeping its fixed size.
        TIntermagnetForm& dialog = windows.Form();
        QRect shownAt;
        QTimer::singleShot(0, &dialog, [&] {
            shownAt = dialog.geometry();
            dialog.CancelBtn->click();
        });
        windows.MainForm().Options1Click();
        // The dialog is moved into view but keeps its fixed 680x493 size.
        QCOMPARE(shownAt.size(), QSize(680, 493));
        QVERIFY(area.contains(shownAt));
    }

    void clampKeepsARectangleThatFits_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QRect>("clamped");
        const QRect area(0, 0, 800, 600);
        QTest::newRow("inside") << QRect(10, 20, 300, 200) << QRect(10, 20, 300, 200);
        // Rows on an 800x600 area: past the right, x = 800 - 300 = 500. Above, y -50 moves to 0.
        // Too wide, the width is cut to 800 and x moves to 0.
        QTest::newRow("past the right") << QRect(700, 20, 300, 200) << QRect(500, 20, 300, 200);
        QTest::newRow("above") << QRect(10, -50, 300, 200) << QRect(10, 0, 300, 200);
        QTest::newRow("too wide") << QRect(-10, 20, 1000, 200) << QRect(0, 20, 800, 200);
    }
    void clampKeepsARectangleThatFits()
    {
        QFETCH(QRect, rect);
        QFETCH(QRect, clamped);
        QCOMPARE(TFormStorage::ClampInto(rect, QRect(0, 0, 800, 600)), clamped);
    }

    void maximizedWindowComesBackMaximized()
    {
        // ShowCmd=3 makes the window come back maximized, with the normal geometry 700x500 taken
        // from NormPos (710 - 10, 520 - 20).
        QVERIFY(WriteBytes(FIni, "[TIntermagnetMainForm]\r\nShowCmd=3\r\nNormPos=10,20,710,520\r\n"));
        TProgramWindows windows(FIni, {});
        ShowAndRestore(windows);
        QVERIFY(windows.MainForm().windowState() & Qt::WindowMaximized);
        QCOMPARE(windows.MainForm().normalGeometry(), QRect(10, 20, 700, 500));
        QVERIFY(windows.MainForm().close());
        const TProfileFile ini(FIni.toStdString());
        // Closing while maximized writes back the same ShowCmd and the normal placement, not the
        // maximized one.
        QCOMPARE(ini.ReadString("TIntermagnetMainForm", "ShowCmd", ""), std::string("3"));
        QCOMPARE(ini.ReadString("TIntermagnetMainForm", "NormPos", ""), std::string("10,20,710,520"));
    }

    void badCoefficientEndsTheProgram()
    {
        // "0,5" does not parse as a number, so reading the filter fails at C1.
        QVERIFY(WriteBytes(FIni, "[Intermagnet]\r\nIDC=ABC\r\n"
                                 "[Filter]\r\nC0=1\r\nC1=0,5\r\nC2=3\r\n"));
        {
            // The file named on the command line must never be opened, since start-up stops at the
            // settings (DocState 0, empty status).
            TProgramWindows windows(FIni, {QStringLiteral("ignored.txt")});
            windows.ShowWhenLoopRuns();
            // The failure shows the ini error box, then passes on to the application-wide handler,
            // which shows its two boxes and ends the loop with ExceptionExitCode.
            QCOMPARE(RunEventLoop(), TImfApplication::ExceptionExitCode);

            QCOMPARE(FDialogs->Boxes.size(), std::size_t(3));
            QCOMPARE(FDialogs->Boxes[0].Kind, QStringLiteral("Error"));
            QCOMPARE(FDialogs->Boxes[0].Text, QStringLiteral("Error in ini-file:") + FIni);
            QVERIFY(FDialogs->Boxes[0].Buttons == TMessageButtons::Ok);
            QCOMPARE(FDialogs->Boxes[1].Kind, QStringLiteral("Information"));
            QCOMPARE(FDialogs->Boxes[1].Text, QStringLiteral("Exception detected!"));
            QCOMPARE(FDialogs->Boxes[2].Kind, QStringLiteral("Exception"));
            QCOMPARE(FDialogs->Boxes[2].Caption, TImfApplication::Title());

            // What was read before the bad text stays; the steps after the settings never ran.
            QCOMPARE(HeaderIDC, std::string("ABC"));
            // What was read before the failure stays: the text "0,5" is kept and its value
            // recorded as 0, while C2 is never reached.
            QCOMPARE(FilterCoefTexts, Texts({"1", "0,5"}));
            QCOMPARE(FilterCoefs, (std::vector<double>{1, 0}));
            QCOMPARE(windows.MainForm().DocState(), 0);
            QCOMPARE(windows.MainForm().StatusPanel1->text(), QString());
        }
        // The late save as the window goes: placement and texts, the filter left as it was.
        const TProfileFile ini(FIni.toStdString());
        QVERIFY(ini.ValueExists("TIntermagnetMainForm", "NormPos"));
        QCOMPARE(ini.ReadString("Intermagnet", "IDC", ""), std::string("ABC"));
        QCOMPARE(ini.ReadString("Filter", "C1", ""), std::string("0,5"));
        QCOMPARE(ini.ReadString("Filter", "C2", ""), std::string("3"));
    }

    void appExceptionShowsTwoBoxesThenEndsTheLoop_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // The handler appends a full stop unless the message already ends with one; a "!" still
        // gets one, giving "!.".
        QTest::newRow("no full stop") << "Disk on fire" << "Disk on fire.";
        QTest::newRow("full stop") << "Disk on fire." << "Disk on fire.";
        QTest::newRow("exclamation") << "Disk on fire!" << "Disk on fire!.";
    }
    void appExceptionShowsTwoBoxesThenEndsTheLoop()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        // An exception thrown from a slot in the loop reaches the application's handler, which
        // shows "Exception detected!", then the message box, then ends the loop.
        QTimer::singleShot(0, qApp, [message] { throw std::runtime_error(message.toStdString()); });
        // The failing handler ends the loop; nothing else would.
        QCOMPARE(RunEventLoop(), TImfApplication::ExceptionExitCode);
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(2));
        QCOMPARE(FDialogs->Boxes[0].Kind, QStringLiteral("Information"));
        QCOMPARE(FDialogs->Boxes[0].Caption, QStringLiteral("Information"));
        QCOMPARE(FDialogs->Boxes[0].Text, QStringLiteral("Exception detected!"));
        QVERIFY(FDialogs->Boxes[0].Buttons == TMessageButtons::Ok);
        QCOMPARE(FDialogs->Boxes[1].Kind, QStringLiteral("Exception"));
        QCOMPARE(FDialogs->Boxes[1].Caption, QStringLiteral("window_startup_test"));
        QCOMPARE(FDialogs->Boxes[1].Text, shown);
    }

    void failingSaveAtCloseGoesToAppException()
    {
        // "plain" is an ordinary file, so a settings file inside it cannot be created. The save at
        // close throws, the handler ends the loop, and the shown message names the ini path.
        QVERIFY(WriteBytes(FDir->filePath(QStringLiteral("plain")), "x"));
        const QString ini = FDir->filePath(QStringLiteral("plain/imfencoder.ini"));
        TProgramWindows windows(ini, {});
        windows.ShowWhenLoopRuns();
        QTimer::singleShot(0, &windows.MainForm(), [&] { windows.MainForm().close(); });
        QCOMPARE(RunEventLoop(), TImfApplication::ExceptionExitCode);
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(2));
        QCOMPARE(FDialogs->Boxes[0].Text, QStringLiteral("Exception detected!"));
        QCOMPARE(FDialogs->Boxes[1].Kind, QStringLiteral("Exception"));
        QVERIFY2(FDialogs->Boxes[1].Text.contains(ini), qPrintable(FDialogs->Boxes[1].Text));
    }
};

IMF_QT_TEST_MAIN(StartupTest)
#include "startup_test.moc"
