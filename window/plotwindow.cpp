// The plot in the main window: beside the output pane in a splitter of its
// own, its width kept with the other stored properties, "Save plot as..." in
// its context menu, and a click on a sample selecting its input line.
#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <QSplitter>

#include "window/intermagnetmainform.h"
#include "window/plotview.h"
#include "window/textpane.h"

namespace {

constexpr int Splitter2Width = 3;

} // namespace

void TIntermagnetMainForm::BuildPlot()
{
    Splitter2 = new QSplitter(Qt::Horizontal, Splitter1);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setHandleWidth(Splitter2Width);
    Splitter2->setChildrenCollapsible(false);
    Splitter1->insertWidget(1, Splitter2);
    Splitter2->addWidget(Panel2); // leaves Splitter1
    PlotView = new TPlotView(Splitter2);
    PlotView->setObjectName(QStringLiteral("PlotView"));
    Splitter2->addWidget(PlotView);
    // Width the window gains goes to the output pane and the plot, two thirds of it to the plot.
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 2);
    Splitter1->setStretchFactor(1, 2);
    // A pane moved by hand keeps its size from then on.
    const auto moved = [this] { FKeepStoredSplits = false; };
    connect(Splitter1, &QSplitter::splitterMoved, this, moved);
    connect(Splitter2, &QSplitter::splitterMoved, this, moved);

    PlotView->WatchInput(InputMemo);
    // A loaded file shows at once; typing is read once it rests.
    connect(InputMemo, &TTextPane::TextChanged, PlotView, [this] { PlotView->InputChanged(FLoading); });
    connect(PlotView, &TPlotView::LineClicked, this, &TIntermagnetMainForm::SelectInputLine);

    SavePlotAs1 = new QAction(QStringLiteral("Save &plot as..."), this);
    SavePlotAs1->setObjectName(QStringLiteral("SavePlotAs1"));
    PlotView->addAction(SavePlotAs1); // in the plot's context menu; the window's menus stay as they are
    connect(SavePlotAs1, &QAction::triggered, this, &TIntermagnetMainForm::SavePlotAs1Click);

    SavePlotDialog.Name = QStringLiteral("SavePlotDialog");
    SavePlotDialog.Filter = QStringLiteral("PNG image (*.png);;SVG image (*.svg)");
    SavePlotDialog.DefaultExt = QStringLiteral("png");

    FormStorage1.AddStoredProp(
        "PlotView_Width", [this] { return std::to_string(PlotViewWidth()); },
        [this](const std::string& value) {
            try {
                FStoredPlotWidth = std::stoi(value);
                SetPlotViewWidth(FStoredPlotWidth);
            } catch (const std::exception&) {
            }
        });
}

int TIntermagnetMainForm::PlotViewWidth() const
{
    return Splitter2->sizes().value(1, PlotView->width());
}

void TIntermagnetMainForm::SetPlotViewWidth(int width)
{
    width = std::max(width, PlotView->minimumWidth());
    const int total = Splitter2->width() > 0 ? Splitter2->width() : width + Panel2->minimumWidth();
    Splitter2->setSizes({std::max(total - width - Splitter2Width, Panel2->minimumWidth()), width});
}

void TIntermagnetMainForm::SavePlotAs1Click()
{
    if (SavePlotDialog.InitialDir.isEmpty() || !QFileInfo(SavePlotDialog.InitialDir).isDir())
        SavePlotDialog.InitialDir = DefaultFolder();
    if (!Dialogs().ExecuteSave(SavePlotDialog))
        return;
    SavePlotDialog.InitialDir = QFileInfo(SavePlotDialog.FileName).absolutePath();
    if (!PlotView->SaveImage(SavePlotDialog.FileName, PlotView->ImageTitle(InputFileName())))
        MessageDlg(QStringLiteral("Could not save ") + SavePlotDialog.FileName, TMessageKind::Error,
                   TMessageButtons::Ok);
}
