// SPDX-License-Identifier: BSD-3-Clause
#include "window/dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QUrl>

namespace {

// Box texts use CR LF between lines, as the texts are given; a label wants LF.
QString DisplayText(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QWidget* DialogParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// A message box that only its buttons close when it has no way out without an answer
// (Yes and No): Esc and the window's close box then do nothing.
class TMessageBox : public QMessageBox {
public:
    TMessageBox(QWidget* parent, bool mustAnswer) : QMessageBox(parent), FMustAnswer(mustAnswer)
    {
        if (FMustAnswer)
            setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                           ~Qt::WindowCloseButtonHint);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (FMustAnswer && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (FMustAnswer) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

private:
    const bool FMustAnswer;
};

class TQtDialogs : public TDialogs {
public:
    TDialogAnswer MessageDlg(const QString& text, TMessageKind kind, TMessageButtons buttons) override
    {
        TMessageBox box(DialogParent(), buttons == TMessageButtons::YesNo);
        box.setObjectName(QStringLiteral("MessageBox"));
        box.setWindowTitle(MessageCaption(kind));
        box.setText(DisplayText(text));
        box.setTextFormat(Qt::PlainText);
        switch (kind) {
        case TMessageKind::Error: box.setIcon(QMessageBox::Critical); break;
        case TMessageKind::Information: box.setIcon(QMessageBox::Information); break;
        case TMessageKind::Confirm: box.setIcon(QMessageBox::Question); break;
        }
        switch (buttons) {
        case TMessageButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case TMessageButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case TMessageButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        }
        switch (box.exec()) {
        case QMessageBox::Yes: return TDialogAnswer::Yes;
        case QMessageBox::No: return TDialogAnswer::No;
        case QMessageBox::Cancel: return TDialogAnswer::Cancel;
        case QMessageBox::Ok: return TDialogAnswer::Ok;
        default:
            return buttons == TMessageButtons::YesNo      ? TDialogAnswer::No
                   : buttons == TMessageButtons::OkCancel ? TDialogAnswer::Cancel
                                                          : TDialogAnswer::Ok;
        }
    }

    void ShowException(const QString& title, const QString& message) override
    {
        QMessageBox box(QMessageBox::Critical, title, DisplayText(message), QMessageBox::Ok, DialogParent());
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }

    bool ExecuteOpen(TFileDialog& dialog) override { return Execute(dialog, QFileDialog::AcceptOpen); }
    bool ExecuteSave(TFileDialog& dialog) override { return Execute(dialog, QFileDialog::AcceptSave); }

    bool ExecuteFolder(TFileDialog& dialog) override
    {
        QFileDialog box(DialogParent());
        box.setObjectName(dialog.Name);
        box.setFileMode(QFileDialog::Directory);
        box.setOption(QFileDialog::ShowDirsOnly);
        if (!dialog.InitialDir.isEmpty())
            box.setDirectory(dialog.InitialDir);
        if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
            return false;
        dialog.FileName = QFileInfo(box.selectedFiles().constFirst()).absoluteFilePath();
        return true;
    }

private:
    static bool Execute(TFileDialog& dialog, QFileDialog::AcceptMode mode)
    {
        QFileDialog box(DialogParent());
        box.setObjectName(dialog.Name);
        box.setAcceptMode(mode);
        // Neither dialog refuses a typed name of a missing file nor asks before replacing one:
        // the window does its own checks.
        box.setFileMode(QFileDialog::AnyFile);
        box.setOption(QFileDialog::DontConfirmOverwrite);
        if (!dialog.Filter.isEmpty())
            box.setNameFilter(dialog.Filter);
        box.setDefaultSuffix(dialog.DefaultExt);
        if (!dialog.InitialDir.isEmpty())
            box.setDirectory(dialog.InitialDir);
        if (!dialog.FileName.isEmpty())
            box.selectFile(dialog.FileName);
        if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
            return false;
        dialog.FileName = QFileInfo(box.selectedFiles().constFirst()).absoluteFilePath();
        return true;
    }
};

TQtDialogs QtDialogs;
TDialogs* Installed = nullptr;

} // namespace

void TDialogs::ShowAbout(const QString& title, const QString& text, const QString& licence)
{
    QMessageBox box(QMessageBox::Information, title, DisplayText(text), QMessageBox::Ok, DialogParent());
    box.setObjectName(QStringLiteral("AboutBox"));
    box.setTextFormat(Qt::PlainText);
    box.setDetailedText(licence);
    box.setIconPixmap(QApplication::windowIcon().pixmap(48, 48));
    box.exec();
}

bool TDialogs::OpenFolder(const QString& folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

QString MessageCaption(TMessageKind kind)
{
    switch (kind) {
    case TMessageKind::Error: return QStringLiteral("Error");
    case TMessageKind::Information: return QStringLiteral("Information");
    case TMessageKind::Confirm: return QStringLiteral("Confirm");
    }
    return {};
}

TDialogs& Dialogs()
{
    return Installed ? *Installed : static_cast<TDialogs&>(QtDialogs);
}

void SetDialogs(TDialogs* dialogs)
{
    Installed = dialogs;
}

TDialogAnswer MessageDlg(const QString& text, TMessageKind kind, TMessageButtons buttons)
{
    return Dialogs().MessageDlg(text, kind, buttons);
}
