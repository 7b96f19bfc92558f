// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The progress gauge: a blue bar on white with the percentage in its middle.
// The text is drawn black over the white part and white over the blue part,
// so it stays legible at every fill.
#include <QProgressBar>
#include <chrono>
#include <functional>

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

// The gauge's place in the status bar: over its first panel, which is shown only
// while a run or a large file's load shows its progress. Beside the percentage it
// tells the time left, once the work has gone on for a few seconds: from the
// pace since it began, or since it went on again after a pause or a question.
class TStatusGauge {
public:
    using TClock = std::chrono::steady_clock;
    // Work shorter than this tells no time left.
    static constexpr std::chrono::seconds TimeLeftAfter{3};

    TStatusGauge(QStatusBar& statusBar, QLabel& firstPanel);
    ~TStatusGauge() = default; // the bar is the status bar's child
    TStatusGauge(const TStatusGauge&) = delete;
    TStatusGauge& operator=(const TStatusGauge&) = delete;

    // A new gauge at 0 of maxValue, in place of any shown.
    void Create(int maxValue);
    void Free();
    // The gauge shown; none between Create and Free.
    QProgressBar* Bar() const { return FBar; }
    void SetValue(int value);
    // The work goes on after a rest (a pause, a question): the pace is measured from here.
    void Rebase();
    // The clock the time left is measured by (tests set one of their own).
    std::function<TClock::time_point()> Now = [] { return TClock::now(); };

private:
    QStatusBar& FStatusBar;
    QLabel& FFirstPanel;
    QProgressBar* FBar = nullptr;
    TClock::time_point FBegun, FBase;
    int FBaseValue = 0;
};

// "about 3 min left", "about 40 s left": the time left, rounded as a person would say it.
QString TimeLeftText(std::chrono::seconds left);
