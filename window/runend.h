// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The status bar's account of how a run ended.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "engine/fileprocessingthread.h"

// A whole day that did not replace the day file under its name, which holds values it lacks.
struct TNotReplaced {
    QString Kept, Part; // full names: the file left as it was, the new day beside it
    std::int64_t KeptValues = 0, PartValues = 0;
    bool KeptHolds = false; // the file left reads as a day file (else it could not be checked against)
};

struct TRunFigures {
    std::int64_t LinesDone = 0; // lines the run went through; at a Cancel or a stop, the line it was at
    std::int64_t Samples = 0;   // of them, the samples converted
    std::int64_t Records = 0;   // and the IAGA-2002 header records read
    std::int64_t FilesWritten = 0;
    std::int64_t GridTimesMissing = 0;
    std::int64_t ComponentsMissing = 0;
    QStringList Files; // the files written, full names, in the order opened
    QStringList PartsBeside; // days cut short, kept beside their names under these (not in Files)
    std::vector<TNotReplaced> NotReplaced; // whole days beside their names (in Files)
};

// "Finished: N samples converted (H header records read), ...", "Cancelled at line N",
// "Stopped at line N" or "Failed: " and the reason;
// lines are numbered as the run's prompts number them; each day file that a day with fewer values
// did not replace is named after "; ", with both files' values. The files written are named by the
// last of them: "1 file written (Jan0105.TST)", "3 files written (the last Jan0305.TST)".
QString RunEndText(TRunEnd end, const TRunFigures& figures, const QString& failure);
