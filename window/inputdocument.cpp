// The input document: open, recent files, load, save, save as, and the
// questions that guard the text.
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <cstring>
#include <string_view>

#include "datafiles/basicexception.h"
#include "settings/atomicfile.h"
#include "window/inputtext.h"
#include "window/intermagnetmainform.h"

namespace {

QString ProgramFolder()
{
    return QCoreApplication::applicationDirPath();
}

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
    const bool canSave = state == dsModified;
    const bool canSaveAs = state == dsUnchanged || state == dsModified;
    StatusPanel1->setText(state == dsNoFile   ? QStringLiteral("no file")
                          : state == dsModified ? QStringLiteral("file modified")
                                                : QString());
    Save1->setEnabled(canSave);
    Save2->setEnabled(canSave);
    Saveas1->setEnabled(canSaveAs);
    Saveas2->setEnabled(canSaveAs);
}

void TIntermagnetMainForm::InputMemo1Change()
{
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
    if (!IsExistingFolder(OpenDialogDATA.InitialDir))
        OpenDialogDATA.InitialDir = ProgramFolder();
    if (!Dialogs().ExecuteOpen(OpenDialogDATA))
        return;
    OpenDialogDATA.InitialDir = QFileInfo(OpenDialogDATA.FileName).absolutePath();
    LoadInputFile(OpenDialogDATA.FileName);
}

void TIntermagnetMainForm::MRU_DataClick(const QString& recentName)
{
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
    if (!AskSaveChanges())
        return;
    InputMemo->clear();
    FInputFileName.clear();
    SetInputCaption();
    SetDocState(dsNoFile);

    QString text;
    if (!ReadSingleByteText(fileName, text)) {
        MessageDlg(QStringLiteral("File ") + fileName + QStringLiteral(" is too big to be loaded:") +
                       QStringLiteral("\r\n") + QStringLiteral("probably you using Windows98.") +
                       QStringLiteral("\r\n") + QStringLiteral("Upgrade your operating system to process this file"),
                   TMessageKind::Error, TMessageButtons::Ok);
        return;
    }
    InputMemo->setPlainText(text);
    FInputFileName = fileName;
    SetInputCaption();
    SetDocState(dsUnchanged);
    MRU_Data.Add(fileName.toStdString());
    RebuildRecentMenu();
}

QStringList TIntermagnetMainForm::InputLines() const
{
    QStringList lines;
    const QTextDocument* document = InputMemo->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines << block.text();
    // The empty block after a final line break is no line of its own.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

int TIntermagnetMainForm::InputLineCount() const
{
    const QTextDocument* document = InputMemo->document();
    const int blocks = document->blockCount();
    return document->lastBlock().text().isEmpty() ? blocks - 1 : blocks;
}

QString TIntermagnetMainForm::InputLine(int lineIndex) const
{
    return InputMemo->document()->findBlockByNumber(lineIndex).text();
}

bool TIntermagnetMainForm::WriteInputText(const QString& fileName)
{
    QByteArray bytes;
    for (const QString& line : InputLines()) {
        bytes += line.toLatin1();
        bytes += "\r\n";
    }
    try {
        WriteFileAtomically(QFile::encodeName(fileName).toStdString(),
                            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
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
    SaveDialog1.FileName = FInputFileName;
    if (!IsExistingFolder(SaveDialog1.InitialDir))
        SaveDialog1.InitialDir = ProgramFolder();
    if (!Dialogs().ExecuteSave(SaveDialog1))
        return;
    FInputFileName = SaveDialog1.FileName;
    SaveInputFile();
    SetInputCaption();
}

void TIntermagnetMainForm::SelectInputLine(int lineIndex)
{
    const QTextBlock block = InputMemo->document()->findBlockByNumber(lineIndex);
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    InputMemo->setTextCursor(cursor);
    InputMemo->ensureCursorVisible();
}

void TIntermagnetMainForm::FormCloseQuery(bool& canClose)
{
    canClose = AskSaveChanges();
}

void TIntermagnetMainForm::Exit1Click()
{
    close();
}
