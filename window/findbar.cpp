// SPDX-License-Identifier: BSD-3-Clause
#include "window/findbar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

#include "window/textpane.h"

// Builds the bar hidden; Open shows it.
TFindBar::TFindBar(TTextPane& pane, QWidget* parent) : QWidget(parent), FPane(pane)
{
    setObjectName(QStringLiteral("FindBar"));
    auto* label = new QLabel(QStringLiteral("&Find:"), this);
    Field = new QLineEdit(this);
    Field->setObjectName(QStringLiteral("FindField"));
    label->setBuddy(Field);
    Previous = new QToolButton(this);
    Previous->setObjectName(QStringLiteral("FindPrevious"));
    Previous->setText(QStringLiteral("Previous"));
    Previous->setToolTip(QStringLiteral("The place before (Shift+F3, Shift+Enter)"));
    Next = new QToolButton(this);
    Next->setObjectName(QStringLiteral("FindNext"));
    Next->setText(QStringLiteral("Next"));
    Next->setToolTip(QStringLiteral("The next place (F3, Enter)"));
    MatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    MatchCase->setObjectName(QStringLiteral("FindMatchCase"));
    Note = new QLabel(this);
    Note->setObjectName(QStringLiteral("FindNote"));
    Close = new QToolButton(this);
    Close->setObjectName(QStringLiteral("FindClose"));
    Close->setText(QStringLiteral("Close"));
    Close->setToolTip(QStringLiteral("Close the find bar (Esc)"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->addWidget(label);
    layout->addWidget(Field, 1);
    layout->addWidget(Previous);
    layout->addWidget(Next);
    layout->addWidget(MatchCase);
    layout->addWidget(Note, 1);
    layout->addWidget(Close);

    // The filter sees Shift+Enter before the field turns it into returnPressed.
    Field->installEventFilter(this);
    connect(Field, &QLineEdit::returnPressed, this, [this] { FindNext(true); });
    // textEdited fires only on the user's typing, so a setText from Open does not clear the note.
    connect(Field, &QLineEdit::textEdited, Note, &QLabel::clear);
    connect(Next, &QToolButton::clicked, this, [this] { FindNext(true); });
    connect(Previous, &QToolButton::clicked, this, [this] { FindNext(false); });
    connect(Close, &QToolButton::clicked, this, &TFindBar::CloseBar);
    hide();
}

void TFindBar::Open()
{
    // A selection within one line becomes the search text; a multi-line one leaves the field as it
    // was.
    const QString selected = FPane.SelectedText();
    if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n')))
        Field->setText(selected);
    Note->clear();
    show();
    Field->setFocus(Qt::ShortcutFocusReason);
    // Selecting all lets the next typing replace the previous search.
    Field->selectAll();
}

bool TFindBar::FindNext(bool forward)
{
    const QString what = Field->text();
    // With nothing to find, the bar is shown and focused instead.
    if (what.isEmpty()) {
        Open();
        return false;
    }
    const TLineText& text = FPane.Text();
    const Qt::CaseSensitivity cs = MatchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int count = text.LineCount();
    // Forward starts at the selection's later end and backward at its earlier end, so the match
    // just selected is not found again.
    const TTextPos start = forward ? std::max(FPane.Cursor(), FPane.Anchor()) : std::min(FPane.Cursor(), FPane.Anchor());
    // Line by line from the caret, round the end, back to the caret's own line.
    for (int k = 0; k <= count; ++k) {
        // The loop runs count + 1 times: the last turn comes back to the start line and searches
        // all of it. Backward wraps with a double modulo because % keeps the sign: count 10, start
        // 2 and k 5 give -3 % 10 = -3, then 7.
        const int line = forward ? (start.Line + k) % count : ((start.Line - k) % count + count) % count;
        int from = 0;
        if (forward)
            from = k == 0 ? start.Pos : 0;
        else
            from = k == 0 ? start.Pos - 1 : text.LineLength(line);
        // A caret at position 0 has nothing before it on its own line.
        if (k == 0 && from < 0)
            continue;
        const int at = text.Find(line, what, from, forward, cs);
        if (at < 0)
            continue;
        const bool round = forward ? line < start.Line || (line == start.Line && k > 0)
                                   : line > start.Line || (line == start.Line && k > 0);
        // The selection spans the match, so the next forward search starts at its end.
        FPane.SetCursor({line, at});
        FPane.SetCursor({line, at + static_cast<int>(what.size())}, true);
        Note->setText(!round ? QString()
                      : forward ? QStringLiteral("Went on from the top.")
                                : QStringLiteral("Went on from the bottom."));
        return true;
    }
    Note->setText(QStringLiteral("Not found."));
    return false;
}

void TFindBar::keyPressEvent(QKeyEvent* event)
{
    // Esc that reaches the bar closes it.
    if (event->key() == Qt::Key_Escape) {
        CloseBar();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event)
{
    // Shift+Enter in the field finds the place before (the field takes any Enter as its own).
    if (watched == Field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ShiftModifier)) {
            FindNext(false);
            // Consumed, so the field does not also emit returnPressed and search forward.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFindBar::CloseBar()
{
    hide();
    // Focus goes back to the text pane, so typing continues there.
    FPane.setFocus(Qt::OtherFocusReason);
}
