// SPDX-License-Identifier: BSD-3-Clause
#include "window/windowrunpanes.h"

#include <QThread>
#include <QUtf8StringView>

#include "window/dialogs.h"
#include "window/gauge.h"
#include "window/inputdocument.h"
#include "window/prompttext.h"
#include "window/textpane.h"

// Converts a line of core output for the pane: valid UTF-8 is decoded as UTF-8, and any other
// bytes are read as Latin-1, one byte to one character, so no input fails to convert.
QString CoreText(const std::string& text)
{
    const QUtf8StringView utf8(text.data(), static_cast<qsizetype>(text.size()));
    if (utf8.isValidUtf8())
        return utf8.toString();
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

TWindowRunPanes::TWindowRunPanes(const TInputDocument& input, TTextPane& output, TStatusGauge& gauge,
                                 IMainThread& mainThread, int fetchLines)
    : FInput(input)
    , FOutput(output)
    , FGauge(gauge)
    , FMainThread(mainThread)
    , FFetchLines(fetchLines > 0 ? fetchLines : 1)
{
    // Every edit of the input pane bumps FGeneration, and ReadInputLine compares it with the
    // generation stored at fetch time, so any edit makes the whole cache stale.
    FChangeConnection = QObject::connect(&FInput.Pane(), &TTextPane::TextChanged, [this] { ++FGeneration; });
    FOutputCount = FOutput.LineCount();
    // A pane holding one empty line counts as empty, so CountOutputLine lets the first appended
    // line take that line's place instead of adding one.
    FOutputEmpty = FOutputCount == 1 && FOutput.Text().LineLength(0) == 0;
    FFlushTimer.setSingleShot(true);
    FFlushTimer.setInterval(FlushIntervalMs);
    // Single-shot, so lines appended from other threads within FlushIntervalMs reach the pane
    // together in one AppendLines call.
    QObject::connect(&FFlushTimer, &QTimer::timeout, &FPostContext, [this] { FlushOutput(); });
}

bool TWindowRunPanes::OnMainThread() const
{
    // The output pane's own thread is taken as the main thread.
    return QThread::currentThread() == FOutput.thread();
}

TWindowRunPanes::~TWindowRunPanes()
{
    QObject::disconnect(FChangeConnection);
}

int TWindowRunPanes::InputLineCount()
{
    int count = 0;
    FMainThread.Run([&] { count = FInput.LineCount(); });
    return count;
}

std::string_view TWindowRunPanes::ReadInputLine(int index)
{
    // FLineRead keeps the index most recently asked for.
    FLineRead = index;
    const auto cached = [&] {
        return FCacheValid && FCacheGeneration == FGeneration.load() && index >= FCacheFirst &&
               static_cast<std::size_t>(index - FCacheFirst) < FCacheEnds.size();
    };
    // A miss happens when nothing is cached, the text changed since the fetch, or index lies
    // outside the cached block. It refetches starting at index, so at is then 0. On a hit, with
    // FCacheFirst 100 and index 103, at is 3 and the line runs from FCacheEnds[2] to
    // FCacheEnds[3].
    if (!cached())
        FMainThread.Run([&] { Fetch(index); });
    // The cache now holds the line as the pane had it when the step ran.
    const std::size_t at = static_cast<std::size_t>(index - FCacheFirst);
    const std::size_t begin = at == 0 ? 0 : FCacheEnds[at - 1];
    // The view points into FCacheText and is only good until the next Fetch rewrites it.
    return std::string_view(FCacheText).substr(begin, FCacheEnds[at] - begin);
}

void TWindowRunPanes::Fetch(int index)
{
    ++FFetches;
    FCacheGeneration = FGeneration.load();
    FCacheFirst = index;
    FCacheText.clear();
    FCacheEnds.clear();
    FCacheValid = true;
    const TLineText& text = FInput.Pane().Text();
    int line = index;
    // The do-while stores at least one entry, an empty line when index is past the pane's end. The
    // byte limit is checked after a line is appended, so a block can overrun FetchBytes by one
    // line.
    do {
        if (line < text.LineCount())
            text.AppendLatin1(line, FCacheText);
        FCacheEnds.push_back(FCacheText.size()); // past the pane's end: an empty line
        ++line;
    } while (line < text.LineCount() && FCacheEnds.size() < static_cast<std::size_t>(FFetchLines) &&
             FCacheText.size() < FetchBytes);
}

int TWindowRunPanes::OutputLineCount()
{
    std::lock_guard lock(FOutputLock);
    return FOutputCount;
}

void TWindowRunPanes::CountOutputLine(const std::string& line)
{
    // As the pane counts: its one empty line takes the first line's place.
    if (FOutputEmpty)
        FOutputEmpty = line.empty();
    else
        ++FOutputCount;
}

void TWindowRunPanes::AppendOutputLine(const std::string& line)
{
    if (OnMainThread()) {
        // Pending lines from other threads go first, so this line lands after them.
        FlushOutput();
        {
            std::lock_guard lock(FOutputLock);
            CountOutputLine(line);
        }
        ShowOutputLine(line);
        return;
    }
    std::lock_guard lock(FOutputLock);
    // The count rises at once, under the lock, so OutputLineCount includes lines not yet shown.
    // FFlushPosted allows only one posted timer start per batch.
    CountOutputLine(line);
    FPending.push_back(line);
    if (!FFlushPosted) {
        FFlushPosted = true;
        QMetaObject::invokeMethod(&FPostContext, [this] { FFlushTimer.start(); }, Qt::QueuedConnection);
    }
}

void TWindowRunPanes::FlushOutput()
{
    Q_ASSERT(OnMainThread());
    FFlushTimer.stop();
    std::vector<std::string> lines;
    {
        std::lock_guard lock(FOutputLock);
        // Taking the batch and clearing FFlushPosted under one lock means a line appended
        // afterwards posts a new flush.
        lines.swap(FPending);
        FFlushPosted = false;
    }
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines)
        shown << CoreText(line);
    FOutput.AppendLines(shown);
}

void TWindowRunPanes::ShowOutputLine(const std::string& line)
{
    FOutput.AppendLine(CoreText(line));
}

void TWindowRunPanes::SetProgress(int position)
{
    if (OnMainThread()) {
        FGauge.SetValue(position);
        return;
    }
    FProgress = position;
    // Only one update is in flight at a time, and it shows the latest FProgress, so intermediate
    // positions may never be drawn.
    if (!FProgressPosted.exchange(true))
        QMetaObject::invokeMethod(
            &FPostContext,
            [this] {
                FProgressPosted = false;
                FGauge.SetValue(FProgress.load());
            },
            Qt::QueuedConnection);
}

bool TWindowRunPanes::PromptLineError(int lineIndex, int charPos, int length, const std::string& message)
{
    if (!OnMainThread()) {
        bool ok = false;
        // Off the main thread, the call repeats itself there through FMainThread.Run.
        FMainThread.Run([&] { ok = PromptLineError(lineIndex, charPos, length, message); });
        return ok;
    }
    // The output is brought up to date before the dialog opens.
    FlushOutput();
    TTextPane& pane = FInput.Pane();
    pane.SelectLine(lineIndex);
    // An everyday question, put beside the line it asks about rather than over it.
    const QRect line = pane.LineRect(lineIndex);
    // The line's row in screen coordinates, or an empty rectangle when the line is out of view.
    const QRect keepClear =
        line.isEmpty() ? QRect() : QRect(pane.viewport()->mapToGlobal(line.topLeft()), line.size());
    const bool ok = MessageDlg(PromptText(message, pane.Text(), lineIndex), TMessageKind::Confirm,
                               TMessageButtons::OkCancel, keepClear) == TDialogAnswer::Ok;
    FGauge.Rebase(); // the time the question waited tells nothing of the pace
    // Answered OK, the line is done with: nothing stays selected that typing would replace.
    // Cancel leaves it selected for the operator to mend.
    if (ok && lineIndex < pane.LineCount())
        pane.SetCursor({lineIndex, 0});
    return ok;
}
