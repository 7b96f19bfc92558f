// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// A plain-text pane for texts of millions of lines: it keeps the text as a
// TLineText and lays out only the lines in view, one fixed-width cell per
// character (a tab runs to the next multiple of eight cells). Each glyph is
// drawn at the start of its cell, so that the caret, a selection and a click,
// which all count in cells, fall where the text is drawn. Editable, with
// a cursor, a selection, the clipboard and the Tab key typing a tab; or
// read-only, for text that only the program writes.
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QRawFont>
#include <QString>
#include <vector>

#include "window/linetext.h"

// A place in the text: a line and a character index within it.
struct TTextPos {
    int Line = 0;
    int Pos = 0;
    friend bool operator==(const TTextPos&, const TTextPos&) = default;
    friend auto operator<=>(const TTextPos&, const TTextPos&) = default;
};

// The panes' font: monospace, bold, 17 pixels high, with a zero that is marked apart from the
// letter O (a dot or a slash), so that a garbled "172O9" shows.
QFont PaneFont();

class TTextPane : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TTextPane(QWidget* parent = nullptr);

    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return FReadOnly; }

    const TLineText& Text() const { return FText; }
    int LineCount() const { return FText.LineCount(); }
    QString Line(int line) const { return FText.Line(line); }
    // The whole text, lines joined by LF.
    QString PlainText() const;
    void SetPlainText(const QString& text);
    // Takes over a text built elsewhere (a loaded file).
    void SetText(TLineText text);
    void Clear();
    // Adds a last line and keeps the view at the end when it was there.
    void AppendLine(const QString& line);
    // The same for several lines, with one update of the view.
    void AppendLines(const QStringList& lines);

    TTextPos Cursor() const { return FCursor; }
    TTextPos Anchor() const { return FAnchor; }
    // Moves the cursor; keepAnchor extends the selection. Positions are clamped into the text.
    void SetCursor(TTextPos cursor, bool keepAnchor = false);
    void MoveToEnd() { SetCursor({LineCount() - 1, FText.LineLength(LineCount() - 1)}); }
    void SelectAll();
    // Selects the whole of line (without its break) and scrolls it into view.
    void SelectLine(int line);
    bool HasSelection() const { return FCursor != FAnchor; }
    // The selected text, lines joined by LF.
    QString SelectedText() const;
    // Replaces the selection (or inserts at the cursor) as if typed or pasted.
    void InsertText(const QString& text);
    // Replaces the characters from from to to by text; the cursor goes after the new text.
    void ReplaceRange(TTextPos from, TTextPos to, const QString& text);
    // The text between two places, lines joined by LF.
    QString TextBetween(TTextPos from, TTextPos to) const;

    // Undo and redo of the edits since the text was set (a run of typed characters is one
    // edit). An edit of more than UndoChars characters cannot be undone and forgets the
    // ones before it; the oldest edits are forgotten beyond that many characters in all.
    static constexpr qsizetype UndoChars = qsizetype(4) << 20;
    bool CanUndo() const { return !FUndo.empty(); }
    bool CanRedo() const { return !FRedo.empty(); }
    void Undo();
    void Redo();
    // The text as it is now is the file's (set, or saved): undoing back to it makes the pane clean again.
    void SetClean();
    bool IsClean() const { return FCleanDepth >= 0 && static_cast<std::size_t>(FCleanDepth) == FUndo.size(); }

    // The first line in view, and how many fit.
    int FirstVisibleLine() const;
    int VisibleLines() const;
    void EnsureCursorVisible();
    // Whether line lies wholly in view.
    bool IsLineVisible(int line) const;

    int LineHeight() const;
    int CellWidth() const;
    // Where the caret stands before character pos of its line, in the viewport's coordinates:
    // the caret, the selection, a click and the drawn text all go by this measure.
    QRect CursorRect(TTextPos pos) const;
    // The row of line across the viewport, in the viewport's coordinates (empty when out of view).
    QRect LineRect(int line) const;
    // Whole character cells that fit across the view.
    int VisibleCells() const;
    // The pane's width that shows cells characters across, and its height that shows lines lines,
    // frame and scroll bars included.
    int WidthForCells(int cells) const;
    int HeightForLines(int lines) const;

signals:
    // Every change of the text, typed, pasted, deleted or set.
    void TextChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // One edit as undo and redo replay it.
    struct TEdit {
        TTextPos From;
        QString Removed;  // the text that stood there
        QString Inserted; // the text put in its place
        TTextPos CursorBefore, AnchorBefore;
        bool Typed = false; // a typed character: the next one typed after it joins it
    };
    void Replace(TTextPos from, TTextPos to, const QString& text);
    void Record(TEdit edit);
    void ForgetEdits();
    // The place after text put in at from.
    static TTextPos EndAfter(TTextPos from, const QString& text);
    // Characters from from to to, counting each break as one; stops counting past limit.
    qsizetype CharsBetween(TTextPos from, TTextPos to, qsizetype limit) const;

    void UpdateScrollBars();
    void Changed();
    TTextPos Clamp(TTextPos pos) const;
    TTextPos PosAt(const QPoint& point) const;
    // Cells from the line's start to character pos, with tabs.
    int CellOf(const QString& line, int pos) const;
    int PosOfCell(const QString& line, int cell) const;
    TTextPos MovedVertically(int lines) const;
    // The key groups of keyPressEvent; each says whether the key was its own.
    bool ClipboardKey(QKeyEvent* event);
    bool MoveKey(QKeyEvent* event);
    bool EditKey(QKeyEvent* event);
    bool TypeKey(QKeyEvent* event);
    // Up, Down, Page Up or Page Down.
    void MoveByLines(int key, bool shift);
    void RemoveSelection();
    void RestartCaret();
    // Draws the characters of shown, one a cell from cell firstCell on, at baseline.
    void DrawCells(QPainter& painter, const QString& shown, int firstCell, int left, int baseline);

    TLineText FText;
    TTextPos FCursor;
    TTextPos FAnchor;
    int FWantedCell = -1; // the cell up and down keep to; -1: the cursor's own
    bool FReadOnly = false;
    bool FCaretOn = false;
    QBasicTimer FCaretTimer;
    QRawFont FGlyphFont; // the font's face for the glyphs of its own script, placed cell by cell
    std::vector<TEdit> FUndo, FRedo;
    qsizetype FUndoSize = 0; // characters held by FUndo and FRedo
    int FCleanDepth = 0;     // FUndo's size when the text was the file's; -1: undo cannot reach it
    bool FTyping = false;    // the edit under way is a typed character
};
