#pragma once
// The progress gauge: a blue bar on white with the percentage in its middle.
// The text is drawn black over the white part and white over the blue part,
// so it stays legible at every fill.
#include <QProgressBar>

class TGauge : public QProgressBar {
    Q_OBJECT
public:
    explicit TGauge(QWidget* parent = nullptr);

    static QColor BarColour() { return Qt::blue; }
    static QColor BackColour() { return Qt::white; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
