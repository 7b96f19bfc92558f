// SPDX-License-Identifier: BSD-3-Clause
#include "window/sharesplitter.h"

#include <QResizeEvent>
#include <algorithm>
#include <numeric>

// Shares the change in passes: each pass gives every pane that is not held and has a positive
// share its part, then raises panes that fell below their least size, holds them, and makes their
// shortfall the next pass's change. Example: before {100,100}, total 150, shares {1,3}, least
// {0,90}: parts -12 and -37, plus the -1 that rounding left, give 88 and 62; pane 1 is raised to
// 90, and the -28 it lacked all goes to pane 0, giving {60,90}.
QList<int> SharedSizes(const QList<int>& before, int total, const QList<int>& shares, const QList<int>& least)
{
    QList<int> sizes = before;
    const qsizetype count = before.size();
    // Panes held at their least size take no more of a loss; the others share what is left.
    QList<bool> held(count, false);
    int change = total - std::accumulate(before.begin(), before.end(), 0);
    for (int pass = 0; pass < count && change != 0; ++pass) {
        long long weight = 0;
        for (qsizetype i = 0; i < count; ++i)
            weight += held[i] ? 0 : std::max(shares.value(i), 0);
        // No pane is left to take it, so the rest of the change is not given and the sizes may not
        // add up to total.
        if (weight == 0)
            break;
        int given = 0;
        qsizetype last = -1;
        for (qsizetype i = 0; i < count; ++i) {
            if (held[i] || shares.value(i) <= 0)
                continue;
            const int part = static_cast<int>(change * static_cast<long long>(shares.value(i)) / weight);
            sizes[i] += part;
            given += part;
            last = i;
        }
        if (last >= 0)
            sizes[last] += change - given; // what rounding left
        change = 0;
        for (qsizetype i = 0; i < count; ++i)
            if (sizes[i] < least.value(i)) {
                change -= least.value(i) - sizes[i];
                sizes[i] = least.value(i);
                held[i] = true;
            }
    }
    return sizes;
}

void TShareSplitter::resizeEvent(QResizeEvent* event)
{
    // The panes' sizes before the splitter lays them out anew.
    const QList<int> before = sizes();
    QSplitter::resizeEvent(event);
    const QList<int> after = sizes();
    const int total = std::accumulate(after.begin(), after.end(), 0);
    if (before.size() != count() || after.size() != count() ||
        std::accumulate(before.begin(), before.end(), 0) <= 0 || before == after)
        return;
    QList<int> shares, least;
    for (int i = 0; i < count(); ++i) {
        const QWidget* pane = widget(i);
        const bool across = orientation() == Qt::Horizontal;
        // A stretch of 0 counts as 1, so that every pane takes part in a change.
        shares << std::max(1, across ? pane->sizePolicy().horizontalStretch() : pane->sizePolicy().verticalStretch());
        const QSize smallest = pane->minimumSize().expandedTo(pane->minimumSizeHint());
        least << (across ? smallest.width() : smallest.height());
    }
    setSizes(SharedSizes(before, total, shares, least));
}
