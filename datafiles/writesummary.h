#pragma once
// What a day-file writer has written in one run.
#include <cstdint>

struct TWriteSummary {
    int FilesWritten = 0;
    std::int64_t ValuesWritten = 0;     // records written with a value
    std::int64_t GridTimesMissing = 0;  // missing records between the first and last record of each file
    std::int64_t ComponentsMissing = 0; // components written as 9999999 because they could not be shown
};
