// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Every modal interaction of the program goes through one replaceable object:
// the message boxes, the standard error box, the file dialogs, the About box,
// and the hand-over of a folder to the desktop's file manager. The program
// shows Qt dialogs; tests install an object that records and answers them.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

enum class TMessageKind { Error, Information, Confirm };
// OkDiscard: OK and "Discard changes"; YesNoCancel: Cancel (also Esc) goes back.
enum class TMessageButtons { Ok, OkCancel, YesNo, YesNoCancel, OkDiscard };
enum class TDialogAnswer { Ok, Cancel, Yes, No, Discard };

// "Error", "Information", "Confirm": the caption of a box of that kind.
QString MessageCaption(TMessageKind kind);

// A file open or save dialog as a window keeps it between uses.
struct TFileDialog {
    QString Name;       // the component's name, e.g. "OpenDialogDATA"
    QString InitialDir; // folder the dialog starts in
    QString Filter;     // Qt name filter, e.g. "Filters (*.filter)"; empty: all files
    QString DefaultExt; // appended (with a dot) to a typed name without extension; empty: none
    QString FileName;   // name the dialog opens on; after a choice, the chosen full name
};

class TDialogs {
public:
    virtual ~TDialogs() = default;

    // A box of the given kind with its caption (MessageCaption), the text and the buttons,
    // placed clear of keepClear (global coordinates) where it is not empty: the box then
    // leaves in view what it asks about. Closing a box without a button counts as Cancel
    // (OK+Cancel, Yes/No/Cancel) or OK; a Yes/No box and an OK/Discard box cannot be
    // closed without a button (Esc and the close box do nothing).
    virtual TDialogAnswer MessageDlg(const QString& text, TMessageKind kind, TMessageButtons buttons,
                                     const QRect& keepClear) = 0;
    // Asks for a whole number from min to max, starting at value; false when cancelled.
    virtual bool AskNumber(const QString& title, const QString& label, int min, int max, int& value);
    // The standard error box: stop icon, OK button.
    virtual void ShowException(const QString& title, const QString& message) = 0;
    // Show the dialog; on a choice store the full name in dialog.FileName and give true.
    virtual bool ExecuteOpen(TFileDialog& dialog) = 0;
    virtual bool ExecuteSave(TFileDialog& dialog) = 0;
    // A folder chooser starting in dialog.InitialDir; on a choice the folder's full name goes to dialog.FileName.
    virtual bool ExecuteFolder(TFileDialog& dialog) = 0;
    // The About box: a title, a text and the licence (behind Show Details), an OK button.
    virtual void ShowAbout(const QString& title, const QString& text, const QString& licence);
    // Opens folder in the desktop's file manager; false when none could be started.
    virtual bool OpenFolder(const QString& folder);
};

// The dialogs in use: the Qt ones unless others were installed.
TDialogs& Dialogs();
// Installs dialogs for the whole process; nullptr puts the Qt dialogs back.
// The caller keeps ownership and must outlive its installation.
void SetDialogs(TDialogs* dialogs);

// Shorthand for Dialogs().MessageDlg, placed anywhere or clear of keepClear.
TDialogAnswer MessageDlg(const QString& text, TMessageKind kind, TMessageButtons buttons,
                         const QRect& keepClear = QRect());

// Where a box of size goes: centred over over (the window it belongs to), or, when that
// covers keepClear, below or above it as close as the screen allows; the place of its top left.
QPoint PlaceClearOf(const QSize& size, const QRect& keepClear, const QRect& over, const QRect& screen);
