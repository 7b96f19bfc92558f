// SPDX-License-Identifier: BSD-3-Clause
#include "window/gauge.h"

#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <algorithm>

TGauge::TGauge(QWidget* parent) : QProgressBar(parent)
{
    setOrientation(Qt::Horizontal);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
}

// The fill is painted by hand rather than by the style. The span is taken in 64 bits, so maximum
// minus minimum cannot overflow, and an empty range shows no fill. For example, range 0..200 at
// value 50 on a 400-pixel-wide gauge gives fraction 0.25 and 100 filled pixels.
void TGauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = rect();
    const qint64 span = qint64(maximum()) - minimum();
    const double fraction = span > 0 ? double(qint64(value()) - minimum()) / double(span) : 0.0;
    const int filled = static_cast<int>(area.width() * std::clamp(fraction, 0.0, 1.0));
    const QRect bar(area.left(), area.top(), filled, area.height());
    const QRect rest(area.left() + filled, area.top(), area.width() - filled, area.height());
    painter.fillRect(rest, BackColour());
    painter.fillRect(bar, BarColour());
    if (!isTextVisible())
        return;
    // The label is drawn twice over the whole area, each time clipped to one part. A character
    // that the bar's edge cuts therefore shows half black and half white.
    const QString label = text();
    painter.setFont(font());
    painter.setClipRect(rest);
    painter.setPen(Qt::black);
    painter.drawText(area, Qt::AlignCenter, label);
    painter.setClipRect(bar);
    painter.setPen(BackColour());
    painter.drawText(area, Qt::AlignCenter, label);
}

TStatusGauge::TStatusGauge(QStatusBar& statusBar, QLabel& firstPanel) : FStatusBar(statusBar), FFirstPanel(firstPanel)
{
    FFirstPanel.hide(); // an empty panel would only take room from the others
}

QString TimeLeftText(std::chrono::seconds left)
{
    // A negative time counts as zero. Under 55 s the time is rounded up to a multiple of five, at
    // least 5: 42 s gives 45 s. Under an hour it is rounded to the nearest minute, at least 1: 150
    // s gives 3 min. Past an hour, 3700 s gives 1 h 2 min.
    const long long seconds = std::max<long long>(0, left.count());
    if (seconds < 55)
        return QStringLiteral("about %1 s left").arg(std::max(5LL, (seconds + 4) / 5 * 5));
    if (seconds < 3600)
        return QStringLiteral("about %1 min left").arg(std::max(1LL, (seconds + 30) / 60));
    return QStringLiteral("about %1 h %2 min left").arg(seconds / 3600).arg((seconds % 3600 + 30) / 60);
}

void TStatusGauge::Create(int maxValue)
{
    // Free comes first, so a second Create replaces the gauge instead of stacking a new one on the
    // old. FBegun and FBase start together.
    Free();
    FFirstPanel.show();
    FBegun = FBase = Now();
    FBaseValue = 0;
    FBar = new TGauge(&FStatusBar);
    FBar->setObjectName(QStringLiteral("ProgressGauge"));
    FBar->setRange(0, maxValue);
    FBar->setValue(0);
    // The part done, cut to a whole percentage, as QProgressBar's %p gives it.
    FBar->setFormat(QStringLiteral("%p%"));
    // Over status panel 0: left 2, top 2, the panel's width less 2, the bar's height less 3.
    FBar->setGeometry(2, 2, FFirstPanel.width() - 2, FStatusBar.height() - 3);
    FBar->raise();
    FBar->show();
}

void TStatusGauge::Free()
{
    // Deleting a null pointer does nothing, so Free may be called when no gauge is shown.
    delete FBar;
    FBar = nullptr;
    FFirstPanel.hide();
}

void TStatusGauge::SetValue(int value)
{
    if (!FBar)
        return;
    FBar->setValue(value);
    const TClock::time_point now = Now();
    // The time since the last Rebase is scaled by left over done, counting only the values reached
    // since then. For example, 30 s for values 0 to 300 of 1000 gives 30*700/300 = 70 s, shown as
    // "about 1 min left". Requiring both done and left to be above zero keeps the division
    // defined.
    const double done = value - FBaseValue, left = FBar->maximum() - value;
    const auto since = std::chrono::duration<double>(now - FBase);
    QString format = QStringLiteral("%p%");
    if (now - FBegun >= TimeLeftAfter && now - FBase >= TimeLeftAfter && done > 0 && left > 0)
        format += QStringLiteral(", ") +
                  TimeLeftText(std::chrono::seconds(static_cast<long long>(since.count() * left / done + 0.5)));
    FBar->setFormat(format);
}

void TStatusGauge::Rebase()
{
    FBase = Now();
    // With no gauge shown, the base value is 0.
    FBaseValue = FBar ? FBar->value() : 0;
}
