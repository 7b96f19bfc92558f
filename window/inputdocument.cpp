// SPDX-License-Identifier: BSD-3-Clause
// The input document: its state and file, reading a file in, writing it back
// line end for line end, and the questions that guard a changed text.
#include "window/inputdocument.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <cstring>
#include <string>

#include "settings/atomicfile.h"
#include "util/basicexception.h"
#include "window/dialogs.h"
#include "window/inputloader.h"
#include "window/textpane.h"

TInputDocument::TInputDocument(TTextPane& memo, QLabel& caption, std::function<void(int)> stateShown,
                               QObject* parent)
    : QObject(parent), FMemo(memo), FCaption(caption), FStateShown(std::move(stateShown))
{
}

void TInputDocument::SetState(int state)
{
    FState = state;
    if (FStateShown)
        FStateShown(state);
}

void TInputDocument::SetFileName(const QString& fileName)
{
    FFileName = fileName;
    FCaption.setText(QLatin1String(InputCaption) + FFileName +
                     (IsMiniSeedView() ? QStringLiteral(" (miniSEED records as text, read-only)") : QString()));
}

QStringList TInputDocument::Lines() const
{
    QStringList lines;
    for (int i = 0; i < LineCount(); ++i)
        lines << FMemo.Line(i);
    return lines;
}

int TInputDocument::LineCount() const
{
    // The empty line after a final line break is no line of its own.
    const int lines = FMemo.LineCount();
    return FMemo.Text().LineLength(lines - 1) == 0 ? lines - 1 : lines;
}

QString TInputDocument::Line(int lineIndex) const
{
    return lineIndex >= 0 && lineIndex < FMemo.LineCount() ? FMemo.Line(lineIndex) : QString();
}

TInputDocument::TReadResult TInputDocument::Read(const QString& fileName, const std::function<void(int)>& progress,
                                                 TPlotData& samples)
{
    QEventLoop loop;
    FMiniSeedSource.clear();
    FReadFailure.clear();
    TInputLoader loader(fileName, *this, progress, [&loop] { loop.quit(); });
    // Its progress and its end come through the event loop, also when it has already ended.
    loop.exec();
    if (!loader.Finished())
        return TReadResult::Abandoned; // the program is ending: the loader stops as it goes
    if (!loader.Succeeded()) {
        FReadFailure = QString::fromStdString(loader.Failure());
        return TReadResult::Failed;
    }
    FMemo.SetText(loader.TakeText());
    samples = loader.TakeSamples();
    if (loader.MiniSeed())
        FMiniSeedSource = fileName;
    return TReadResult::Loaded;
}

bool TInputDocument::Write(const QString& fileName)
{
    // The text of a miniSEED file's records never takes the place of its records.
    const QFileInfo target(fileName);
    if (IsMiniSeedView() && target.exists() &&
        target.canonicalFilePath() == QFileInfo(FMiniSeedSource).canonicalFilePath()) {
        MessageDlg(QStringLiteral("Could not save ") + fileName +
                       QStringLiteral(":\r\nIt is the miniSEED file that the text shows: save the text under another "
                                      "name (File, Save as)."),
                   TMessageKind::Error, TMessageButtons::Ok);
        return false;
    }
    // The file is single-byte text: a character it cannot hold stops the save before anything is written.
    int badLine = 0, badPos = 0;
    if (FMemo.Text().FindNonLatin1(badLine, badPos)) {
        const QString line = FMemo.Line(badLine);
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
    const TLineText& text = FMemo.Text();
    const int lines = LineCount();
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

void TInputDocument::Save()
{
    if (QFileInfo::exists(FFileName)) {
        const TDialogAnswer answer =
            MessageDlg(QStringLiteral("Are you sure you want to overwrite ") + FFileName + QStringLiteral(" ?"),
                       TMessageKind::Confirm, TMessageButtons::YesNo);
        if (answer != TDialogAnswer::Yes)
            return;
    }
    if (!Write(FFileName))
        return;
    if (IsMiniSeedView()) {
        // Saved under a name of its own: from now on the text is that file's, to edit as any other.
        FMiniSeedSource.clear();
        FMemo.SetReadOnly(false);
        SetFileName(FFileName);
    }
    SetState(dsUnchanged);
}

bool TInputDocument::AskSaveChanges()
{
    if (FState != dsModified)
        return true;
    const TDialogAnswer answer =
        MessageDlg(QStringLiteral("Input datafile:") + FFileName +
                       QStringLiteral("\r\n was changed.\r\n Do you want to save it?"),
                   TMessageKind::Confirm, TMessageButtons::YesNo);
    if (answer != TDialogAnswer::Yes)
        return true;
    if (!Write(FFileName))
        return false;
    SetState(dsUnchanged);
    return true;
}
