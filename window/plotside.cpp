// SPDX-License-Identifier: BSD-3-Clause
// The plot side of the main window: its splitter, its width, saving it as an image.
#include "window/plotside.h"

#include <QAction>
#include <QFileInfo>
#include <QSplitter>
#include <algorithm>

#include "window/plotview.h"
#include "window/textpane.h"

namespace {

constexpr int Splitter2Width = 3;

} // namespace

TPlotSide::TPlotSide(QSplitter& outer, QWidget& outputPanel, TTextPane& input, TWindowLinks links, QObject* parent)
    : QObject(parent), FOutputPanel(outputPanel), FLinks(std::move(links))
{
    FSplitter = new QSplitter(Qt::Horizontal, &outer);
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

void TPlotSide::SaveAs()
{
    if (FSaveDialog.InitialDir.isEmpty() || !QFileInfo(FSaveDialog.InitialDir).isDir())
        FSaveDialog.InitialDir = FLinks.DefaultFolder();
    if (!Dialogs().ExecuteSave(FSaveDialog))
        return;
    FSaveDialog.InitialDir = QFileInfo(FSaveDialog.FileName).absolutePath();
    if (!FView->SaveImage(FSaveDialog.FileName, FView->ImageTitle(FLinks.InputFileName())))
        MessageDlg(QStringLiteral("Could not save ") + FSaveDialog.FileName, TMessageKind::Error,
                   TMessageButtons::Ok);
}
