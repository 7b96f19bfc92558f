// SPDX-License-Identifier: BSD-3-Clause
#include "cli/followedminiseed.h"

TFollowedMiniSeed::TFollowedMiniSeed(TMiniSeedMapping mapping, std::string comp, std::string fileName)
    : FInput(std::move(mapping), std::move(comp))
{
    // The file name is given to the input before any bytes are fed.
    FInput.BeginFile(std::move(fileName));
}

bool TFollowedMiniSeed::HasLine(TGrowingFile& file)
{
    // A line taken by HasLine is given first, without feeding the file again.
    if (FHeld)
        return true;
    // After TakeRest nothing more is fed. Until then, the bytes the file holds and has not handed
    // over go to the input as they come.
    if (!FEnded)
        FInput.Feed(file.TakeUnread(), false);
    FHeld = FInput.NextLine(FLine);
    return FHeld;
}

bool TFollowedMiniSeed::NextLine(TGrowingFile& file, std::string_view& line)
{
    return HasLine(file) && Give(line);
}

bool TFollowedMiniSeed::TakeRest(std::string_view& line)
{
    if (!FEnded) {
        FEnded = true;
        // An empty feed marks the end, and ReleaseAll lets the held-back samples out. FEnded makes
        // this happen once.
        FInput.Feed({}, true);
        FInput.ReleaseAll();
    }
    if (!FHeld)
        FHeld = FInput.NextLine(FLine);
    return FHeld && Give(line);
}

bool TFollowedMiniSeed::Give(std::string_view& line)
{
    // Clearing FHeld makes the next HasLine fetch a new line.
    FHeld = false;
    FLastIsSample = FLine.Kind == TMiniSeedLine::TKind::Sample;
    // A sample goes to the run decoded: its text is made only for a prompt (LastLine).
    if (FLastIsSample)
        FText.clear();
    else
        FText = FLine.Text;
    // line views FText, so it stays valid only until the next Give.
    line = FText;
    return true;
}

bool TFollowedMiniSeed::LastSample(TSample& sample, bool& repeat) const
{
    if (!FLastIsSample)
        return false;
    // FLine still holds the line given last, as HasLine fetches a new one only after Give has
    // cleared FHeld.
    sample = FLine.Sample.Sample;
    repeat = FLine.Sample.Repeat;
    return true;
}
