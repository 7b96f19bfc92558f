// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// What a day-file writer has written in one run: the files that stand under
// their names at the end, counted as a reader of those files counts them.
#include <cstdint>
#include <string>
#include <vector>

// Why a file completed went beside an existing file of its name instead of replacing it.
enum class TKeptReason {
    CutShort,    // the run ended before the day was whole (Stop, Cancel)
    LacksValues, // the new day lacks values that the existing file holds (MayReplace said no)
};

// A file that did not replace the existing file of its name: the existing file
// stays, the new one goes beside it.
struct TKeptBeside {
    std::string Kept; // the existing file, left as it was
    std::string Part; // the name the new file got: the next free "_N"
    TKeptReason Reason = TKeptReason::CutShort;
    std::int64_t PartValues = 0; // records with a value in the new file
};

struct TWriteSummary {
    int FilesWritten = 0;
    std::int64_t ValuesWritten = 0;     // records with a value
    std::int64_t GridTimesMissing = 0;  // records without any value (a missing record)
    std::int64_t ComponentsMissing = 0; // components written as missing in records with a value: without a
                                        // value of their own, or one that could not be shown
    std::vector<TKeptBeside> KeptBeside;
    std::vector<std::int64_t> DaysGivenUp; // days whose unfinished file was given up: nothing of it under its name
};
