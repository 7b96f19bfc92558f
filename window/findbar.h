// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The input pane's find bar, under the pane: the text to find, the next and
// the previous place, and whether the case counts. It searches the whole text
// from the caret on, round from the end to the start (and the other way),
// selects what it finds and says when it went round or found nothing. Esc
// closes it and gives the keys back to the pane.
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TTextPane;

class TFindBar : public QWidget {
    Q_OBJECT
public:
    TFindBar(TTextPane& pane, QWidget* parent = nullptr);

    // Shows the bar with the keys in its field, holding the pane's selection when that is
    // part of one line.
    void Open();
    // Selects the next place (forward) or the previous one; false, and the note says so, when none.
    bool FindNext(bool forward);

    QLineEdit* Field;
    QToolButton* Previous;
    QToolButton* Next;
    QCheckBox* MatchCase;
    QLabel* Note;
    QToolButton* Close;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CloseBar();

    TTextPane& FPane;
};
