// SPDX-License-Identifier: BSD-3-Clause
#include "window/dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QCloseEvent>
#include <QFileInfo>
#include <QInputDialog>
#include <QPushButton>
#include <QScreen>
#include <QKeyEvent>
#include <QMessageBox>
#include <QUrl>
#include <algorithm>

namespace {

// Box texts use CR LF between lines, as the texts are given; a label wants LF.
QString DisplayText(QString text)
{
    // Only CR LF pairs become LF; a lone CR stays as it is.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// An open modal dialog comes first, so a box stacks above it; otherwise the active window, or null
// when none is in front.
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
        // CustomizeWindowHint lets the flags decide the title bar's buttons, so dropping the
        // close-button hint takes effect; the title hint keeps the caption.
        if (FMustAnswer)
            setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                           ~Qt::WindowCloseButtonHint);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Esc would otherwise reject the box without a button; accepting the event swallows it.
        if (FMustAnswer && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (FMustAnswer) {
            // Ignoring the event keeps the box open when the window system asks to close it.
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
    TDialogAnswer MessageDlg(const QString& text, TMessageKind kind, TMessageButtons buttons,
                             const QRect& keepClear) override
    {
        // Only Yes/No and OK/Discard boxes lack a button that stands for backing out, so only they
        // must be answered.
        TMessageBox box(DialogParent(), buttons == TMessageButtons::YesNo || buttons == TMessageButtons::OkDiscard);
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
            // Esc and the close box give Cancel.
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case TMessageButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case TMessageButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case TMessageButtons::OkDiscard:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Discard);
            // The Discard button exists only once setStandardButtons has added it, so its text is
            // changed afterwards.
            box.button(QMessageBox::Discard)->setText(QStringLiteral("&Discard changes"));
            break;
        }
        if (!keepClear.isEmpty())
            PlaceBox(box, keepClear);
        // exec gives the standard button that closed the box.
        switch (box.exec()) {
        case QMessageBox::Yes: return TDialogAnswer::Yes;
        case QMessageBox::No: return TDialogAnswer::No;
        case QMessageBox::Cancel: return TDialogAnswer::Cancel;
        case QMessageBox::Ok: return TDialogAnswer::Ok;
        case QMessageBox::Discard: return TDialogAnswer::Discard;
        default:
            // Any other result is mapped as the header describes closing without a button: No for
            // Yes/No, Cancel where there is a Cancel button, else OK.
            return buttons == TMessageButtons::YesNo                                           ? TDialogAnswer::No
                   : buttons == TMessageButtons::OkCancel || buttons == TMessageButtons::YesNoCancel ? TDialogAnswer::Cancel
                                                                                               : TDialogAnswer::Ok;
        }
    }

    void ShowException(const QString& title, const QString& message) override
    {
        // Plain text, so a message that looks like HTML is shown as written.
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
        // A cancelled dialog, or one that returns nothing, leaves dialog.FileName as it was.
        if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
            return false;
        dialog.FileName = QFileInfo(box.selectedFiles().constFirst()).absoluteFilePath();
        return true;
    }

private:
    // Moves the box clear of keepClear before it is shown (a box moved by hand is not centred again).
    static void PlaceBox(QMessageBox& box, const QRect& keepClear)
    {
        // adjustSize first, so the box has its real size before it is placed.
        box.adjustSize();
        QWidget* parent = box.parentWidget() ? box.parentWidget()->window() : nullptr;
        // The screen is the one that holds keepClear, so the box lands where the line it must
        // leave in view is.
        const QScreen* screen = QGuiApplication::screenAt(keepClear.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        const QRect over = parent ? parent->frameGeometry() : area;
        // Before the first show the frame may be smaller than the size hint, so the larger of the
        // two is used.
        box.move(PlaceClearOf(box.frameGeometry().size().expandedTo(box.sizeHint()), keepClear, over, area));
    }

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
        // The proposed name is preselected, so a save dialog opens on the current file name.
        if (!dialog.FileName.isEmpty())
            box.selectFile(dialog.FileName);
        if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
            return false;
        dialog.FileName = QFileInfo(box.selectedFiles().constFirst()).absoluteFilePath();
        return true;
    }
};

// The Qt dialogs live for the whole process; Installed, when set, takes their place.
TQtDialogs QtDialogs;
TDialogs* Installed = nullptr;

} // namespace

bool TDialogs::AskNumber(const QString& title, const QString& label, int min, int max, int& value)
{
    bool ok = false;
    // Step 1; on cancel value keeps its starting number.
    const int chosen = QInputDialog::getInt(DialogParent(), title, label, value, min, max, 1, &ok);
    if (ok)
        value = chosen;
    return ok;
}

QPoint PlaceClearOf(const QSize& size, const QRect& keepClear, const QRect& over, const QRect& screen)
{
    constexpr int Gap = 8;
    const auto inside = [&screen, &size](QPoint at) {
        if (screen.isEmpty())
            return at;
        // The upper bound is raised to the screen's left edge when the box is wider than the
        // screen, so clamp keeps its low bound at most its high one and the box sticks to that
        // edge. Example: screen x 0 to 1919 and width 400 allow x from 0 to 1520.
        at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
        at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
        return at;
    };
    // Centred over the owning window, then pulled onto the screen.
    const QPoint centred = inside(over.center() - QPoint(size.width() / 2, size.height() / 2));
    // Nothing to avoid, or the centred box already misses it: keep the centre.
    if (keepClear.isEmpty() || !QRect(centred, size).intersects(keepClear))
        return centred;
    // Below the line, or above it, whichever covers less of it (nothing, where the screen has room).
    const QPoint below = inside(QPoint(centred.x(), keepClear.bottom() + 1 + Gap));
    // Its bottom edge ends Gap pixels above keepClear's top; below, its top starts Gap pixels
    // under keepClear's bottom, both clamped to the screen.
    const QPoint above = inside(QPoint(centred.x(), keepClear.top() - Gap - size.height()));
    const auto covered = [&](QPoint at) {
        const QRect common = QRect(at, size).intersected(keepClear);
        // Covered area in pixels; 0 when the box misses keepClear.
        return common.isEmpty() ? 0 : common.width() * common.height();
    };
    // Ties, such as both fitting clear, go below: a 20-pixel line at y 500 with a 200-pixel box
    // places it at y 528, not 292.
    return covered(above) < covered(below) ? above : below;
}

void TDialogs::ShowAbout(const QString& title, const QString& text, const QString& licence)
{
    // Plain text for the message; the licence goes to the detailed text behind the details button;
    // the application's window icon at 48 by 48 replaces the standard one.
    QMessageBox box(QMessageBox::Information, title, DisplayText(text), QMessageBox::Ok, DialogParent());
    box.setObjectName(QStringLiteral("AboutBox"));
    box.setTextFormat(Qt::PlainText);
    box.setDetailedText(licence);
    box.setIconPixmap(QApplication::windowIcon().pixmap(48, 48));
    box.exec();
}

bool TDialogs::OpenFolder(const QString& folder)
{
    // The folder is passed as a local file URL, leaving the choice of program to the desktop.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

QString MessageCaption(TMessageKind kind)
{
    switch (kind) {
    case TMessageKind::Error: return QStringLiteral("Error");
    case TMessageKind::Information: return QStringLiteral("Information");
    case TMessageKind::Confirm: return QStringLiteral("Confirm");
    }
    // Reached only for a value outside the enum: an empty caption.
    return {};
}

TDialogs& Dialogs()
{
    // Installed is not owned here; SetDialogs(nullptr) falls back to the Qt dialogs.
    return Installed ? *Installed : static_cast<TDialogs&>(QtDialogs);
}

void SetDialogs(TDialogs* dialogs)
{
    Installed = dialogs;
}

TDialogAnswer MessageDlg(const QString& text, TMessageKind kind, TMessageButtons buttons, const QRect& keepClear)
{
    return Dialogs().MessageDlg(text, kind, buttons, keepClear);
}
