// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// A followed file that holds miniSEED records, read as the logger appends them
// whole: the lines of miniseedinput.h, each sample given once every mapped
// channel's records have reached it (see TMiniSeedInput::FollowHorizon).
#include <string>
#include <string_view>

#include "cli/growingfile.h"
#include "engine/miniseedinput.h"

class TFollowedMiniSeed {
public:
    TFollowedMiniSeed(TMiniSeedMapping mapping, std::string comp, std::string fileName);

    // The next line from what the file holds so far; false when there is none yet.
    bool NextLine(TGrowingFile& file, std::string_view& line);
    // Whether NextLine has one without the file growing.
    bool HasLine(TGrowingFile& file);
    // The file is done: the samples held back for channels that lagged, line by line.
    bool TakeRest(std::string_view& line);
    // The sample of the line given last, when it is one (its line is given empty).
    bool LastSample(TSample& sample, bool& repeat) const;
    // The whole text of the line given last.
    std::string LastLine() const { return FLine.FullText(); }

private:
    bool Give(std::string_view& line);

    TMiniSeedInput FInput;
    TMiniSeedLine FLine;
    bool FHeld = false; // FLine was taken by HasLine and not given yet
    bool FEnded = false;
    std::string FText;
    bool FLastIsSample = false;
};
