// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The status bar's account of how a run ended.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "engine/fileprocessingthread.h"

struct TRunFigures {
    std::int64_t LinesDone = 0; // lines the run went through; at a Cancel or a stop, the line it was at
    std::int64_t FilesWritten = 0;
    std::int64_t GridTimesMissing = 0;
    std::int64_t ComponentsMissing = 0;
    QStringList Files; // the files written, full names, in the order opened
};

// "Finished: ...", "Cancelled at line N", "Stopped at line N" or "Failed: " and the reason;
// lines are numbered as the run's prompts number them. The files written are named by the
// last of them: "1 file written (Jan0105.TST)", "3 files written (the last Jan0305.TST)".
QString RunEndText(TRunEnd end, const TRunFigures& figures, const QString& failure);
