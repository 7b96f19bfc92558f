// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// What a day-file writer has written in one run: the files that stand under
// their names at the end, counted as a reader of those files counts them.
#include <cstdint>
#include <string>
#include <vector>

// A file of a run cut short (Stop, Cancel) whose name an existing file held
// and that was not whole: the existing file stays, the part written goes beside it.
struct TKeptBeside {
    std::string Kept; // the existing file, left as it was
    std::string Part; // the name the part written got: the next free "_N"
};

struct TWriteSummary {
    int FilesWritten = 0;
    std::int64_t ValuesWritten = 0;     // records with a value
    std::int64_t GridTimesMissing = 0;  // records without any value (a missing record)
    std::int64_t ComponentsMissing = 0; // components written as missing in records with a value: without a
                                        // value of their own, or one that could not be shown
    std::vector<TKeptBeside> KeptBeside;
};
