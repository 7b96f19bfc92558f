#pragma once
// All the output data file classes at once, for code written before each had a header of its own.
#include "datafiles/datafile.h"
#include "datafiles/intermagnetdatafile.h"
#include "datafiles/textdatafile.h"
#include "datafiles/textwithtimedatafile.h"
