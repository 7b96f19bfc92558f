#include "window/gauge.h"

#include <QPainter>
#include <algorithm>

TGauge::TGauge(QWidget* parent) : QProgressBar(parent)
{
    setOrientation(Qt::Horizontal);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
}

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
    const QString label = text();
    painter.setFont(font());
    painter.setClipRect(rest);
    painter.setPen(Qt::black);
    painter.drawText(area, Qt::AlignCenter, label);
    painter.setClipRect(bar);
    painter.setPen(BackColour());
    painter.drawText(area, Qt::AlignCenter, label);
}
