// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// A text data file with the bookkeeping of timed records that the IMFV1.22
// writer keeps: the time of the last record written, and how many records
// went into the file since it was last opened or reopened.
#include <cstdint>

#include "datafiles/textdatafile.h"
#include "util/datetime.h"

class TTextWithTimeDataFile : public TTextDataFile {
public:
    TDateTime FLastTime = 0;       // the time of the last record written; the writer itself goes by whole seconds
    std::int32_t FRecordCount = 0; // records since the file was last opened or reopened
};
