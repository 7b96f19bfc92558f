// SPDX-License-Identifier: BSD-3-Clause
#include "window/textpane.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int Margin = 4;  // between the frame and the text, as a text edit has
// Tab stops every 8 cells: NextCell takes a tab at cell 3 to cell 8, and one at cell 8 to cell 16.
constexpr int TabCells = 8;
constexpr QChar ShownForControl = QChar(0x00b7); // a control character takes its cell visibly

// Splits at LF, CR, CR LF (one break) and the paragraph separator, and always yields at least one
// line: "a\r\nb\n" gives "a", "b" and "".
QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QChar::ParagraphSeparator)
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    lines << text.mid(start);
    return lines;
}

bool IsLatin1(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xff; });
}

// What a cell shows of a character: a tab as blanks to its stop, a control character (or half
// of a pair beyond the basic plane) as a dot, so that every character keeps one cell.
QChar ShownInCell(QChar c)
{
    if (c == QLatin1Char('\t'))
        return QLatin1Char(' ');
    // C0 and C1 control characters and each half of a surrogate pair, so a character beyond the
    // basic plane takes two cells, one per UTF-16 unit.
    if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0) || c.isSurrogate())
        return ShownForControl;
    return c;
}

int NextCell(QChar c, int cell)
{
    return c == QLatin1Char('\t') ? (cell / TabCells + 1) * TabCells : cell + 1;
}

} // namespace

// A bold face of 17 pixels; CellWidth measures the cell from 'M', so every character is placed as
// if the face had a fixed pitch.
QFont PaneFont()
{
    QFont font;
    // Monospace faces whose zero is marked: Linux, then Windows; Courier New (plain zero) last.
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Consolas"), QStringLiteral("Cascadia Mono"),
                      QStringLiteral("Liberation Mono"), QStringLiteral("Courier New")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(17);
    font.setBold(true);
    return font;
}

// Input methods are off, so typing arrives as key events with their text, which TypeKey inserts;
// the raw font lets DrawCells place glyphs itself.
TTextPane::TTextPane(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    FGlyphFont = QRawFont::fromFont(font());
    UpdateScrollBars();
}

void TTextPane::SetReadOnly(bool readOnly)
{
    FReadOnly = readOnly;
    viewport()->update();
}

// At least 1, since VisibleLines and PosAt divide by it.
int TTextPane::LineHeight() const
{
    return std::max(1, QFontMetrics(font()).lineSpacing());
}

// Rounded up to whole pixels, so an advance of 10.2 gives cells of 11; at least 1, since
// VisibleCells, PosAt and paintEvent divide by it.
int TTextPane::CellWidth() const
{
    return std::max(1, static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(QLatin1Char('M')))));
}

// A caret 2 pixels wide at the cell of pos, less the horizontal scroll; it may fall outside the
// viewport.
QRect TTextPane::CursorRect(TTextPos pos) const
{
    pos = Clamp(pos);
    const int x = Margin - horizontalScrollBar()->value() + CellOf(FText.Line(pos.Line), pos.Pos) * CellWidth();
    return QRect(x, Margin + (pos.Line - FirstVisibleLine()) * LineHeight(), 2, LineHeight());
}

QRect TTextPane::LineRect(int line) const
{
    if (!IsLineVisible(line))
        return {};
    return QRect(0, Margin + (line - FirstVisibleLine()) * LineHeight(), viewport()->width(), LineHeight());
}

int TTextPane::VisibleCells() const
{
    return std::max(0, (viewport()->width() - 2 * Margin) / CellWidth());
}

// The outer width that shows the cells without horizontal scrolling: 80 cells of 11 pixels, a
// frame of 1 and a bar of 16 give 880 + 8 + 2 + 16 = 906.
int TTextPane::WidthForCells(int cells) const
{
    return cells * CellWidth() + 2 * Margin + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

int TTextPane::HeightForLines(int lines) const
{
    return lines * LineHeight() + Margin + 2 * frameWidth() + horizontalScrollBar()->sizeHint().height();
}

int TTextPane::FirstVisibleLine() const
{
    return verticalScrollBar()->value();
}

// Whole lines below the top margin, at least 1; a line cut off at the bottom is not counted.
int TTextPane::VisibleLines() const
{
    return std::max(1, (viewport()->height() - Margin) / LineHeight());
}

bool TTextPane::IsLineVisible(int line) const
{
    return line >= FirstVisibleLine() && line < FirstVisibleLine() + VisibleLines();
}

QString TTextPane::PlainText() const
{
    QString text;
    for (int i = 0; i < LineCount(); ++i) {
        if (i > 0)
            text += QLatin1Char('\n');
        text += FText.Line(i);
    }
    return text;
}

void TTextPane::SetPlainText(const QString& text)
{
    TLineText lines;
    if (IsLatin1(text)) {
        const QByteArray bytes = text.toLatin1();
        lines.Assign(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } else {
        lines.ReplaceLines(0, 1, SplitLines(text));
    }
    SetText(std::move(lines));
}

// A new text starts a new history: no undo or redo, a clean depth of 0 so the text as given counts
// as unchanged, and cursor and view at the top left.
void TTextPane::SetText(TLineText text)
{
    ForgetEdits();
    FCleanDepth = 0;
    {
        // The old text's memory goes now: moved over by a short text, its bytes would keep
        // their room (a string keeps its own buffer when it takes a short one).
        const TLineText old = std::move(FText);
    }
    FText = std::move(text);
    FCursor = FAnchor = {};
    FWantedCell = -1;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    Changed();
}

void TTextPane::Clear()
{
    SetText(TLineText());
}

void TTextPane::AppendLine(const QString& line)
{
    AppendLines(QStringList{line});
}

// The view follows the new lines only when it was already at the end; the cursor, selection and
// edit history are left alone.
void TTextPane::AppendLines(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    for (const QString& line : lines)
        FText.AppendLine(line);
    UpdateScrollBars();
    if (atEnd)
        bar->setValue(bar->maximum());
    viewport()->update();
    emit TextChanged();
}

// Line into 0 to LineCount() - 1, then the position into that line's length, so a position from an
// undo or a click lands on a character boundary.
TTextPos TTextPane::Clamp(TTextPos pos) const
{
    pos.Line = std::clamp(pos.Line, 0, LineCount() - 1);
    pos.Pos = std::clamp(pos.Pos, 0, FText.LineLength(pos.Line));
    return pos;
}

// Without keepAnchor the selection collapses to the cursor; with it, as with Shift or a drag, it
// runs from the anchor. MoveByLines restores the wanted cell afterwards.
void TTextPane::SetCursor(TTextPos cursor, bool keepAnchor)
{
    FCursor = Clamp(cursor);
    if (!keepAnchor)
        FAnchor = FCursor;
    FWantedCell = -1;
    EnsureCursorVisible();
    RestartCaret();
    viewport()->update();
}

void TTextPane::SelectAll()
{
    FAnchor = {};
    FCursor = {LineCount() - 1, FText.LineLength(LineCount() - 1)};
    viewport()->update();
}

// The scroll goes left first, so SetCursor scrolls only as far as the line's end needs; the anchor
// comes after, since SetCursor collapses the selection.
void TTextPane::SelectLine(int line)
{
    if (line < 0 || line >= LineCount())
        return;
    horizontalScrollBar()->setValue(0);
    SetCursor({line, FText.LineLength(line)});
    FAnchor = {line, 0};
    viewport()->update();
}

QString TTextPane::SelectedText() const
{
    return TextBetween(FCursor, FAnchor);
}

// Either order; lines joined by LF. On lines "abcd", "ef", "gh", from {0,2} to {2,1} gives
// "cd\nef\ng".
QString TTextPane::TextBetween(TTextPos from, TTextPos to) const
{
    from = Clamp(from);
    to = Clamp(to);
    if (to < from)
        std::swap(from, to);
    if (from.Line == to.Line)
        return FText.Line(from.Line).mid(from.Pos, to.Pos - from.Pos);
    QString text = FText.Line(from.Line).mid(from.Pos);
    for (int line = from.Line + 1; line < to.Line; ++line)
        text += QLatin1Char('\n') + FText.Line(line);
    return text + QLatin1Char('\n') + FText.Line(to.Line).left(to.Pos);
}

// Each break counts as one; from must not be after to. Lines stop being added once the count
// passes limit, so it is exact only up to limit: TextBetween's example gives 4 - 2 + 1 + 1, then 2
// + 1, 7 in all.
qsizetype TTextPane::CharsBetween(TTextPos from, TTextPos to, qsizetype limit) const
{
    if (from.Line == to.Line)
        return to.Pos - from.Pos;
    qsizetype count = FText.LineLength(from.Line) - from.Pos + 1 + to.Pos;
    for (int line = from.Line + 1; line < to.Line && count <= limit; ++line)
        count += FText.LineLength(line) + 1;
    return count;
}

// Where text ends once put at from: "xyz" at {3,5} ends at {3,8}; "ab\ncd" at {3,5} ends at {4,2},
// the length after the last break.
TTextPos TTextPane::EndAfter(TTextPos from, const QString& text)
{
    const qsizetype lastBreak = text.lastIndexOf(QLatin1Char('\n'));
    if (lastBreak < 0)
        return {from.Line, from.Pos + static_cast<int>(text.size())};
    return {from.Line + static_cast<int>(text.count(QLatin1Char('\n'))), static_cast<int>(text.size() - lastBreak - 1)};
}

void TTextPane::InsertText(const QString& text)
{
    ReplaceRange(std::min(FCursor, FAnchor), std::max(FCursor, FAnchor), text);
}

void TTextPane::RemoveSelection()
{
    if (HasSelection())
        InsertText(QString());
}

// The edit is recorded with the text it removes and the cursor and anchor before it, so Undo can
// restore all three; FTyping lets Record join typed keys.
void TTextPane::ReplaceRange(TTextPos from, TTextPos to, const QString& text)
{
    from = Clamp(from);
    to = Clamp(to);
    if (to < from)
        std::swap(from, to);
    // Breaks of any kind become one LF, as the text holds them; the edit is kept as the text has it.
    const QString inserted = SplitLines(text).join(QLatin1Char('\n'));
    if (CharsBetween(from, to, UndoChars) + inserted.size() > UndoChars) {
        ForgetEdits(); // too large to keep: nothing before it can be undone either
        // -1: no undo depth now matches the file's text, as the edits that led here are gone.
        FCleanDepth = -1;
    } else {
        Record({from, TextBetween(from, to), inserted, FCursor, FAnchor, FTyping});
    }
    Replace(from, to, inserted);
}

// A new edit ends any redo. It joins the last when both were typed, it removes nothing, it starts
// where the last one's text ends, and the last lies past the clean depth: typing "a" at {0,0},
// then "b" at {0,1}, gives one edit inserting "ab".
void TTextPane::Record(TEdit edit)
{
    FRedo.clear();
    if (FCleanDepth > static_cast<int>(FUndo.size()))
        FCleanDepth = -1; // the file's text was among the edits undone: no longer reachable
    TEdit* last = FUndo.empty() ? nullptr : &FUndo.back();
    const bool joins = last && edit.Typed && last->Typed && edit.Removed.isEmpty() &&
                       static_cast<int>(FUndo.size()) > FCleanDepth && EndAfter(last->From, last->Inserted) == edit.From;
    FUndoSize += edit.Removed.size() + edit.Inserted.size();
    if (joins)
        last->Inserted += edit.Inserted;
    else
        FUndo.push_back(std::move(edit));
    // The oldest go first when the edits hold too much.
    std::size_t dropped = 0;
    // The newest edit stays however large. The clean depth moves down by the number dropped, or
    // becomes -1 when its state was dropped: depth 5 with 3 dropped gives 2, depth 2 gives -1.
    while (FUndoSize > UndoChars && dropped + 1 < FUndo.size()) {
        FUndoSize -= FUndo[dropped].Removed.size() + FUndo[dropped].Inserted.size();
        ++dropped;
    }
    if (dropped > 0) {
        FUndo.erase(FUndo.begin(), FUndo.begin() + static_cast<std::ptrdiff_t>(dropped));
        FCleanDepth = FCleanDepth >= static_cast<int>(dropped) ? FCleanDepth - static_cast<int>(dropped) : -1;
    }
}

void TTextPane::ForgetEdits()
{
    FUndo.clear();
    FRedo.clear();
    FUndoSize = 0;
}

// The removed text goes back over the range the inserted text took, found with EndAfter, and the
// cursor and anchor return to where they stood before the edit.
void TTextPane::Undo()
{
    if (FUndo.empty() || FReadOnly)
        return;
    FRedo.push_back(std::move(FUndo.back()));
    FUndo.pop_back();
    const TEdit& edit = FRedo.back();
    Replace(edit.From, EndAfter(edit.From, edit.Inserted), edit.Removed);
    FCursor = Clamp(edit.CursorBefore);
    FAnchor = Clamp(edit.AnchorBefore);
    EnsureCursorVisible();
    viewport()->update();
}

void TTextPane::Redo()
{
    if (FRedo.empty() || FReadOnly)
        return;
    // On the undo list before the text changes, so that those told of the change see it there.
    FUndo.push_back(std::move(FRedo.back()));
    FRedo.pop_back();
    const TEdit& edit = FUndo.back();
    Replace(edit.From, EndAfter(edit.From, edit.Removed), edit.Inserted);
}

// Marks the present undo depth as the text that matches the file; Record and its trimming move or
// drop the mark.
void TTextPane::SetClean()
{
    FCleanDepth = static_cast<int>(FUndo.size());
}

// The lines from..to become the first line's head, the new lines and the last line's tail: on
// "abcd", {0,1} to {0,3} with "X\nY" gives "aX" and "Yd" and the cursor at {1,1}.
void TTextPane::Replace(TTextPos from, TTextPos to, const QString& text)
{
    from = Clamp(from);
    to = Clamp(to);
    if (to < from)
        std::swap(from, to);
    const QString head = FText.Line(from.Line).left(from.Pos);
    const QString tail = FText.Line(to.Line).mid(to.Pos);
    QStringList lines = SplitLines(text);
    // After a single line the cursor stands past head and text; after several, past the last
    // line's text only.
    const int cursorPos = static_cast<int>((lines.size() == 1 ? head.size() : 0) + lines.constLast().size());
    lines.first().prepend(head);
    lines.last().append(tail);
    FText.ReplaceLines(from.Line, to.Line - from.Line + 1, lines);
    FCursor = FAnchor = {from.Line + static_cast<int>(lines.size()) - 1, cursorPos};
    FWantedCell = -1;
    Changed();
    EnsureCursorVisible();
    RestartCaret();
}

void TTextPane::Changed()
{
    UpdateScrollBars();
    viewport()->update();
    emit TextChanged();
}

// The vertical range ends where the last line reaches the bottom: 100 lines with 20 in view give 0
// to 80. The width takes one cell more, for the caret after the longest line.
void TTextPane::UpdateScrollBars()
{
    const int visible = VisibleLines();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, std::max(0, LineCount() - visible));
    vertical->setPageStep(visible);
    vertical->setSingleStep(1);
    QScrollBar* horizontal = horizontalScrollBar();
    const int width = (FText.MaxLineLength() + 1) * CellWidth() + 2 * Margin;
    horizontal->setRange(0, std::max(0, width - viewport()->width()));
    horizontal->setPageStep(std::max(1, viewport()->width()));
    horizontal->setSingleStep(CellWidth());
}

// Vertically by lines, horizontally by pixels; room keeps one cell free at the right for the
// caret's cell.
void TTextPane::EnsureCursorVisible()
{
    QScrollBar* vertical = verticalScrollBar();
    const int visible = VisibleLines();
    if (FCursor.Line < vertical->value())
        vertical->setValue(FCursor.Line);
    else if (FCursor.Line >= vertical->value() + visible)
        vertical->setValue(FCursor.Line - visible + 1);
    QScrollBar* horizontal = horizontalScrollBar();
    const int x = CellOf(FText.Line(FCursor.Line), FCursor.Pos) * CellWidth();
    const int room = viewport()->width() - 2 * Margin - CellWidth();
    if (x < horizontal->value())
        horizontal->setValue(x);
    else if (x > horizontal->value() + room)
        horizontal->setValue(x - std::max(0, room));
}

// Tabs count to their stops: in "a\tb" position 2 is cell 8; a pos past the line gives the cell
// after its last character.
int TTextPane::CellOf(const QString& line, int pos) const
{
    int cell = 0;
    for (int i = 0; i < pos && i < line.size(); ++i)
        cell = NextCell(line[i], cell);
    return cell;
}

// The character boundary nearest to cell, a tab rounded to its nearer side: in "a\tb" the tab
// spans cells 1 to 8, so cell 3 gives position 1 and cell 5 position 2; past the end, the line's
// length.
int TTextPane::PosOfCell(const QString& line, int cell) const
{
    int at = 0;
    for (int i = 0; i < line.size(); ++i) {
        const int next = NextCell(line[i], at);
        if (next > cell)
            return (cell - at) * 2 < next - at ? i : i + 1;
        at = next;
    }
    return static_cast<int>(line.size());
}

// Rows above the top margin count as the first line in view, and lines past the text clamp to the
// last; half a cell added rounds x to the nearest boundary.
TTextPos TTextPane::PosAt(const QPoint& point) const
{
    const int row = point.y() < Margin ? 0 : (point.y() - Margin) / LineHeight();
    const int line = std::clamp(FirstVisibleLine() + row, 0, LineCount() - 1);
    const int x = std::max(0, point.x() - Margin + horizontalScrollBar()->value());
    const int cell = (x + CellWidth() / 2) / CellWidth();
    return {line, PosOfCell(FText.Line(line), cell)};
}

TTextPos TTextPane::MovedVertically(int lines) const
{
    const int cell = FWantedCell >= 0 ? FWantedCell : CellOf(FText.Line(FCursor.Line), FCursor.Pos);
    const int line = std::clamp(FCursor.Line + lines, 0, LineCount() - 1);
    return {line, PosOfCell(FText.Line(line), cell)};
}

// Each line is drawn from its cells in view, then, where selected, drawn again over the highlight,
// clipped to it and in the highlighted colour.
void TTextPane::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QPalette::ColorGroup group =
        !isEnabled() ? QPalette::Disabled : isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    const QPalette& colours = palette();
    painter.fillRect(viewport()->rect(), colours.brush(group, QPalette::Base));
    painter.setFont(font());

    const int lineHeight = LineHeight();
    const int cellWidth = CellWidth();
    const int ascent = QFontMetrics(font()).ascent();
    const int scrolled = horizontalScrollBar()->value();
    // firstCell is the first cell even partly in view; left puts cell firstCell partly under the
    // margin when scrolled mid-cell, and two extra cells cover those cut at both edges.
    const int firstCell = scrolled / cellWidth;
    const int cellsShown = viewport()->width() / cellWidth + 2;
    const int left = Margin - scrolled;
    const TTextPos from = std::min(FCursor, FAnchor), to = std::max(FCursor, FAnchor);
    const QColor text = colours.color(group, QPalette::Text);
    const QColor highlight = colours.color(group, QPalette::Highlight);
    const QColor highlightedText = colours.color(group, QPalette::HighlightedText);

    const int first = FirstVisibleLine();
    const int last = std::min(LineCount() - 1, first + VisibleLines() + 1);
    for (int line = first; line <= last; ++line) {
        const int top = Margin + (line - first) * lineHeight;
        const QString content = FText.Line(line);
        // The cells in view, each character in its own cell, a tab as blanks to its stop.
        QString shown;
        int cell = 0;
        for (const QChar c : content) {
            const int next = NextCell(c, cell);
            if (next > firstCell + cellsShown)
                break;
            // A tab adds one blank for each of its cells in view, so shown[i] stands for cell
            // firstCell + i.
            for (int k = cell; k < next; ++k)
                if (k >= firstCell)
                    shown += ShownInCell(c);
            cell = next;
        }
        const int baseline = top + ascent;
        painter.setPen(text);
        DrawCells(painter, shown, firstCell, left, baseline);

        if (from != to && line >= from.Line && line <= to.Line) {
            const int begin = line == from.Line ? CellOf(content, from.Pos) : 0;
            // When the selection runs on past this line, one more cell after the line's end shows
            // its break as selected.
            const int end = line == to.Line ? CellOf(content, to.Pos) : CellOf(content, content.size()) + 1;
            const QRect selected(left + begin * cellWidth, top, (end - begin) * cellWidth, lineHeight);
            painter.fillRect(selected, highlight);
            painter.save();
            painter.setClipRect(selected);
            painter.setPen(highlightedText);
            DrawCells(painter, shown, firstCell, left, baseline);
            painter.restore();
        }
        if (line == FCursor.Line && FCaretOn && hasFocus() && !FReadOnly)
            painter.fillRect(CursorRect(FCursor), text);
    }
}

void TTextPane::DrawCells(QPainter& painter, const QString& shown, int firstCell, int left, int baseline)
{
    // Each glyph at its cell's start rather than at the font's own advance, which may be a
    // fraction of a pixel off the cell and so drift from the caret along a line.
    const int cellWidth = CellWidth();
    // Index 0 is a glyph the raw font lacks; when the indexes are not one per character none are
    // used. Each character left out goes through drawText, with the painter's font and its
    // fallbacks.
    const QList<quint32> glyphs = FGlyphFont.isValid() ? FGlyphFont.glyphIndexesForString(shown) : QList<quint32>();
    const bool oneGlyphEach = glyphs.size() == shown.size();
    QList<quint32> found;
    QList<QPointF> positions;
    found.reserve(shown.size());
    positions.reserve(shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] == QLatin1Char(' '))
            continue;
        const QPointF at(left + (firstCell + static_cast<int>(i)) * cellWidth, baseline);
        if (oneGlyphEach && glyphs[i] != 0) {
            found << glyphs[i];
            positions << at;
        } else {
            painter.drawText(at, QString(shown[i])); // a character of another font, still in its cell
        }
    }
    if (found.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(FGlyphFont);
    run.setGlyphIndexes(found);
    run.setPositions(positions);
    painter.drawGlyphRun(QPointF(0, 0), run);
}

void TTextPane::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TTextPane::scrollContentsBy(int, int)
{
    viewport()->update();
}

void TTextPane::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // The cell width and line height follow the font, so the raw font and the scroll ranges are
    // made anew.
    if (event->type() == QEvent::FontChange) {
        FGlyphFont = QRawFont::fromFont(font());
        UpdateScrollBars();
        viewport()->update();
    }
}

// Tab keys are taken here, before QWidget's own handling would move the focus; Backtab without
// Control, and Tab when read-only or with Alt, go on to it.
bool TTextPane::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // Ctrl+Tab (and Ctrl+Shift+Tab) moves the focus on, as in Qt's own editors ...
        if (tab && (key->modifiers() & Qt::ControlModifier)) {
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        // ... while the Tab key types a tab in an editable pane.
        if (!FReadOnly && key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::AltModifier)) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// Selecting, copying and moving keys work whatever the mode; keys left ignored go on to the parent
// widget.
void TTextPane::keyPressEvent(QKeyEvent* event)
{
    if (ClipboardKey(event) || MoveKey(event))
        return;
    // A read-only pane leaves every other key to the window.
    if (FReadOnly) {
        event->ignore();
        return;
    }
    if (EditKey(event) || TypeKey(event))
        return;
    event->ignore();
}

// True for a key it owns even when there is nothing to copy or cut, so that the key goes no
// further.
bool TTextPane::ClipboardKey(QKeyEvent* event)
{
    if (!FReadOnly && event == QKeySequence::Undo) {
        Undo();
        return true;
    }
    // Ctrl+Shift+Z everywhere, and the desktop's own key (Ctrl+Y on Windows).
    const QKeyCombination combination = event->keyCombination();
    if (!FReadOnly && (event == QKeySequence::Redo ||
                       combination == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z))) {
        Redo();
        return true;
    }
    if (event == QKeySequence::SelectAll) {
        SelectAll();
        return true;
    }
    // Cut in a read-only pane copies, as the pane cannot give the text up.
    if (event == QKeySequence::Copy || (FReadOnly && event == QKeySequence::Cut)) {
        if (HasSelection())
            QGuiApplication::clipboard()->setText(SelectedText());
        return true;
    }
    if (!FReadOnly && event == QKeySequence::Cut) {
        if (HasSelection()) {
            QGuiApplication::clipboard()->setText(SelectedText());
            RemoveSelection();
        }
        return true;
    }
    if (!FReadOnly && event == QKeySequence::Paste) {
        InsertText(QGuiApplication::clipboard()->text());
        return true;
    }
    return false;
}

// Left and Right with a selection and without Shift go to its edge, else one character, crossing a
// line's break at either end; Home and End with Control go to the whole text's start or end.
bool TTextPane::MoveKey(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const TTextPos from = std::min(FCursor, FAnchor), to = std::max(FCursor, FAnchor);
    const int lineLength = FText.LineLength(FCursor.Line);
    switch (event->key()) {
    case Qt::Key_Left:
        if (HasSelection() && !shift)
            SetCursor(from);
        else if (FCursor.Pos > 0)
            SetCursor({FCursor.Line, FCursor.Pos - 1}, shift);
        else if (FCursor.Line > 0)
            SetCursor({FCursor.Line - 1, FText.LineLength(FCursor.Line - 1)}, shift);
        return true;
    case Qt::Key_Right:
        if (HasSelection() && !shift)
            SetCursor(to);
        else if (FCursor.Pos < lineLength)
            SetCursor({FCursor.Line, FCursor.Pos + 1}, shift);
        else if (FCursor.Line + 1 < LineCount())
            SetCursor({FCursor.Line + 1, 0}, shift);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        MoveByLines(event->key(), shift);
        return true;
    case Qt::Key_Home:
        SetCursor(control ? TTextPos{} : TTextPos{FCursor.Line, 0}, shift);
        return true;
    case Qt::Key_End:
        SetCursor(control ? TTextPos{LineCount() - 1, FText.LineLength(LineCount() - 1)}
                          : TTextPos{FCursor.Line, lineLength},
                  shift);
        return true;
    default:
        return false;
    }
}

void TTextPane::MoveByLines(int key, bool shift)
{
    const int page = VisibleLines();
    const int lines = key == Qt::Key_Up       ? -1
                      : key == Qt::Key_Down   ? 1
                      : key == Qt::Key_PageUp ? -page
                                              : page;
    // A run of up and down keys keeps to the cell it began in, across shorter lines.
    const int wanted = FWantedCell >= 0 ? FWantedCell : CellOf(FText.Line(FCursor.Line), FCursor.Pos);
    // Page keys also scroll the view by a page; FWantedCell is set after SetCursor, which clears
    // it.
    if (lines == -page || lines == page)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + lines);
    SetCursor(MovedVertically(lines), shift);
    FWantedCell = wanted;
}

// Backspace at a line's start and Delete at its end remove the break, joining two lines; Tab
// arrives here through event().
bool TTextPane::EditKey(QKeyEvent* event)
{
    const int lineLength = FText.LineLength(FCursor.Line);
    switch (event->key()) {
    case Qt::Key_Backspace:
        if (HasSelection())
            RemoveSelection();
        else if (FCursor.Pos > 0)
            ReplaceRange({FCursor.Line, FCursor.Pos - 1}, FCursor, QString());
        else if (FCursor.Line > 0)
            ReplaceRange({FCursor.Line - 1, FText.LineLength(FCursor.Line - 1)}, FCursor, QString());
        return true;
    case Qt::Key_Delete:
        if (HasSelection())
            RemoveSelection();
        else if (FCursor.Pos < lineLength)
            ReplaceRange(FCursor, {FCursor.Line, FCursor.Pos + 1}, QString());
        else if (FCursor.Line + 1 < LineCount())
            ReplaceRange(FCursor, {FCursor.Line + 1, 0}, QString());
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        InsertText(QStringLiteral("\n"));
        return true;
    case Qt::Key_Tab:
        InsertText(QStringLiteral("\t"));
        return true;
    default:
        return false;
    }
}

// FTyping is set only around this insertion, so Record marks typed characters and may join them,
// while pastes and Enter stay separate steps.
bool TTextPane::TypeKey(QKeyEvent* event)
{
    const QString typed = event->text();
    const bool printable =
        !typed.isEmpty() && std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); });
    // Control with a letter is a command, unless AltGr (Control with Alt) made the character.
    const bool command = (event->modifiers() & Qt::ControlModifier) && !(event->modifiers() & Qt::AltModifier);
    if (!printable || command)
        return false;
    FTyping = true;
    InsertText(typed);
    FTyping = false;
    return true;
}

void TTextPane::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    SetCursor(PosAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void TTextPane::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        SetCursor(PosAt(event->position().toPoint()), true);
}

void TTextPane::mouseReleaseEvent(QMouseEvent* event)
{
    event->setAccepted(event->button() == Qt::LeftButton);
}

// Between two blanks nothing is selected; on "ab cd" a click just before the blank selects "ab",
// one just after it selects "cd".
void TTextPane::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A word: the characters between blanks around the place clicked.
    const TTextPos at = PosAt(event->position().toPoint());
    const QString line = FText.Line(at.Line);
    int begin = at.Pos, end = at.Pos;
    while (begin > 0 && !line[begin - 1].isSpace())
        --begin;
    while (end < line.size() && !line[end].isSpace())
        ++end;
    SetCursor({at.Line, end});
    FAnchor = {at.Line, begin};
    viewport()->update();
}

void TTextPane::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    RestartCaret();
}

void TTextPane::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    FCaretTimer.stop();
    FCaretOn = false;
    viewport()->update();
}

// The caret shows at once after each move or edit and blinks every half flash time; a flash time
// of 0 leaves it on, and a read-only pane stops the timer.
void TTextPane::RestartCaret()
{
    FCaretOn = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0 && !FReadOnly)
        FCaretTimer.start(flash / 2, this);
    else
        FCaretTimer.stop();
}

void TTextPane::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != FCaretTimer.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    FCaretOn = !FCaretOn;
    viewport()->update();
}
