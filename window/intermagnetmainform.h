// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The main window: the menus, the panes and the status bar, the settings
// restore and save around the window's life, and the parts it owns, each a class
// of its own: the input document, the run control and the plot side.
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

#include "settings/recentfiles.h"
#include "window/dialogs.h"
#include "window/formstorage.h"
#include "window/inputdocument.h"

class QAction;
class QLabel;
class QMimeData;
class QMenu;
class QProgressBar;
class QSplitter;
class QStatusBar;
class TFindBar;
class TIntermagnetForm;
class TPlotSide;
class TPlotView;
class TProfileFile;
class TRunControl;
class TStatusGauge;
class TTextPane;


class TIntermagnetMainForm : public QMainWindow {
    Q_OBJECT
public:
    // iniFileName: the settings file; arguments: the command line without the program's name.
    TIntermagnetMainForm(const QString& iniFileName, const QStringList& arguments);
    ~TIntermagnetMainForm() override;

    // The parameters dialog, created after this window; owned as a child.
    void SetParametersDialog(TIntermagnetForm* form) { IntermagnetForm = form; }

    int DocState() const;
    // No placement came from the settings file, and the window has not been placed for its screen yet.
    bool AwaitsFirstPlacement() const { return FFirstPlacement; }
    // A file is coming in (LoadInputFile has not returned yet).
    bool Loading() const { return FLoading; }
    const QString& InputFileName() const;
    const TRecentFiles& RecentFiles() const { return MRU_Data; }
    const QStringList& CommandLine() const { return FCommandLine; }

    // The pane's lines as they would be saved: a final line break opens no further line.
    QStringList InputLines() const;
    // The same lines one at a time, without copying the whole text.
    int InputLineCount() const;
    QString InputLine(int lineIndex) const;
    // Selects the whole text of input line lineIndex and scrolls it into view.
    void SelectInputLine(int lineIndex);

    // The input document's state, shown in the status bar and the save items.
    void SetDocState(int state);
    void LoadInputFile(const QString& fileName);
    void SaveInputFile();
    // Offers to save a changed text (Yes, No, or Cancel to go back to it). False when the
    // operator went back, or chose to save and the write failed: the text is then still
    // changed and must not be thrown away, and what asked does not go on.
    bool AskSaveChanges();
    void FormCloseQuery(bool& canClose);

    // The run control: the conversion of the input document and its account.
    TRunControl& RunControl() const { return *FRunControl; }
    // The progress gauge; exists only during a run or a large file's load.
    QProgressBar* ProgressGauge() const;
    // Where a run puts its INTERMAGNET tree: the folder chosen under File, Output folder,
    // or else the default folder; with a trailing separator.
    QString RunBaseDir() const;
    void SetRunBaseDir(const QString& dir) { FRunBaseDir = dir; }
    // The folder that the output tree and the file dialogs start from while the operator
    // has chosen none: the program's folder when the program keeps its files beside
    // itself (the default), otherwise the user's home.
    void SetDefaultFolder(const QString& dir) { FDefaultFolder = dir; }
    QString DefaultFolder() const;
    // The status bar's account of how the last run ended; empty once the operator acts again.
    QString RunEndText() const;
    // The About box's text: the program and its version, what it writes, where its settings are,
    // the licence's name and the copyright.
    QString AboutText() const;
    void ClearRunEnd();

signals:
    // A run has begun (after Start's checks, with the worker started).
    void RunStarted();
    // A file coming in has got as far as percent (0 to 100); on the main thread, during LoadInputFile.
    void LoadProgress(int percent);

public:
    // Components, named as the window's parts are named.
    QMenu* File1;
    QAction* Open1;
    QMenu* Recentfiles1;
    QAction* Save1;
    QAction* Saveas1;
    QAction* OutputFolder1;
    QAction* ShowOutputFolder1; // opens the folder of the last run's last file
    QAction* N3;
    QAction* Exit1;
    QMenu* Help1;
    QAction* About1;
    QAction* Options1;
    QAction* Iaga20021;
    QAction* Start1;
    QAction* Stop1;
    QAction* Pause1;
    QSplitter* Splitter1;
    QWidget* Panel1;
    QLabel* InputLabel;
    TTextPane* InputMemo;
    QWidget* Panel2;
    QLabel* Label1;
    TTextPane* OutputMemo;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;
    // How the last run ended, until the operator's next action.
    QLabel* RunEndPanel;
    QMenu* InputPopupMenu1;
    QAction* Open2;
    QAction* Save2;
    QAction* Saveas2;
    // Editing the input text, in the same menu and by their keys while the input panel has them.
    QAction* Undo2;
    QAction* Redo2;
    QAction* Find1;
    QAction* FindNext1;
    QAction* FindPrevious1;
    QAction* GoToLine1;
    TFindBar* FindBar;
    TFileDialog OpenDialogDATA;
    TFileDialog SaveDialog1;
    TFileDialog OutputFolderDialog;
    // The plot beside the output pane: the plot side's widgets.
    QSplitter* Splitter2;
    TPlotView* PlotView;
    QAction* SavePlotAs1;
    TIntermagnetForm* IntermagnetForm = nullptr;

public slots:
    void Open1Click();
    void MRU_DataClick(const QString& recentName);
    void Save1Click();
    void Saveas1Click();
    void OutputFolder1Click();
    void Exit1Click();
    void ShowOutputFolder1Click();
    void About1Click();
    void Options1Click();
    void Iaga20021Click();
    void InputMemo1Change();
    void Panel1Resize();
    // Handed to the run control.
    void Start1Click();
    void Pause1Click();
    void Stop1Click();
    void SavePlotAs1Click();
    // Asks for a line number (counting from 0) and puts the caret at that line's start.
    void GoToLine1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildMenus();
    void BuildEditActions();
    // The file a drop would open: one local file while Open is possible; empty otherwise.
    QString DroppedFile(const QMimeData* data) const;
    void BuildPanes();
    void BuildPlot();
    void BuildRunControl();
    int PlotViewWidth() const;
    void SetPlotViewWidth(int width);
    void RebuildRecentMenu();
    void WindowExposed();
    // With no placement stored: a size that shows an IMFV1.22 line whole in the output pane, a
    // dozen lines in each pane and the plot beside, as far as the screen allows, in its middle.
    void FirstPlacement();
    // A maximized window restored: the stored pane sizes are set again once it has its size.
    void KeepStoredSplits();
    // Loads fileName into the input pane (and its samples into the plot) on a thread of its own,
    // the event loop turning meanwhile; between BeginLoading and EndLoading. Abandoned: the event
    // loop was told to end first.
    enum class TLoadResult { Loaded, Failed, Abandoned };
    TLoadResult ReadInputText(const QString& fileName, TFileReadError& error);
    // What may not happen while a file comes in waits or is disabled, and the status says so.
    void BeginLoading(const QString& fileName);
    void EndLoading();
    // Start and close asked during a load, done once it has ended.
    void DoWhatWaitedForTheLoad();
    void ShowRunEnd();
    // Start's check of an IAGA-2002 input's header against the settings: false (after
    // an Error box naming both codes) for another station; a box, and true, for other elements.
    bool CheckInputStation(int lineCount);
    void ShowDocState(int state);
    int Panel1Height() const;
    void SetPanel1Height(int height);

    // Form storage: placement, recent files and stored properties, then the handlers.
    void RestoreFormStorage();
    void SaveFormStorage();
    void FormStorage1RestorePlacement(const TProfileFile& ini);
    void FormStorage1SavePlacement(TProfileFile& ini);

    // The command-line run at the end of the restore, and the end of the window.
    void CommandLineRun();
    void FormClose();

    TInputDocument* FInputDocument = nullptr; // a child: the text, its file and its state
    TPlotSide* FPlotSide = nullptr;           // a child: the plot's splitter, width and image
    QStringList FCommandLine;
    TRecentFiles MRU_Data;
    TFormStorage FormStorage1;
    bool FRestoreStarted = false;
    bool FFirstPlacement = true;     // no placement came from the settings file
    // Pane sizes from the settings file, kept for a window restored maximized until it is
    // maximized on the screen (-1: none stored).
    int FStoredPanel1Height = -1;
    int FStoredPlotWidth = -1;
    bool FKeepStoredSplits = false;
    bool FCommandLinePending = false; // the command-line run waits for the window to be on the screen
    bool FLoading = false;
    bool FStartAfterLoad = false; // Start was asked while a file came in
    bool FCloseAfterLoad = false; // the window was asked to close while a file came in
    QString FLoadingText;         // the status bar's text during the load
    bool FStorageSaved = false;

    std::unique_ptr<TStatusGauge> FGauge;   // over status panel 0 during a run or a large load
    std::unique_ptr<TRunControl> FRunControl; // goes first as the window goes, while its widgets stand
    QString FRunBaseDir;    // the chosen output folder; empty: the default folder
    QString FDefaultFolder; // empty: the program's folder
};
