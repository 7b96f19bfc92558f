// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The input document: the text in the input pane, the file it came from, its
// state (no file, unchanged, modified), reading a file in and writing it back
// with each line's own line end, and the questions that guard a changed text.
// The main window owns it and keeps the menus and the loading around it.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "window/plotdata.h"

class QLabel;
class TTextPane;

// The input label's caption before the file name.
inline constexpr const char* InputCaption = "INPUT (Text datafile): ";

// Document states.
constexpr int dsNoFile = 100, dsUnchanged = 200, dsModified = 300;

class TInputDocument : public QObject {
    Q_OBJECT
public:
    // memo: the pane that holds the text; caption: the label that names the file;
    // stateShown: called with each state set, for the widgets that show it.
    TInputDocument(TTextPane& memo, QLabel& caption, std::function<void(int)> stateShown,
                   QObject* parent = nullptr);

    // The pane that holds the text.
    TTextPane& Pane() const { return FMemo; }
    int State() const { return FState; }
    void SetState(int state);
    const QString& FileName() const { return FFileName; }
    // Names the document's file, also in the caption.
    void SetFileName(const QString& fileName);

    // The pane's lines as they would be saved: a final line break opens no further line.
    QStringList Lines() const;
    // The same lines one at a time, without copying the whole text.
    int LineCount() const;
    QString Line(int lineIndex) const;

    // Reads fileName into the pane on a thread of its own, the event loop turning meanwhile;
    // progress gets whole percents. Loaded: the text is in the pane and its samples in samples.
    // Abandoned: the event loop was told to end first.
    enum class TReadResult { Loaded, Failed, Abandoned };
    TReadResult Read(const QString& fileName, const std::function<void(int)>& progress, TPlotData& samples);
    // Writes the text to fileName, each line with the break it had; an Error box and false
    // when a character does not fit the file or the write fails (nothing is written then).
    bool Write(const QString& fileName);
    // Writes the text to its own file, after asking before an existing file is overwritten;
    // the state goes to unchanged once written.
    void Save();
    // Offers to save a changed text. False only when the operator chose to save and the
    // write failed: the text is then still changed and must not be thrown away.
    bool AskSaveChanges();

    // The text shows a miniSEED file's records (read-only); a save writes it under another name
    // and makes it that text file's, to edit as any other.
    bool IsMiniSeedView() const { return !FMiniSeedSource.isEmpty(); }
    // Why the last Read failed, when there is more to say than that the file could not be read.
    const QString& ReadFailure() const { return FReadFailure; }

private:
    TTextPane& FMemo;
    QLabel& FCaption;
    std::function<void(int)> FStateShown;
    int FState = 0;
    QString FFileName;
    QString FMiniSeedSource; // the miniSEED file the text shows, while it does
    QString FReadFailure;
};
