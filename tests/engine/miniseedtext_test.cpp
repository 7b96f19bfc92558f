// SPDX-License-Identifier: BSD-3-Clause
// The text records of a miniSEED input: every double written reads back to
// itself, "-" is no sample, a tenth field is F, "= " a repeated time, "! " a
// fault; and a run over such text (the window's pane) prompts only at faults,
// passes gaps, joins repeats as overlapping files and leaves a missing channel
// to its own component.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "datafiles/filter.h"
#include "engine/fileprocessingthread.h"
#include "engine/inputdecoder.h"
#include "engine/miniseedtext.h"
#include "fakepanes.h"
#include "servingthread.h"
#include "settings/stationsettings.h"
#include "testhelpers.h"

namespace {

// Compares the raw bytes rather than using ==, so a round trip that turns -0.0 into 0.0, or moves
// a value by its last bit, fails.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST(MiniSeedText, EveryValueWrittenReadsBackToTheSameDouble)
{
    // Besides plain values, the list holds a subnormal (4.9e-324), negative zero and an integer
    // beyond 2^53. Each value is written with its negation and two multiples, so one line checks
    // four bit patterns at once.
    const double awkward[] = {20828.9,  0.1 + 0.2, 1e-300, 4.9e-324, 1e22,        -52.97,
                              1.0 / 3.0, -0.0,     123456789012345678.0, 2083289 / 100.0, 17312.87};
    TSample sample;
    sample.Second = EncodeSeconds(2018, 9, 1, 23, 59, 59);
    // With FRecorded set, a tenth field is written. Present 0b1111 sets a bit for each of the four
    // values, so none of them is written as "-".
    sample.FRecorded = true;
    for (const double value : awkward) {
        sample.Values = {value, -value, value * 3, value / 7};
        sample.Present = 0b1111;
        std::string text;
        AppendMiniSeedSampleText(sample, false, text);
        TSample back;
        // ASSERT ends the test at the first text that fails to decode, before the checks read an
        // unset sample; the streamed text shows which line it was.
        ASSERT_EQ(DecodeMiniSeedTextLine(text, back), TMiniSeedTextLine::Sample) << text;
        EXPECT_EQ(back.Second, sample.Second) << text;
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_TRUE(SameBits(back.Values[c], sample.Values[c])) << text;
    }
}

TEST(MiniSeedText, LinesDecodeByTheirMarksAndFields)
{
    struct TCase {
        const char* Line;
        TMiniSeedTextLine Kind;
        std::uint8_t Present;
        bool FRecorded;
    };
    // A sample line has six date-time integers, then three or four values, where "-" is no sample.
    // Bit c of Present is set for each value given: "20828.9 - 47043.12" gives 0b0101. FRecorded
    // tells whether a tenth field was there, even one that is "-". Eight or eleven fields, 31
    // September, hour 24, a decimal comma, nan, "=" without its blank, and an empty line are all
    // undecodable.
    const TCase cases[] = {
        {"2018 09 01 22 59 15 20828.9 -52.97 47043.12 51965.71", TMiniSeedTextLine::Sample, 0b1111, true},
        {"2018 09 01 22 59 15 20828.9 - 47043.12", TMiniSeedTextLine::Sample, 0b0101, false},
        {"2018 09 01 22 59 15 - - - -", TMiniSeedTextLine::Sample, 0, true},
        {"= 2018 09 01 22 59 15 1 2 3 -", TMiniSeedTextLine::Repeat, 0b0111, true},
        {"! a.mseed byte 512: record of ...", TMiniSeedTextLine::Fault, 0, false},
        {"# miniSEED a.mseed: ...", TMiniSeedTextLine::Comment, 0, false},
        {"2018 09 01 22 59 15 1 2", TMiniSeedTextLine::Undecodable, 0, false},
        {"2018 09 01 22 59 15 1 2 3 4 5", TMiniSeedTextLine::Undecodable, 0, false},
        {"2018 09 31 22 59 15 1 2 3", TMiniSeedTextLine::Undecodable, 0, false},
        {"2018 09 01 24 00 00 1 2 3", TMiniSeedTextLine::Undecodable, 0, false},
        {"2018 09 01 22 59 15 1,5 2 3", TMiniSeedTextLine::Undecodable, 0, false},
        {"2018 09 01 22 59 15 nan 2 3", TMiniSeedTextLine::Undecodable, 0, false},
        {"=2018 09 01 22 59 15 1 2 3", TMiniSeedTextLine::Undecodable, 0, false},
        {"", TMiniSeedTextLine::Undecodable, 0, false},
    };
    for (const TCase& c : cases) {
        TSample sample;
        const TMiniSeedTextLine kind = DecodeMiniSeedTextLine(c.Line, sample);
        EXPECT_EQ(kind, c.Kind) << c.Line;
        // Only Sample and Repeat lines fill the sample. All of them here share one time, so a
        // single EncodeSeconds value checks every case.
        if (kind == TMiniSeedTextLine::Sample || kind == TMiniSeedTextLine::Repeat) {
            EXPECT_EQ(sample.Present, c.Present) << c.Line;
            EXPECT_EQ(sample.FRecorded, c.FRecorded) << c.Line;
            EXPECT_EQ(sample.Second, EncodeSeconds(2018, 9, 1, 22, 59, 15)) << c.Line;
        }
    }
    // The fault message is the line with its "! " mark removed.
    EXPECT_EQ(MiniSeedFaultMessage("! a.mseed byte 512: why"), "a.mseed byte 512: why");
}

TEST(MiniSeedText, TheDecoderKnowsSuchTextByItsHeaderLine)
{
    TInputDecoder decoder;
    TSample sample;
    // The header line sets the format to MiniSeedText, and after it "= " and "! " lines decode as
    // Repeat and Fault.
    EXPECT_EQ(decoder.Decode("# miniSEED a.mseed: network any", sample), TDecodedLine::Record);
    EXPECT_EQ(decoder.Format(), TInputFormat::MiniSeedText);
    EXPECT_EQ(decoder.Decode("= 2018 09 01 22 59 15 1 2 3", sample), TDecodedLine::Repeat);
    EXPECT_EQ(decoder.Decode("! a.mseed byte 0: why", sample), TDecodedLine::Fault);
    // Restart drops the format already chosen. "# miniSEED" with no blank after it is not the
    // header, so the line is undecodable and the format falls back to Lines.
    decoder.Restart();
    EXPECT_EQ(decoder.Decode("# miniSEED", sample), TDecodedLine::Undecodable) << "the mark and a blank begin it";
    EXPECT_EQ(decoder.Format(), TInputFormat::Lines);
}

namespace {

class MiniSeedTextRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every run starts from reset settings, with header texts for BOU and a one-tap filter of
        // coefficient 1, so values pass through unchanged, as the checks on 5.0 and 13.0 rely on.
        ResetSettings();
        SetHeaderTexts("BOU", "HEZF", "EDI", "0499", "2548", "005527");
        FilterCoefTexts = {"1"};
        FilterCoefs = {1.0};
    }
    // Also resets the filter, so neither these settings nor the filter carry over into other
    // tests.
    void TearDown() override { ResetSettingsAndFilter(); }

    // The fake panes serve all four pane roles. The callbacks are set before Start, so no grid
    // value or overlap is missed. WaitFor comes before Summary and RunEnd are read, so both hold
    // the finished run.
    TRunEnd Run(TFakePanes& panes)
    {
        TServingThread main;
        TFileProcessingThread thread(panes, panes, panes, panes, main, Out.Dir());
        thread.OnGridValue = [this](const TGridValue& value) { Values.push_back(value); };
        thread.OnInputOverlap = [this](const TInputOverlap& overlap) { Overlaps.push_back(overlap); };
        thread.Start();
        thread.WaitFor();
        Summary = thread.Summary();
        return thread.RunEnd();
    }

    // Out is a temporary directory that receives the run's output files.
    TempDir Out;
    std::vector<TGridValue> Values;
    std::vector<TInputOverlap> Overlaps;
    TRunSummary Summary;
};

// Line indices count from 0 with the header as 0: the fault is 1, the samples at 23:00, 23:01 and
// 23:02 are 2, 3 and 5, and the repeat of 23:01 is 4.
const std::vector<std::string> Text = {
    "# miniSEED a.mseed: network IU, station BOU, location blank; channels LFH LFE LFZ LFF in nT: ...",
    "! a.mseed byte 512: record of IU.BOU..LFX (2018-09-01 23:00:00): channel LFX is not among [MiniSEED] Channels",
    "2018 09 01 23 00 00 1 2 3 4",
    "2018 09 01 23 01 00 5 6 7 8",      // a gap of a minute before it: no prompt
    "= 2018 09 01 23 01 00 9 6 7 8",    // an overlapping record's: skipped, and it differs
    "2018 09 01 23 02 00 10 - 12 13",   // E has no sample
};

} // namespace

TEST_F(MiniSeedTextRunTest, OnlyAFaultIsPutToTheOperatorAndARepeatIsJoinedAsAnOverlap)
{
    TFakePanes panes(Text);
    ASSERT_EQ(Run(panes), TRunEnd::AllLines);
    const std::vector<TPromptRecord> prompts = panes.Prompts();
    // Exactly one prompt: the one-minute gap and the repeat pass without asking.
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].LineIndex, 1);
    // The fault text without "! ", then CRLF and the OK/Cancel instruction.
    EXPECT_EQ(prompts[0].Message, "a.mseed byte 512: record of IU.BOU..LFX (2018-09-01 23:00:00): channel LFX is not "
                                  "among [MiniSEED] Channels\r\nPress OK to continue and Cancel to abort");
    ASSERT_EQ(Overlaps.size(), 1u);
    // Told as an overlap of the input before it (NewFile), as overlapping miniSEED files are.
    EXPECT_EQ(Overlaps[0], (TInputOverlap{4, EncodeSeconds(2018, 9, 1, 23, 1, 0), EncodeSeconds(2018, 9, 1, 23, 1, 0),
                                          1, 1, 0, true}));
    EXPECT_EQ(Summary.OverlapSkipped, 1);
    EXPECT_EQ(Summary.OverlapDiffering, 1);
    // Values 0, 1 and 2 are the grid values for 23:00, 23:01 and 23:02. ASSERT_GE keeps the
    // indexing below in range.
    ASSERT_GE(Values.size(), 3u);
    EXPECT_EQ(Values[1].Values[0], 5.0) << "the record read first counts";
    // Component 1 is E here, matching the "-" in the second value place of the 23:02 line.
    EXPECT_TRUE(Values[2].Has(0) && !Values[2].Has(1) && Values[2].Has(2) && Values[2].Has(3))
        << "E alone is missing at 23:02";
    EXPECT_EQ(Values[2].Values[3], 13.0) << "F as measured";
}

TEST_F(MiniSeedTextRunTest, CancelAtAFaultEndsTheRunBeforeAnySample)
{
    TFakePanes panes(Text);
    panes.Answers = {false};
    EXPECT_EQ(Run(panes), TRunEnd::Cancelled);
    EXPECT_TRUE(Values.empty());
}
