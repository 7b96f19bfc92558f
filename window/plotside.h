// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The plot side of the main window: the plot beside the output pane in a
// splitter of its own, its width as a stored property, "Save plot as..." in
// its context menu, and a click on a sample naming its input line.
#include <QObject>
#include <QString>
#include <functional>

#include "window/dialogs.h"

class QAction;
class QSplitter;
class QWidget;
class TPlotView;
class TTextPane;

class TPlotSide : public QObject {
    Q_OBJECT
public:
    // What the plot side asks of the window around it.
    struct TWindowLinks {
        std::function<bool()> Loading;             // a file is coming in (its text arrives whole)
        std::function<void(int)> SelectInputLine;  // a sample of that input line was clicked
        std::function<void()> SplitMoved;          // a pane was moved by hand
        std::function<QString()> DefaultFolder;    // where the save dialog starts with no folder of its own
                                                   // (the output folder)
        std::function<QString()> InputFileName;    // the input's name, for the image's title
    };
    // Puts a splitter with outputPanel and the plot at index 1 of outer; input is the pane the plot reads.
    TPlotSide(QSplitter& outer, QWidget& outputPanel, TTextPane& input, TWindowLinks links, QObject* parent = nullptr);

    QSplitter* Splitter() const { return FSplitter; }
    TPlotView* View() const { return FView; }
    QAction* SaveAction() const { return FSaveAction; }
    int Width() const;
    void SetWidth(int width);
    // Asks for a file and saves the plot there as an image; an Error box when that fails. The
    // dialog proposes a name of the station and the days shown (TST_2024-03-15.png).
    void SaveAs();
    QString ProposedName() const;

private:
    QWidget& FOutputPanel;
    TWindowLinks FLinks;
    QSplitter* FSplitter;
    TPlotView* FView;
    QAction* FSaveAction;
    TFileDialog FSaveDialog;
};
