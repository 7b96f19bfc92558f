// SPDX-License-Identifier: BSD-3-Clause
// The plot side of the main window: its splitter, its width, saving it as an image.
#include "window/plotside.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QSplitter>
#include <algorithm>
#include <cmath>

#include "settings/stationsettings.h"
#include "util/datetime.h"

#include "window/plotview.h"
#include "window/sharesplitter.h"
#include "window/textpane.h"

namespace {

constexpr int Splitter2Width = 3;

// The day of a second from day 0, as 2024-03-15.
QString DayText(std::int64_t second)
{
    const TDateParts date = DecodeDate(static_cast<int>(DayOfSeconds(second)));
    return QStringLiteral("%1-%2-%3")
        .arg(date.Year, 4, 10, QLatin1Char('0'))
        .arg(date.Month, 2, 10, QLatin1Char('0'))
        .arg(date.Day, 2, 10, QLatin1Char('0'));
}

} // namespace

TPlotSide::TPlotSide(QSplitter& outer, QWidget& outputPanel, TTextPane& input, TWindowLinks links, QObject* parent)
    : QObject(parent), FOutputPanel(outputPanel), FLinks(std::move(links))
{
    FSplitter = new TShareSplitter(Qt::Horizontal, &outer);
    FSplitter->setObjectName(QStringLiteral("Splitter2"));
    FSplitter->setHandleWidth(Splitter2Width);
    FSplitter->setChildrenCollapsible(false);
    outer.insertWidget(1, FSplitter);
    FSplitter->addWidget(&outputPanel); // leaves the outer splitter
    FView = new TPlotView(FSplitter);
    FView->setObjectName(QStringLiteral("PlotView"));
    FSplitter->addWidget(FView);
    // Width the window gains goes to the output pane and the plot, two thirds of it to the plot.
    FSplitter->setStretchFactor(0, 1);
    FSplitter->setStretchFactor(1, 2);
    outer.setStretchFactor(1, 2);
    // A pane moved by hand keeps its size from then on.
    connect(&outer, &QSplitter::splitterMoved, this, [this] { FLinks.SplitMoved(); });
    connect(FSplitter, &QSplitter::splitterMoved, this, [this] { FLinks.SplitMoved(); });

    FView->WatchInput(&input);
    // A loaded file shows at once; typing is read once it rests.
    connect(&input, &TTextPane::TextChanged, FView, [this] { FView->InputChanged(FLinks.Loading()); });
    connect(FView, &TPlotView::LineClicked, this, [this](int line) { FLinks.SelectInputLine(line); });

    FSaveAction = new QAction(QStringLiteral("Save &plot as..."), FView);
    FSaveAction->setObjectName(QStringLiteral("SavePlotAs1"));
    FView->addAction(FSaveAction); // in the plot's context menu; the window's menus stay as they are

    FSaveDialog.Name = QStringLiteral("SavePlotDialog");
    FSaveDialog.Filter = QStringLiteral("PNG image (*.png);;SVG image (*.svg)");
    FSaveDialog.DefaultExt = QStringLiteral("png");
}

int TPlotSide::Width() const
{
    return FSplitter->sizes().value(1, FView->width());
}

void TPlotSide::SetWidth(int width)
{
    width = std::max(width, FView->minimumWidth());
    const int total = FSplitter->width() > 0 ? FSplitter->width() : width + FOutputPanel.minimumWidth();
    FSplitter->setSizes({std::max(total - width - Splitter2Width, FOutputPanel.minimumWidth()), width});
}

QString TPlotSide::ProposedName() const
{
    QStringList parts;
    const QString station = QString::fromLatin1(HeaderIDC.data(), static_cast<qsizetype>(HeaderIDC.size())).trimmed();
    if (!station.isEmpty())
        parts << station;
    if (FView->Hint().isEmpty()) {
        const auto first = static_cast<std::int64_t>(std::floor(FView->ViewStart()));
        const auto last = static_cast<std::int64_t>(std::ceil(FView->ViewEnd()));
        const QString firstDay = DayText(first), lastDay = DayText(std::max(first, last - 1));
        parts << (firstDay == lastDay ? firstDay : firstDay + QLatin1Char('_') + lastDay);
    }
    return (parts.isEmpty() ? QStringLiteral("plot") : parts.join(QLatin1Char('_'))) + QStringLiteral(".png");
}

void TPlotSide::SaveAs()
{
    if (FSaveDialog.InitialDir.isEmpty() || !QFileInfo(FSaveDialog.InitialDir).isDir())
        FSaveDialog.InitialDir = FLinks.DefaultFolder();
    FSaveDialog.FileName = QDir(FSaveDialog.InitialDir).filePath(ProposedName());
    if (!Dialogs().ExecuteSave(FSaveDialog))
        return;
    FSaveDialog.InitialDir = QFileInfo(FSaveDialog.FileName).absolutePath();
    if (!FView->SaveImage(FSaveDialog.FileName, FView->ImageTitle(FLinks.InputFileName())))
        MessageDlg(QStringLiteral("Could not save ") + FSaveDialog.FileName, TMessageKind::Error,
                   TMessageButtons::Ok);
}
