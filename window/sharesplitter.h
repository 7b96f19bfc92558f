// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// A splitter that shares a change of its own size among its panes by their
// stretch factors, from the sizes they had, as far as their least sizes
// allow. A plain QSplitter gives a pane that a smaller window pressed to its
// least size back more than its share when the window grows again, so after
// shrinking and maximizing the panes would no longer stand as they were meant to.
#include <QList>
#include <QSplitter>

class TShareSplitter : public QSplitter {
    Q_OBJECT
public:
    using QSplitter::QSplitter;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// The sizes of panes that had sizes before and now share the change to total by shares
// (stretch factors), none below its least size in least.
QList<int> SharedSizes(const QList<int>& before, int total, const QList<int>& shares, const QList<int>& least);
