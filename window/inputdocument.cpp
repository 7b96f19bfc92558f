// The input document: open, recent files, load, save, save as, and the
// questions that guard the text.
#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <cstring>
#include <string_view>

#include "settings/atomicfile.h"
#include "util/basicexception.h"
#include "window/inputloader.h"
#include "window/intermagnetmainform.h"
#include "window/plotview.h"
#include "window/textpane.h"

namespace {

// Files larger than this show the gauge as they come in.
constexpr qint64 LoadStepBytes = qint64(4) << 20;

bool IsExistingFolder(const QString& dir)
{
    return !dir.isEmpty() && QFileInfo(dir).isDir();
}

// The caption of recent entry index: "&1" ... "&9", "&A", a tab, the full name.
QString RecentCaption(std::size_t index, const QString& fileName)
{
    const QString position = index < 9 ? QString::number(index + 1) : QStringLiteral("A");
    return QStringLiteral("&") + position + QLatin1Char('\t') + fileName;
}

} // namespace

void TIntermagnetMainForm::SetDocState(int state)
{
    FDocState = state;
    // While a file comes in, the status says so and nothing can be saved.
    const bool canSave = !FLoading && state == dsModified;
    const bool canSaveAs = !FLoading && (state == dsUnchanged || state == dsModified);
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
    if (!FLoading)
        ClearRunEnd();
    if (FDocState == dsUnchanged)
        SetDocState(dsModified);
}

void TIntermagnetMainForm::SetInputCaption()
{
    InputLabel->setText(QLatin1String(InputCaption) + FInputFileName);
}

void TIntermagnetMainForm::RebuildRecentMenu()
{
    // The old entries may be the one being chosen: they go once its signal has returned.
    for (QAction* entry : Recentfiles1->actions()) {
        Recentfiles1->removeAction(entry);
        entry->deleteLater();
    }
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
    if (!IsExistingFolder(OpenDialogDATA.InitialDir))
        OpenDialogDATA.InitialDir = DefaultFolder();
    if (!Dialogs().ExecuteOpen(OpenDialogDATA))
        return;
    OpenDialogDATA.InitialDir = QFileInfo(OpenDialogDATA.FileName).absolutePath();
    LoadInputFile(OpenDialogDATA.FileName);
}

void TIntermagnetMainForm::MRU_DataClick(const QString& recentName)
{
    ClearRunEnd();
    const QFileInfo info(recentName);
    if (info.exists() && !info.isDir()) {
        const QString fileName = recentName;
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
    if (!AskSaveChanges())
        return;
    TLoadResult result;
    {
        // From here the window is loading: the old text and its samples go as a whole.
        BeginLoading(fileName);
        struct TLoadEnd {
            TIntermagnetMainForm& Form;
            ~TLoadEnd()
            {
                Form.FreeGauge();
                Form.EndLoading();
            }
        } loadEnd{*this};
        InputMemo->Clear();
        PlotView->DropRun();
        FInputFileName.clear();
        SetInputCaption();
        SetDocState(dsNoFile);
        result = ReadInputText(fileName);
    }
    if (result == TLoadResult::Abandoned)
        return;
    if (result == TLoadResult::Failed) {
        MessageDlg(QStringLiteral("File ") + fileName + QStringLiteral(" is too big to be loaded:") +
                       QStringLiteral("\r\n") + QStringLiteral("probably you using Windows98.") +
                       QStringLiteral("\r\n") + QStringLiteral("Upgrade your operating system to process this file"),
                   TMessageKind::Error, TMessageButtons::Ok);
    } else {
        FInputFileName = fileName;
        SetInputCaption();
        SetDocState(dsUnchanged);
        MRU_Data.Add(fileName.toStdString());
        RebuildRecentMenu();
    }
    DoWhatWaitedForTheLoad();
}

void TIntermagnetMainForm::DoWhatWaitedForTheLoad()
{
    if (FCloseAfterLoad) {
        FCloseAfterLoad = false;
        FStartAfterLoad = false;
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
    for (QAction* action : {Open1, Open2, Start1, Recentfiles1->menuAction()})
        action->setEnabled(false);
    SetDocState(FDocState);
    // The text comes in whole at the end: nothing typed meanwhile would survive it.
    InputMemo->SetReadOnly(true);
    FLoadingText = QStringLiteral("Loading ") + fileName;
    RunEndPanel->setText(FLoadingText);
    RunEndPanel->setToolTip(FLoadingText);
}

void TIntermagnetMainForm::EndLoading()
{
    FLoading = false;
    InputMemo->SetReadOnly(false);
    Open1->setEnabled(true);
    Open2->setEnabled(true);
    Recentfiles1->menuAction()->setEnabled(!MRU_Data.Items().empty());
    Start1->setEnabled(!FRunning);
    SetDocState(FDocState); // the save items and the status as the state says
    if (RunEndPanel->text() == FLoadingText)
        ClearRunEnd();
}

TIntermagnetMainForm::TLoadResult TIntermagnetMainForm::ReadInputText(const QString& fileName)
{
    // Large files show the gauge; the window answers meanwhile, with the items that must wait disabled.
    if (QFileInfo(fileName).size() > LoadStepBytes)
        CreateGauge(100);
    QEventLoop loop;
    TInputLoader loader(
        fileName, *this,
        [this](int percent) {
            if (FProgressGauge && FLoading)
                FProgressGauge->setValue(percent);
            emit LoadProgress(percent);
        },
        [&loop] { loop.quit(); });
    // Its progress and its end come through the event loop, also when it has already ended.
    loop.exec();
    if (!loader.Finished())
        return TLoadResult::Abandoned; // the program is ending: the loader stops as it goes
    if (!loader.Succeeded())
        return TLoadResult::Failed;
    InputMemo->SetText(loader.TakeText());
    PlotView->TakeSamples(loader.TakeSamples());
    return TLoadResult::Loaded;
}

QStringList TIntermagnetMainForm::InputLines() const
{
    QStringList lines;
    for (int i = 0; i < InputLineCount(); ++i)
        lines << InputMemo->Line(i);
    return lines;
}

int TIntermagnetMainForm::InputLineCount() const
{
    // The empty line after a final line break is no line of its own.
    const int lines = InputMemo->LineCount();
    return InputMemo->Text().LineLength(lines - 1) == 0 ? lines - 1 : lines;
}

QString TIntermagnetMainForm::InputLine(int lineIndex) const
{
    return lineIndex >= 0 && lineIndex < InputMemo->LineCount() ? InputMemo->Line(lineIndex) : QString();
}

bool TIntermagnetMainForm::WriteInputText(const QString& fileName)
{
    // The file is single-byte text: a character it cannot hold stops the save before anything is written.
    int badLine = 0, badPos = 0;
    if (InputMemo->Text().FindNonLatin1(badLine, badPos)) {
        const QString line = InputMemo->Line(badLine);
        const int length = line[badPos].isHighSurrogate() && badPos + 1 < line.size() ? 2 : 1;
        const QString character = line.mid(badPos, length);
        MessageDlg(QStringLiteral("Could not save ") + fileName + QStringLiteral(":\r\nLine ") +
                       QString::number(badLine + 1) + QStringLiteral(" holds the character \"") + character +
                       QStringLiteral("\" (U+") +
                       QStringLiteral("%1").arg(character.toUcs4().value(0), 4, 16, QLatin1Char('0')).toUpper() +
                       QStringLiteral("), which a single-byte (Latin-1) text file cannot hold. Nothing was saved."),
                   TMessageKind::Error, TMessageButtons::Ok);
        return false;
    }
    // Each line keeps the break it had in the loaded file (LF, CR LF or CR); a line typed
    // or changed takes the file's own, so a save alters nothing but what was edited.
    const TLineText& text = InputMemo->Text();
    const int lines = InputLineCount();
    std::string bytes;
    for (int i = 0; i < lines; ++i) {
        text.AppendLatin1(i, bytes);
        bytes += text.LineBreak(i);
    }
    try {
        WriteFileAtomically(QFile::encodeName(fileName).toStdString(), bytes);
        return true;
    } catch (const EBasicException& e) {
        // The box names the file itself; the reason is the system's text for the error.
        const QString reason = e.ErrorCode != 0 ? QString::fromLocal8Bit(std::strerror(e.ErrorCode)) : QString::fromLocal8Bit(e.what());
        MessageDlg(QStringLiteral("Could not save ") + fileName + QStringLiteral(":\r\n") + reason,
                   TMessageKind::Error, TMessageButtons::Ok);
        return false;
    }
}

bool TIntermagnetMainForm::AskSaveChanges()
{
    if (FDocState != dsModified)
        return true;
    const TDialogAnswer answer =
        MessageDlg(QStringLiteral("Input datafile:") + FInputFileName +
                       QStringLiteral("\r\n was changed.\r\n Do you want to save it?"),
                   TMessageKind::Confirm, TMessageButtons::YesNo);
    if (answer != TDialogAnswer::Yes)
        return true;
    if (!WriteInputText(FInputFileName))
        return false;
    SetDocState(dsUnchanged);
    return true;
}

void TIntermagnetMainForm::Save1Click()
{
    ClearRunEnd();
    if (FDocState == dsModified)
        SaveInputFile();
}

void TIntermagnetMainForm::SaveInputFile()
{
    if (QFileInfo::exists(FInputFileName)) {
        const TDialogAnswer answer =
            MessageDlg(QStringLiteral("Are you sure you want to overwrite ") + FInputFileName + QStringLiteral(" ?"),
                       TMessageKind::Confirm, TMessageButtons::YesNo);
        if (answer != TDialogAnswer::Yes)
            return;
    }
    if (!WriteInputText(FInputFileName))
        return;
    SetDocState(dsUnchanged);
}

void TIntermagnetMainForm::Saveas1Click()
{
    ClearRunEnd();
    SaveDialog1.FileName = FInputFileName;
    if (!IsExistingFolder(SaveDialog1.InitialDir))
        SaveDialog1.InitialDir = DefaultFolder();
    if (!Dialogs().ExecuteSave(SaveDialog1))
        return;
    FInputFileName = SaveDialog1.FileName;
    SaveInputFile();
    SetInputCaption();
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
