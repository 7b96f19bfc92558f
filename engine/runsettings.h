// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The settings a conversion run works with, as one value taken when the run is
// set up: nothing the operator changes afterwards reaches a run under way.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "settings/iaga2002settings.h"
#include "util/basicexception.h"

struct TRunSettings {
    int Period = 60;                 // seconds between grid times: 60, or 5
    std::vector<double> FilterCoefs; // the filter's taps; none: nothing is decided, nothing written
    std::string IDC, COMP, GIN, COLA, LONG, DECBAS; // the IMFV1.22 header texts
    std::vector<std::string> UnsetHeaderKeys;        // of those, the placeholders of keys the settings lack
    TOutputFormat Format = TOutputFormat::Imf;
    TIaga2002Settings Iaga2002;      // the station values of IAGA-2002 files
    std::string BaseDir;             // where the INTERMAGNET and IAGA2002 trees go
    bool Replace = false;            // a day file whose final name exists is replaced on completion
    // The input grows while the run reads it (imfconvert --follow): each day file
    // is put under its name with every complete hour as the hours come, replacing
    // what stood there (see TFileProcessingThread::MayReplace); a run that ends
    // before its input does leaves the hours published and nothing of the open one.
    bool Follow = false;
    // Only grid times of the days FirstDay to LastDay (inclusive day numbers,
    // day 0 = 30 December 1899) are written; samples of other days still feed the filter.
    std::int64_t FirstDay = std::numeric_limits<std::int64_t>::min();
    std::int64_t LastDay = std::numeric_limits<std::int64_t>::max();
};

// The settings as the globals (SamplingMode, the header texts, FilterCoefs,
// OutputFormat and the IAGA-2002 station values) hold them now, with baseDir.
TRunSettings RunSettingsFromGlobals(std::string baseDir);

// The IAGA-2002 header of a run with these settings; EBasicException naming
// the first station value that is unset or unusable.
TIaga2002Header Iaga2002HeaderOf(const TRunSettings& settings);

// A run without filter coefficients: it could decide no value and write nothing.
class ENoFilterCoefficients : public EBasicException {
public:
    ENoFilterCoefficients();
};

// A run without a line of input.
class ENoInput : public EBasicException {
public:
    ENoInput();
};

// A run whose header texts are the placeholders of keys that the settings lack.
class EHeaderTextsUnset : public EBasicException {
public:
    explicit EHeaderTextsUnset(const std::vector<std::string>& keys);
};

// Whether a run may start with these settings, and an input when hasInput
// (a line at least), the one decision of the window's Start and imfconvert.
// The refusals, in the order they are checked, each of its own type so that
// each front end words it: no filter coefficients (ENoFilterCoefficients), no
// input (ENoInput), header texts that the settings do not give (EHeaderTextsUnset),
// a header text the day files cannot use (EHeaderTextError),
// IAGA-2002 station values unset or unusable when the run writes IAGA-2002 files
// (EBasicException).
void CheckBeforeRun(const TRunSettings& settings, bool hasInput);
