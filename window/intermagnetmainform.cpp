// SPDX-License-Identifier: BSD-3-Clause
#include "window/intermagnetmainform.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWindow>

#include "licensetext.h"
#include "settings/miniseedsettings.h"
#include "settings/profilefile.h"
#include "settings/programplaces.h"
#include "settings/stationsettings.h"
#include "version.h"
#include "window/gauge.h"
#include "window/iaga2002dialog.h"
#include "window/inputdocument.h"
#include "window/intermagnetform.h"
#include "window/plotside.h"
#include "window/plotview.h"
#include "window/runcontrol.h"
#include "window/textpane.h"

namespace {

// The settings file cannot be used; the error itself goes on to the application's handler.
void ShowIniFileError(const QString& iniFileName)
{
    // The file name follows the colon directly, with no space between them, and the message offers
    // only OK.
    MessageDlg(QStringLiteral("Error in ini-file:") + iniFileName, TMessageKind::Error, TMessageButtons::Ok);
}

// The window's position and size until it is first shown; the constructor uses them for its move
// and resize.
constexpr int FirstLeft = 377, FirstTop = 150, FirstWidth = 619, FirstHeight = 293;
// Panel1FirstHeight is the input panel's height at the first show, before any stored height
// replaces it. PanelMinHeight and PanelMinWidth are each panel's least size, which SetPanel1Height
// and FirstPlacement also keep.
constexpr int Panel1FirstHeight = 113, PanelMinHeight = 100, PanelMinWidth = 400;
// The first placement: an IMFV1.22 line (62 characters) and the cursor beyond it across the
// output pane, this many lines in each pane, and a plot this wide beside the output pane.
constexpr int FirstOutputCells = 64, FirstPaneLines = 12, FirstPlotWidth = 480;
// The splitter's handle width; SetPanel1Height subtracts it when it gives the rest of the height
// to the output panel.
constexpr int SplitterHeight = 3;
// StatusPanel0 gets a fixed width and StatusPanel1 at least this much; the third panel takes
// whatever is left.
constexpr int StatusPanel0Width = 200, StatusPanel1Width = 50;
// The spacing between caption and pane is PaneTop - PaneMargin - LabelHeight, that is 32 - 8 - 16
// = 8 pixels, so the pane starts 32 pixels below the panel's top.
constexpr int PaneMargin = 8, PaneTop = 32, LabelHeight = 16;

// Both panes share this font and scroll-bar setup: a bold, fixed-pitch face 17 pixels high, with a
// typewriter style hint for when Courier New is not installed, and both scroll bars always shown.
TTextPane* MakePane(QWidget* parent, const char* name)
{
    auto* pane = new TTextPane(parent);
    pane->setObjectName(QLatin1String(name));
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(17);
    font.setBold(true);
    pane->setFont(font);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return pane;
}

// A panel at the splitter: a caption at 8,8 and a pane at 8,32 that follows all four sides.
QWidget* MakePanel(QWidget* parent, const char* name, QLabel*& label, const QString& caption,
                   TTextPane*& pane, const char* labelName, const char* paneName)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setMinimumSize(PanelMinWidth, PanelMinHeight);
    label = new QLabel(caption, panel);
    label->setObjectName(QLatin1String(labelName));
    label->setTextFormat(Qt::PlainText);
    label->setFixedHeight(LabelHeight);
    // Horizontally ignored, so a long caption never widens the panel; Panel1Resize also caps the
    // input caption's width.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    pane = MakePane(panel, paneName);
    // The layout makes the label and the pane follow the panel; the stretch of 1 gives the pane
    // all the height beyond the label's fixed 16 pixels.
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(PaneMargin, PaneMargin, PaneMargin, PaneMargin);
    layout->setSpacing(PaneTop - PaneMargin - LabelHeight);
    layout->addWidget(label);
    layout->addWidget(pane, 1);
    return panel;
}

// The desktop's key for a standard action, or the usual one where the desktop names none.
QKeySequence StandardKey(QKeySequence::StandardKey key, const QKeySequence& usual)
{
    // keyBindings lists the platform's sequences for the action, with the primary one first; an
    // empty list falls back to usual.
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    return bindings.isEmpty() ? usual : bindings.constFirst();
}

QAction* MakeAction(QObject* parent, const char* name, const QString& caption)
{
    // The parent owns the action and deletes it; the object name lets it be found by name.
    auto* action = new QAction(caption, parent);
    action->setObjectName(QLatin1String(name));
    return action;
}

// Files larger than this show the gauge as they come in.
constexpr qint64 LoadStepBytes = qint64(4) << 20;

bool IsExistingFolder(const QString& dir)
{
    // Empty, missing and non-folder paths all give false, so the callers fall back to
    // DefaultFolder.
    return !dir.isEmpty() && QFileInfo(dir).isDir();
}

// The caption of recent entry index: "&1" ... "&9", "&A", a tab, the full name.
QString RecentCaption(std::size_t index, const QString& fileName)
{
    // Indexes 0 to 8 give the digits 1 to 9, and every later index gives A. For index 3 and
    // "/data/a.txt" the caption is "&4\t/data/a.txt": Alt+4 picks it, and the text after the tab
    // shows in the menu's shortcut column.
    const QString position = index < 9 ? QString::number(index + 1) : QStringLiteral("A");
    return QStringLiteral("&") + position + QLatin1Char('\t') + fileName;
}

} // namespace

// The order of steps matters. The panes exist before the document that writes into them and before
// the menus that attach to InputMemo. The stored properties are registered before BuildPlot adds
// PlotView_Width. The run control is built last, since it takes the document, the plot view and
// the actions.
TIntermagnetMainForm::TIntermagnetMainForm(const QString& iniFileName, const QStringList& arguments)
    : FCommandLine(arguments), FormStorage1(*this, "TIntermagnetMainForm", true)
{
    setObjectName(QStringLiteral("IntermagnetMainForm"));
    setWindowTitle(QStringLiteral("Text datafile to Intermagnet format encoder"));
    BuildPanes();
    // The document gets the input pane and its caption; every state it reports goes to
    // ShowDocState, which sets the save items and the status panel.
    FInputDocument = new TInputDocument(*InputMemo, *InputLabel, [this](int state) { ShowDocState(state); }, this);
    BuildMenus();
    // Until the window is on the screen; with no placement stored, FirstPlacement then sizes
    // it for its screen and frame.
    move(FirstLeft, FirstTop);
    resize(FirstWidth, FirstHeight);

    OpenDialogDATA.Name = QStringLiteral("OpenDialogDATA");
    SaveDialog1.Name = QStringLiteral("SaveDialog1");
    OutputFolderDialog.Name = QStringLiteral("OutputFolderDialog");

    // FormCreate: the form storage keeps its keys in the settings file.
    FormStorage1.SetIniFileName(iniFileName);
    // On save, Panel1_Height is read from the splitter. On restore, a value std::stoi cannot parse
    // (invalid_argument or out_of_range) is ignored and the first height stays. A parsed value is
    // also kept in FStoredPanel1Height for KeepStoredSplits.
    FormStorage1.AddStoredProp(
        "Panel1_Height", [this] { return std::to_string(Panel1Height()); },
        [this](const std::string& value) {
            try {
                FStoredPanel1Height = std::stoi(value);
                SetPanel1Height(FStoredPanel1Height);
            } catch (const std::exception&) {
            }
        });
    // The dialogs' starting folders and the output folder go to and from the settings as plain
    // strings, unchecked here; Open1Click and Saveas1Click replace a starting folder that no
    // longer exists.
    FormStorage1.AddStoredProp(
        "OpenDialogDATA_InitialDir", [this] { return OpenDialogDATA.InitialDir.toStdString(); },
        [this](const std::string& value) { OpenDialogDATA.InitialDir = QString::fromStdString(value); });
    FormStorage1.AddStoredProp(
        "SaveDialog1_InitialDir", [this] { return SaveDialog1.InitialDir.toStdString(); },
        [this](const std::string& value) { SaveDialog1.InitialDir = QString::fromStdString(value); });
    FormStorage1.AddStoredProp(
        "OutputFolder", [this] { return FRunBaseDir.toStdString(); },
        [this](const std::string& value) { FRunBaseDir = QString::fromStdString(value); });
    BuildPlot();
    BuildRunControl();
}

TIntermagnetMainForm::~TIntermagnetMainForm()
{
    // A run still going stops, and its worker is joined, while the widgets it uses stand.
    FRunControl.reset();
    // An end without an accepted close (AppException): the storage saves as the window goes.
    if (FRestoreStarted && !FStorageSaved) {
        try {
            // Errors are swallowed, since an exception must not leave a destructor.
            SaveFormStorage();
        } catch (...) {
        }
    }
}

void TIntermagnetMainForm::BuildPanes()
{
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(SplitterHeight);
    // Dragging cannot collapse either panel; together with the panels' minimum sizes, this keeps
    // each at least 100 pixels high.
    Splitter1->setChildrenCollapsible(false);
    // Panel1 holds the input pane under InputCaption, Panel2 the output pane under "OUTPUT: ";
    // MakePanel hands back each label and pane through its reference parameters.
    Panel1 = MakePanel(Splitter1, "Panel1", InputLabel, QLatin1String(InputCaption), InputMemo, "InputLabel", "InputMemo");
    Panel2 = MakePanel(Splitter1, "Panel2", Label1, QStringLiteral("OUTPUT: "), OutputMemo, "Label1", "OutputMemo");
    Splitter1->addWidget(Panel1);
    Splitter1->addWidget(Panel2);
    // Space the window gains goes to both panes, a third of it to the input.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 2);
    setCentralWidget(Splitter1);

    // A prompt's selection stays visible while the pane has no focus.
    QPalette palette = InputMemo->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    InputMemo->setPalette(palette);
    // Every edit of the input text goes to InputMemo1Change, which marks an unchanged document
    // modified and clears the last run's account.
    connect(InputMemo, &TTextPane::TextChanged, this, &TIntermagnetMainForm::InputMemo1Change);
    // Only the run writes to the output pane, and it has no menu of its own.
    OutputMemo->SetReadOnly(true);
    OutputMemo->setContextMenuPolicy(Qt::NoContextMenu);
    OutputMemo->viewport()->setContextMenuPolicy(Qt::NoContextMenu);
    // eventFilter watches Panel1's resizes to keep the input caption inside the panel.
    Panel1->installEventFilter(this);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // StatusPanel0 is handed to the gauge in BuildRunControl, and StatusPanel1 shows the document
    // state set by ShowDocState.
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setFixedWidth(StatusPanel0Width);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setMinimumWidth(StatusPanel1Width);
    RunEndPanel = new QLabel(StatusBar1);
    RunEndPanel->setObjectName(QStringLiteral("RunEndPanel"));
    RunEndPanel->setTextFormat(Qt::PlainText);
    // A long account is cut at the window's edge (its tooltip holds it whole); it never widens the window.
    RunEndPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    RunEndPanel->setMinimumWidth(0);
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1);
    // The stretch of 1 gives the run's account every pixel the first two panels leave.
    StatusBar1->addWidget(RunEndPanel, 1);
    setStatusBar(StatusBar1);
}

void TIntermagnetMainForm::BuildMenus()
{
    QMenuBar* mainMenu = menuBar();
    mainMenu->setObjectName(QStringLiteral("MainMenu1"));

    File1 = mainMenu->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    File1->menuAction()->setObjectName(QStringLiteral("File1Action"));
    Open1 = MakeAction(this, "Open1", QStringLiteral("&Open"));
    File1->addAction(Open1);
    Recentfiles1 = File1->addMenu(QStringLiteral("Recent files..."));
    Recentfiles1->setObjectName(QStringLiteral("Recentfiles1"));
    Recentfiles1->menuAction()->setObjectName(QStringLiteral("Recentfiles1Action"));
    // Disabled until RebuildRecentMenu finds at least one entry.
    Recentfiles1->menuAction()->setEnabled(false);
    Save1 = MakeAction(this, "Save1", QStringLiteral("&Save"));
    File1->addAction(Save1);
    Saveas1 = MakeAction(this, "Saveas1", QStringLiteral("Save &as..."));
    File1->addAction(Saveas1);
    OutputFolder1 = MakeAction(this, "OutputFolder1", QStringLiteral("Output &folder..."));
    File1->addAction(OutputFolder1);
    ShowOutputFolder1 = MakeAction(this, "ShowOutputFolder1", QStringLiteral("S&how output folder"));
    ShowOutputFolder1->setEnabled(false); // until a run has written a file
    File1->addAction(ShowOutputFolder1);
    N3 = File1->addSeparator();
    N3->setObjectName(QStringLiteral("N3"));
    Exit1 = MakeAction(this, "Exit1", QStringLiteral("E&xit"));
    File1->addAction(Exit1);

    Options1 = MakeAction(this, "Options1", QStringLiteral("&Options"));
    Start1 = MakeAction(this, "Start1", QStringLiteral("&Start"));
    Stop1 = MakeAction(this, "Stop1", QStringLiteral("S&top"));
    Pause1 = MakeAction(this, "Pause1", QStringLiteral("&Pause"));
    Iaga20021 = MakeAction(this, "Iaga20021", QStringLiteral("&IAGA-2002"));
    // These five commands sit on the menu bar itself, in this order, not in a submenu.
    for (QAction* command : {Options1, Iaga20021, Start1, Stop1, Pause1})
        mainMenu->addAction(command);
    // Stop and Pause start disabled; BuildRunControl hands both of them to the run control.
    Stop1->setEnabled(false);
    Pause1->setEnabled(false);
    Help1 = mainMenu->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    Help1->menuAction()->setObjectName(QStringLiteral("Help1Action"));
    About1 = MakeAction(this, "About1", QStringLiteral("&About imfencoder..."));
    Help1->addAction(About1);

    // The standard keys where an item has a standard meaning; the menus show them.
    Open1->setShortcut(StandardKey(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)));
    Save1->setShortcut(StandardKey(QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S)));
    Saveas1->setShortcut(StandardKey(QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)));
    Exit1->setShortcut(StandardKey(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));

    // This menu replaces the input pane's own context menu; its items run the same handlers as the
    // matching File menu items.
    InputPopupMenu1 = new QMenu(this);
    InputPopupMenu1->setObjectName(QStringLiteral("InputPopupMenu1"));
    Open2 = MakeAction(this, "Open2", QStringLiteral("Open"));
    Save2 = MakeAction(this, "Save2", QStringLiteral("Save"));
    Saveas2 = MakeAction(this, "Saveas2", QStringLiteral("Save as..."));
    InputPopupMenu1->addActions({Open2, Save2, Saveas2});
    InputMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(InputMemo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { InputPopupMenu1->popup(InputMemo->viewport()->mapToGlobal(pos)); });

    // Save and Save as stay disabled until the document state says otherwise.
    for (QAction* save : {Save1, Save2, Saveas1, Saveas2})
        save->setEnabled(false);

    connect(Open1, &QAction::triggered, this, &TIntermagnetMainForm::Open1Click);
    connect(Open2, &QAction::triggered, this, &TIntermagnetMainForm::Open1Click);
    connect(Save1, &QAction::triggered, this, &TIntermagnetMainForm::Save1Click);
    connect(Save2, &QAction::triggered, this, &TIntermagnetMainForm::Save1Click);
    connect(Saveas1, &QAction::triggered, this, &TIntermagnetMainForm::Saveas1Click);
    connect(Saveas2, &QAction::triggered, this, &TIntermagnetMainForm::Saveas1Click);
    connect(OutputFolder1, &QAction::triggered, this, &TIntermagnetMainForm::OutputFolder1Click);
    connect(Exit1, &QAction::triggered, this, &TIntermagnetMainForm::Exit1Click);
    connect(ShowOutputFolder1, &QAction::triggered, this, &TIntermagnetMainForm::ShowOutputFolder1Click);
    connect(About1, &QAction::triggered, this, &TIntermagnetMainForm::About1Click);
    connect(Options1, &QAction::triggered, this, &TIntermagnetMainForm::Options1Click);
    connect(Iaga20021, &QAction::triggered, this, &TIntermagnetMainForm::Iaga20021Click);
    connect(Options1, &QAction::enabledChanged, Iaga20021, &QAction::setEnabled); // both wait for a run's end
    connect(Start1, &QAction::triggered, this, &TIntermagnetMainForm::Start1Click);
    connect(Stop1, &QAction::triggered, this, &TIntermagnetMainForm::Stop1Click);
    connect(Pause1, &QAction::triggered, this, &TIntermagnetMainForm::Pause1Click);
}

// The splitter's first size; while sizes() has no entries, value falls back to Panel1's own
// height.
int TIntermagnetMainForm::Panel1Height() const
{
    return Splitter1->sizes().value(0, Panel1->height());
}

void TIntermagnetMainForm::SetPanel1Height(int height)
{
    // The height is raised to at least 100, and the output panel gets the rest less the handle,
    // never under 100. Before the splitter has a height, the total is taken as height + 100, so
    // both sizes are still set. Example: a 500-pixel splitter and height 150 give {150, 347}.
    height = std::max(height, PanelMinHeight);
    const int total = Splitter1->height() > 0 ? Splitter1->height() : height + PanelMinHeight;
    Splitter1->setSizes({height, std::max(total - height - SplitterHeight, PanelMinHeight)});
}

void TIntermagnetMainForm::Panel1Resize()
{
    // The caption may reach to 2 pixels short of the panel's right edge; a panel narrower than the
    // caption's offset gives a width of 0.
    InputLabel->setMaximumWidth(std::max(0, Panel1->width() - InputLabel->x() - 2));
}

bool TIntermagnetMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Panel1's resizes keep the caption inside it. The window handle's Expose event, once the
    // window is really exposed, brings the first placement and the command-line run.
    if (watched == Panel1 && event->type() == QEvent::Resize)
        Panel1Resize();
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed())
        WindowExposed();
    return QMainWindow::eventFilter(watched, event);
}

void TIntermagnetMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show restores the settings; later shows do nothing here.
    if (!FRestoreStarted) {
        FRestoreStarted = true;
        // The native window exists by now, so its Expose events can be watched from here.
        if (QWindow* window = windowHandle())
            window->installEventFilter(this);
        // The first height needs the splitter's real size, which it has once shown.
        SetPanel1Height(Panel1FirstHeight);
        // RestoreFormStorage may throw on a broken settings file. FRestoreStarted is already set,
        // so the destructor still saves the settings in that case.
        RestoreFormStorage();
    }
}

void TIntermagnetMainForm::WindowExposed()
{
    // RestoreFormStorage clears this flag when it restores a placement; it is also cleared here,
    // so FirstPlacement runs at most once.
    if (FFirstPlacement) {
        FFirstPlacement = false;
        FirstPlacement();
    }
    // The command-line file is loaded and run once the window is on the screen, so
    // that its text, its progress and any message appear over the window.
    if (FCommandLinePending) {
        FCommandLinePending = false;
        // Queued, so the load starts after the Expose event has been handled rather than inside
        // it.
        QMetaObject::invokeMethod(this, &TIntermagnetMainForm::CommandLineRun, Qt::QueuedConnection);
    }
}

void TIntermagnetMainForm::FirstPlacement()
{
    // The frame margins are known once the native window exists; without a handle they count as
    // zero.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // The screen's available area; with no screen at all, the window's own frame rectangle.
    const QRect area = screen ? screen->availableGeometry() : geometry().marginsAdded(frame);
    // room is the space left for the window itself once the frame is taken off.
    const QSize room = area.marginsRemoved(frame).size();
    const int outputPanel = OutputMemo->WidthForCells(FirstOutputCells) + 2 * PaneMargin;
    const int panel = PaneTop + InputMemo->HeightForLines(FirstPaneLines) + PaneMargin;
    // Example: if 64 cells take 640 pixels, the output panel is 656 wide and the window 656 +
    // handle + 480. The height is the menu bar, two panels of 12 lines each, the handle and the
    // status bar.
    const QSize wanted(outputPanel + Splitter2->handleWidth() + FirstPlotWidth,
                       menuBar()->sizeHint().height() + 2 * panel + Splitter1->handleWidth() +
                           StatusBar1->sizeHint().height());
    // The size is shrunk to the room, then raised to the window's least size, which can exceed a
    // small screen.
    const QSize size = wanted.boundedTo(room).expandedTo(minimumSizeHint());
    resize(size);
    // In the middle of the screen, frame and all.
    move(area.left() + std::max(0, (area.width() - size.width() - frame.left() - frame.right()) / 2),
         area.top() + std::max(0, (area.height() - size.height() - frame.top() - frame.bottom()) / 2));
    // Activating the layout now gives the splitters their new sizes before they are shared out
    // below.
    if (QLayout* layout = this->layout())
        layout->activate();
    // The output pane keeps its line whole, the plot what is left (at least its least width);
    // the input panel its dozen lines where the lower part keeps its own.
    const int across = Splitter2->width() - Splitter2->handleWidth();
    // Example with a plot minimum of 300: across 1100 and outputPanel 656 give output min(656,
    // 800) = 656 and a plot of 444. Across 900 gives output 600 and plot 300. Output never drops
    // under 400.
    const int output = std::max(PanelMinWidth, std::min(outputPanel, across - PlotView->minimumWidth()));
    Splitter2->setSizes({output, std::max(PlotView->minimumWidth(), across - output)});
    const int down = Splitter1->height() - Splitter1->handleWidth();
    // The input panel gets its 12 lines, but at most half the splitter's height and at least 100.
    SetPanel1Height(std::max(PanelMinHeight, std::min(panel, down / 2)));
}

void TIntermagnetMainForm::KeepStoredSplits()
{
    // The stored splits hold only while the window stays maximized. The first resize in any other
    // state drops the flag for good, and from then on the splitters share changes by their
    // stretch. Negative stored values are skipped.
    if (!(windowState() & Qt::WindowMaximized)) {
        FKeepStoredSplits = false;
        return;
    }
    if (FStoredPanel1Height >= 0)
        SetPanel1Height(FStoredPanel1Height);
    if (FStoredPlotWidth >= 0)
        SetPlotViewWidth(FStoredPlotWidth);
}

void TIntermagnetMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The splitters share a change of size by their stretch; a window that comes back maximized
    // gets the sizes it had instead, or they would grow with every restart.
    if (FKeepStoredSplits)
        KeepStoredSplits();
}

void TIntermagnetMainForm::closeEvent(QCloseEvent* event)
{
    // A file coming in is not cut short: the window closes once it is in.
    if (FLoading) {
        // The close is remembered, and DoWhatWaitedForTheLoad closes the window once the load
        // ends.
        FCloseAfterLoad = true;
        event->ignore();
        return;
    }
    bool canClose = true;
    // When AskSaveChanges returns false, for unsaved input the user keeps, the close is refused.
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    // The settings are saved before a run is stopped; FStorageSaved then keeps the destructor from
    // saving them again.
    SaveFormStorage();
    FormClose();
    event->accept();
}

void TIntermagnetMainForm::RestoreFormStorage()
{
    // A settings file that cannot be opened shows the message and rethrows, so nothing below runs.
    std::unique_ptr<TProfileFile> ini;
    try {
        ini = std::make_unique<TProfileFile>(FormStorage1.IniFileName().toStdString());
    } catch (...) {
        ShowIniFileError(FormStorage1.IniFileName());
        throw;
    }
    // A restored placement replaces the one WindowExposed would otherwise compute.
    if (FormStorage1.RestorePlacement(*ini))
        FFirstPlacement = false;
    MRU_Data.Load(*ini);
    RebuildRecentMenu();
    // RestoreProps calls the setters registered in the constructor and in BuildPlot, so the stored
    // split sizes and folders arrive here.
    FormStorage1.RestoreProps(*ini);
    // Only a window restored maximized, with at least one stored split, keeps those splits through
    // the resizes that follow.
    FKeepStoredSplits = (windowState() & Qt::WindowMaximized) && (FStoredPanel1Height >= 0 || FStoredPlotWidth >= 0);
    // The station settings come last; this step also sets the first document state and arms the
    // command-line run.
    FormStorage1RestorePlacement(*ini);
}

void TIntermagnetMainForm::SaveFormStorage()
{
    // The same sections go out in the same order as RestoreFormStorage reads them. Only UpdateFile
    // at the end writes the disk, and an exception before it leaves FStorageSaved false.
    TProfileFile ini(FormStorage1.IniFileName().toStdString());
    FormStorage1.SavePlacement(ini);
    MRU_Data.Save(ini);
    FormStorage1.SaveProps(ini);
    FormStorage1SavePlacement(ini);
    ini.UpdateFile();
    FStorageSaved = true;
}

void TIntermagnetMainForm::FormStorage1RestorePlacement(const TProfileFile& ini)
{
    try {
        RestoreSettings(ini);
    } catch (...) {
        // The restore ends here; the error goes on to the application's handler.
        ShowIniFileError(FormStorage1.IniFileName());
        throw;
    }
    // The document starts with no file.
    SetDocState(dsNoFile);
    // The command-line run waits for an exposed window; if the window is already exposed, no
    // further Expose may come, so WindowExposed is called here.
    FCommandLinePending = true;
    if (windowHandle() && windowHandle()->isExposed())
        WindowExposed();
}

void TIntermagnetMainForm::FormStorage1SavePlacement(TProfileFile& ini)
{
    SaveSettings(ini);
}

QString TIntermagnetMainForm::AboutText() const
{
    // RunBaseDir ends in a slash, so the subfolder paths are appended straight to it; only the
    // base part gets native separators.
    const QString base = QDir::toNativeSeparators(RunBaseDir());
    return QStringLiteral("imfencoder " IMF_VERSION "\n\n"
                          "Converts text files of one-second magnetometer samples into INTERMAGNET day files "
                          "through the FIR filter set in Options.\n\n"
                          "Writes IMFV1.22 day files of 1-minute (or 5-second) values in\n    ") +
           base + QStringLiteral("INTERMAGNET/yyyy/mm/\n"
                                 "and, as chosen in IAGA-2002, IAGA-2002 day files in\n    ") +
           base + QStringLiteral("IAGA2002/yyyy/mm/\n\n"
                                 "Settings, placement and recent files are kept in\n    ") +
           QDir::toNativeSeparators(FormStorage1.IniFileName()) + QStringLiteral("\n\n") +
           // The licence's name and the copyright, its first two paragraphs.
           QString::fromUtf8(ImfLicenseText).section(QStringLiteral("\n\n"), 0, 1) +
           QStringLiteral("\n\nThe licence's terms: Show Details.");
}

void TIntermagnetMainForm::About1Click()
{
    // The whole licence text goes to the dialog as its details.
    Dialogs().ShowAbout(QStringLiteral("About imfencoder"), AboutText(), QString::fromUtf8(ImfLicenseText));
}

void TIntermagnetMainForm::ShowOutputFolder1Click()
{
    // The folder of the last file the last run wrote; nothing happens when that run wrote none.
    const QStringList& written = FRunControl->LastRunFiles();
    if (written.isEmpty())
        return;
    const QString folder = QFileInfo(written.constLast()).absolutePath();
    // A folder deleted since, or one the desktop cannot open, gives the error message.
    if (!QFileInfo(folder).isDir() || !Dialogs().OpenFolder(folder))
        MessageDlg(QStringLiteral("Could not open the folder ") + folder, TMessageKind::Error, TMessageButtons::Ok);
}

void TIntermagnetMainForm::Iaga20021Click()
{
    // A new dialog each time, filled from the settings; only OK writes its controls back.
    TIaga2002Dialog dialog(this);
    dialog.LoadFromSettings();
    if (dialog.exec() == QDialog::Accepted)
        dialog.TakeOver();
}

void TIntermagnetMainForm::Options1Click()
{
    // Without a parameters dialog, Options does nothing.
    if (!IntermagnetForm)
        return;
    ClearRunEnd();
    IntermagnetForm->LoadFromSettings();
    // A copy of the miniSEED settings from before the dialog, compared after TakeOver.
    const TMiniSeedSettings miniSeed = MiniSeedSettings;
    if (IntermagnetForm->exec() != QDialog::Accepted)
        return;
    IntermagnetForm->TakeOver();
    // A miniSEED file shown is read again as the new settings map its channels.
    if (FInputDocument->IsMiniSeedView() && MiniSeedSettings != miniSeed) {
        const QString fileName = FInputDocument->FileName(); // the load clears the document's name first
        LoadInputFile(fileName);
    }
}

void TIntermagnetMainForm::SetDocState(int state)
{
    FInputDocument->SetState(state);
}

void TIntermagnetMainForm::ShowDocState(int state)
{
    // While a file comes in, the status says so and nothing can be saved.
    const bool canSave = !FLoading && state == dsModified;
    // Save needs changes; Save as needs a document with a file, changed or not. Example:
    // dsUnchanged while not loading enables only the Save as items, and any state while loading
    // enables none.
    const bool canSaveAs = !FLoading && (state == dsUnchanged || state == dsModified);
    // dsUnchanged leaves the panel empty.
    StatusPanel1->setText(FLoading              ? QStringLiteral("loading")
                          : state == dsNoFile   ? QStringLiteral("no file")
                          : state == dsModified ? QStringLiteral("file modified")
                                                : QString());
    Save1->setEnabled(canSave);
    Save2->setEnabled(canSave);
    Saveas1->setEnabled(canSaveAs);
    Saveas2->setEnabled(canSaveAs);
}

void TIntermagnetMainForm::InputMemo1Change()
{
    // Text arriving during a load does not clear the "Loading" account.
    if (!FLoading)
        ClearRunEnd();
    // Only the first edit moves the state; a document with no file stays dsNoFile.
    if (FInputDocument->State() == dsUnchanged)
        SetDocState(dsModified);
}

void TIntermagnetMainForm::RebuildRecentMenu()
{
    // The old entries may be the one being chosen: they go once its signal has returned.
    for (QAction* entry : Recentfiles1->actions()) {
        Recentfiles1->removeAction(entry);
        entry->deleteLater();
    }
    // Entries follow the order MRU_Data keeps; each carries its full name both in its data and in
    // its handler.
    const std::vector<std::string>& items = MRU_Data.Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QString fileName = QString::fromStdString(items[i]);
        QAction* entry = Recentfiles1->addAction(RecentCaption(i, fileName));
        entry->setData(fileName);
        connect(entry, &QAction::triggered, this, [this, fileName] { MRU_DataClick(fileName); });
    }
    Recentfiles1->menuAction()->setEnabled(!items.empty());
}

void TIntermagnetMainForm::Open1Click()
{
    ClearRunEnd();
    // A stored folder that has vanished falls back to DefaultFolder.
    if (!IsExistingFolder(OpenDialogDATA.InitialDir))
        OpenDialogDATA.InitialDir = DefaultFolder();
    if (!Dialogs().ExecuteOpen(OpenDialogDATA))
        return;
    // The next Open starts in the chosen file's folder, and that folder is kept with the settings.
    OpenDialogDATA.InitialDir = QFileInfo(OpenDialogDATA.FileName).absolutePath();
    LoadInputFile(OpenDialogDATA.FileName);
}

void TIntermagnetMainForm::MRU_DataClick(const QString& recentName)
{
    ClearRunEnd();
    const QFileInfo info(recentName);
    // Only an existing file is loaded; a folder or a missing name gives the message and is dropped
    // from the list.
    if (info.exists() && !info.isDir()) {
        // A local copy keeps the name apart from the menu entry that RebuildRecentMenu is about to
        // discard.
        const QString fileName = recentName;
        // The name leaves the list before the load, which adds it again only if the file loads.
        MRU_Data.Remove(fileName.toStdString());
        RebuildRecentMenu();
        LoadInputFile(fileName);
        return;
    }
    MessageDlg(QStringLiteral("File \r\n") + recentName + QStringLiteral("\r\n") + QStringLiteral(" not found :-( !"),
               TMessageKind::Error, TMessageButtons::Ok);
    MRU_Data.Remove(recentName.toStdString());
    RebuildRecentMenu();
}

void TIntermagnetMainForm::LoadInputFile(const QString& fileName)
{
    if (FLoading)
        return; // Open and the recent files wait for the file coming in
    // A refused save question leaves the current document as it is.
    if (!AskSaveChanges())
        return;
    TLoadResult result;
    {
        // From here the window is loading: the old text and its samples go as a whole.
        BeginLoading(fileName);
        // TLoadEnd's destructor frees the gauge and ends the loading state however the block is
        // left, including by an exception from the read.
        struct TLoadEnd {
            TIntermagnetMainForm& Form;
            ~TLoadEnd()
            {
                Form.FGauge->Free();
                Form.EndLoading();
            }
        } loadEnd{*this};
        // The old text, the plot's run and the file name go before the read, so a failed read
        // leaves an empty document with no file.
        InputMemo->Clear();
        PlotView->DropRun();
        FInputDocument->SetFileName(QString());
        SetDocState(dsNoFile);
        result = ReadInputText(fileName);
    }
    // An abandoned read returns with no message and without calling DoWhatWaitedForTheLoad.
    if (result == TLoadResult::Abandoned)
        return;
    // A failure the document explains shows its own text; any other failure shows the general
    // message.
    if (result == TLoadResult::Failed && !FInputDocument->ReadFailure().isEmpty()) {
        MessageDlg(FInputDocument->ReadFailure(), TMessageKind::Error, TMessageButtons::Ok);
    } else if (result == TLoadResult::Failed) {
        MessageDlg(QStringLiteral("File ") + fileName + QStringLiteral(" is too big to be loaded:") +
                       QStringLiteral("\r\n") + QStringLiteral("probably you using Windows98.") +
                       QStringLiteral("\r\n") + QStringLiteral("Upgrade your operating system to process this file"),
                   TMessageKind::Error, TMessageButtons::Ok);
    } else {
        // Only a loaded file gets its name, the unchanged state and a place in the recent list.
        FInputDocument->SetFileName(fileName);
        SetDocState(dsUnchanged);
        MRU_Data.Add(fileName.toStdString());
        RebuildRecentMenu();
    }
    // A failed load also carries out a waiting close or start.
    DoWhatWaitedForTheLoad();
}

void TIntermagnetMainForm::DoWhatWaitedForTheLoad()
{
    // A close wins over a start: a close asked for during the load also drops a waiting start.
    if (FCloseAfterLoad) {
        FCloseAfterLoad = false;
        FStartAfterLoad = false;
        // Queued, so the close comes after LoadInputFile and its caller have returned.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    if (FStartAfterLoad) {
        FStartAfterLoad = false;
        Start1Click();
    }
}

void TIntermagnetMainForm::BeginLoading(const QString& fileName)
{
    FLoading = true;
    // Open, the recent files and Start wait for the load; Start1Click records a start instead.
    for (QAction* action : {Open1, Open2, Start1, Recentfiles1->menuAction()})
        action->setEnabled(false);
    // The current state is applied again now that FLoading is set, so the status and the save
    // items follow the load.
    SetDocState(FInputDocument->State());
    // The text comes in whole at the end: nothing typed meanwhile would survive it.
    InputMemo->SetReadOnly(true);
    // EndLoading compares against this text to tell whether the panel still shows it.
    FLoadingText = QStringLiteral("Loading ") + fileName;
    RunEndPanel->setText(FLoadingText);
    RunEndPanel->setToolTip(FLoadingText);
}

void TIntermagnetMainForm::EndLoading()
{
    FLoading = false;
    InputMemo->SetReadOnly(FInputDocument->IsMiniSeedView()); // a miniSEED file's records are shown, not edited
    Open1->setEnabled(true);
    Open2->setEnabled(true);
    Recentfiles1->menuAction()->setEnabled(!MRU_Data.Items().empty());
    // Start stays disabled while a run goes on.
    Start1->setEnabled(!FRunControl->Running());
    SetDocState(FInputDocument->State()); // the save items and the status as the state says
    // Any other text put in the panel meanwhile is kept.
    if (RunEndPanel->text() == FLoadingText)
        ClearRunEnd();
}

void TIntermagnetMainForm::Save1Click()
{
    ClearRunEnd();
    // Saving an unchanged or file-less document does nothing.
    if (FInputDocument->State() == dsModified)
        SaveInputFile();
}

void TIntermagnetMainForm::Saveas1Click()
{
    ClearRunEnd();
    // The dialog proposes the current file name.
    SaveDialog1.FileName = FInputDocument->FileName();
    if (!IsExistingFolder(SaveDialog1.InitialDir))
        SaveDialog1.InitialDir = DefaultFolder();
    if (!Dialogs().ExecuteSave(SaveDialog1))
        return;
    // The new name is set before the save, so the document saves under it.
    FInputDocument->SetFileName(SaveDialog1.FileName);
    SaveInputFile();
}

void TIntermagnetMainForm::SelectInputLine(int lineIndex)
{
    InputMemo->SelectLine(lineIndex);
}

void TIntermagnetMainForm::FormCloseQuery(bool& canClose)
{
    canClose = AskSaveChanges();
}

void TIntermagnetMainForm::Exit1Click()
{
    close();
}

TIntermagnetMainForm::TLoadResult TIntermagnetMainForm::ReadInputText(const QString& fileName)
{
    // Large files show the gauge; the window answers meanwhile, with the items that must wait disabled.
    if (QFileInfo(fileName).size() > LoadStepBytes)
        FGauge->Create(100);
    TPlotData samples;
    const TInputDocument::TReadResult result = FInputDocument->Read(
        fileName,
        [this](int percent) {
            // The gauge moves only while loading; LoadProgress goes out on every report.
            if (FLoading)
                FGauge->SetValue(percent);
            emit LoadProgress(percent);
        },
        samples);
    if (result == TInputDocument::TReadResult::Abandoned)
        return TLoadResult::Abandoned;
    if (result == TInputDocument::TReadResult::Failed)
        return TLoadResult::Failed;
    // The plot takes the samples only after a full read.
    PlotView->TakeSamples(std::move(samples));
    return TLoadResult::Loaded;
}

int TIntermagnetMainForm::DocState() const
{
    return FInputDocument->State();
}

const QString& TIntermagnetMainForm::InputFileName() const
{
    return FInputDocument->FileName();
}

QStringList TIntermagnetMainForm::InputLines() const
{
    return FInputDocument->Lines();
}

int TIntermagnetMainForm::InputLineCount() const
{
    return FInputDocument->LineCount();
}

QString TIntermagnetMainForm::InputLine(int lineIndex) const
{
    return FInputDocument->Line(lineIndex);
}

bool TIntermagnetMainForm::AskSaveChanges()
{
    return FInputDocument->AskSaveChanges();
}

void TIntermagnetMainForm::SaveInputFile()
{
    FInputDocument->Save();
}

void TIntermagnetMainForm::BuildPlot()
{
    TPlotSide::TWindowLinks links;
    // The plot side reaches the window only through these functions; a split moved by hand drops
    // the stored splits of a maximized window.
    links.Loading = [this] { return FLoading; };
    links.SelectInputLine = [this](int line) { SelectInputLine(line); };
    links.SplitMoved = [this] { FKeepStoredSplits = false; };
    links.DefaultFolder = [this] { return DefaultFolder(); };
    links.InputFileName = [this] { return InputFileName(); };
    // TPlotSide hands back its splitter, its view and its save action, which the window keeps as
    // members.
    FPlotSide = new TPlotSide(*Splitter1, *Panel2, *InputMemo, std::move(links), this);
    Splitter2 = FPlotSide->Splitter();
    PlotView = FPlotSide->View();
    SavePlotAs1 = FPlotSide->SaveAction();
    connect(SavePlotAs1, &QAction::triggered, this, &TIntermagnetMainForm::SavePlotAs1Click);

    // PlotView_Width is registered after the constructor's keys; a bad stored number is ignored,
    // as for Panel1_Height.
    FormStorage1.AddStoredProp(
        "PlotView_Width", [this] { return std::to_string(PlotViewWidth()); },
        [this](const std::string& value) {
            try {
                FStoredPlotWidth = std::stoi(value);
                SetPlotViewWidth(FStoredPlotWidth);
            } catch (const std::exception&) {
            }
        });
}

int TIntermagnetMainForm::PlotViewWidth() const
{
    return FPlotSide->Width();
}

void TIntermagnetMainForm::SetPlotViewWidth(int width)
{
    FPlotSide->SetWidth(width);
}

void TIntermagnetMainForm::SavePlotAs1Click()
{
    FPlotSide->SaveAs();
}

void TIntermagnetMainForm::BuildRunControl()
{
    // The gauge lives in the status bar, at StatusPanel0.
    FGauge = std::make_unique<TStatusGauge>(*StatusBar1, *StatusPanel0);
    TRunControl::TWidgets widgets;
    widgets.Start = Start1;
    widgets.Pause = Pause1;
    widgets.Stop = Stop1;
    widgets.FileMenu = File1;
    widgets.Options = Options1;
    widgets.ShowOutputFolder = ShowOutputFolder1;
    widgets.Output = OutputMemo;
    widgets.Plot = PlotView;
    widgets.RunEndPanel = RunEndPanel;
    // The run control is given the document, the gauge and these widgets, so all of them must
    // exist before this line.
    FRunControl = std::make_unique<TRunControl>(*FInputDocument, *FGauge, widgets);
    connect(FRunControl.get(), &TRunControl::RunStarted, this, &TIntermagnetMainForm::RunStarted);
}

QProgressBar* TIntermagnetMainForm::ProgressGauge() const
{
    return FGauge->Bar();
}

QString TIntermagnetMainForm::DefaultFolder() const
{
    // An empty FDefaultFolder means the program's own folder.
    return FDefaultFolder.isEmpty() ? QCoreApplication::applicationDirPath() : FDefaultFolder;
}

QString TIntermagnetMainForm::RunBaseDir() const
{
    // Example: "/data/out" becomes "/data/out/", "/data/out/" stays as it is, and an empty
    // FRunBaseDir falls back to DefaultFolder.
    const QString dir = FRunBaseDir.isEmpty() ? DefaultFolder() : FRunBaseDir;
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

void TIntermagnetMainForm::OutputFolder1Click()
{
    ClearRunEnd();
    // The dialog opens at the current output folder.
    OutputFolderDialog.InitialDir = RunBaseDir();
    if (!Dialogs().ExecuteFolder(OutputFolderDialog))
        return;
    const QString chosen = OutputFolderDialog.FileName;
    // The name is encoded for the file system before the write check; an unwritable choice keeps
    // the old output folder.
    if (!FolderCanBeWritten(QFile::encodeName(chosen).toStdString())) {
        MessageDlg(QStringLiteral("The folder ") + chosen + QStringLiteral(" cannot be written."),
                   TMessageKind::Error, TMessageButtons::Ok);
        return;
    }
    FRunBaseDir = chosen;
}

void TIntermagnetMainForm::Start1Click()
{
    // A second Start during a run does nothing.
    if (FRunControl->Running())
        return;
    // A file coming in is converted once it is whole, never a part of it.
    if (FLoading) {
        FStartAfterLoad = true;
        return;
    }
    // Each run writes under the output folder as it stands when the run starts.
    FRunControl->Start(RunBaseDir());
}

void TIntermagnetMainForm::Pause1Click()
{
    FRunControl->PauseOrResume();
}

void TIntermagnetMainForm::Stop1Click()
{
    FRunControl->Stop();
}

void TIntermagnetMainForm::FormClose()
{
    // Closing stops a run that is still going.
    Stop1Click();
}

QString TIntermagnetMainForm::RunEndText() const
{
    return RunEndPanel->text();
}

void TIntermagnetMainForm::ClearRunEnd()
{
    FRunControl->ClearRunEnd();
}

void TIntermagnetMainForm::CommandLineRun()
{
    // Only the first argument is used, and only when it names an existing file; anything else
    // leaves the window idle.
    if (FCommandLine.isEmpty())
        return;
    const QFileInfo file(FCommandLine.constFirst());
    if (!file.isFile())
        return;
    // Start follows whatever the load's outcome was, converting the document as it then stands.
    LoadInputFile(file.absoluteFilePath());
    Start1Click();
}
