#pragma once
// The status bar's account of how a run ended.
#include <QString>
#include <cstdint>

#include "engine/fileprocessingthread.h"

struct TRunFigures {
    std::int64_t LinesDone = 0; // lines the run went through; at a Cancel or a stop, the line it was at
    std::int64_t FilesWritten = 0;
    std::int64_t GridTimesMissing = 0;
    std::int64_t ComponentsMissing = 0;
};

// "Finished: ...", "Cancelled at line N", "Stopped at line N" or "Failed: " and the reason;
// lines are numbered as the run's prompts number them.
QString RunEndText(TRunEnd end, const TRunFigures& figures, const QString& failure);
