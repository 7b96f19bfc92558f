// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The progress gauge: a blue bar on white with the percentage in its middle.
// The text is drawn black over the white part and white over the blue part,
// so it stays legible at every fill.
#include <QProgressBar>

class QLabel;
class QStatusBar;

class TGauge : public QProgressBar {
    Q_OBJECT
public:
    explicit TGauge(QWidget* parent = nullptr);

    static QColor BarColour() { return Qt::blue; }
    static QColor BackColour() { return Qt::white; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The gauge's place in the status bar: over its first panel, there only while a
// run or a large file's load shows its progress.
class TStatusGauge {
public:
    TStatusGauge(QStatusBar& statusBar, QLabel& firstPanel) : FStatusBar(statusBar), FFirstPanel(firstPanel) {}
    ~TStatusGauge() = default; // the bar is the status bar's child
    TStatusGauge(const TStatusGauge&) = delete;
    TStatusGauge& operator=(const TStatusGauge&) = delete;

    // A new gauge at 0 of maxValue, in place of any shown.
    void Create(int maxValue);
    void Free();
    // The gauge shown; none between Create and Free.
    QProgressBar* Bar() const { return FBar; }
    void SetValue(int value)
    {
        if (FBar)
            FBar->setValue(value);
    }

private:
    QStatusBar& FStatusBar;
    QLabel& FFirstPanel;
    QProgressBar* FBar = nullptr;
};
