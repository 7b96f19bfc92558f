// SPDX-License-Identifier: BSD-3-Clause
// A run with IAGA-2002 output: the day file beside the IMFV1.22 one, the grid
// values still reported to the run's own listener, the summary, and a run that
// fails before anything is opened when a station value is unset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "../datafiles/iaga2002reader.h"
#include "datafiles/filter.h"
#include "engine/fileprocessingthread.h"
#include "fakepanes.h"
#include "iaga2002station.h"
#include "servingthread.h"
#include "settings/iaga2002settings.h"
#include "settings/stationsettings.h"
#include "testhelpers.h"

namespace fs = std::filesystem;

namespace {

// count one-second lines of 1 January 2005 from 10:00:00, x = the second of the run.
std::vector<std::string> Samples(int count)
{
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        char text[96];
        std::snprintf(text, sizeof text, "2005 01 01 10 %02d %02d %d.25 -5.00 40000.00", i / 60, i % 60, i);
        lines.push_back(text);
    }
    return lines;
}

class Iaga2002RunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettings();
        SetHeaderTexts("TST", "XYZF", "EDI", "0339", "3567", "000000");
        FilterCoefTexts = {"1"};
        FilterCoefs = {1.0};
        SetIaga2002Settings(TestIaga2002Station(), TOutputFormat::Both);
    }
    void TearDown() override
    {
        ResetSettingsAndFilter();
    }

    // Runs over the lines; gives the thread's summary, end and failure through the out parameters.
    TRunEnd Run(TFakePanes& panes, TRunSummary& summary, std::optional<std::string>& failure,
                std::vector<TGridValue>* reported = nullptr)
    {
        TServingThread main;
        TFileProcessingThread thread(panes, panes, panes, panes, main, Out.Dir());
        if (reported)
            thread.OnGridValue = [reported](const TGridValue& value) { reported->push_back(value); };
        thread.Start();
        thread.WaitFor();
        summary = thread.Summary();
        failure = thread.Failure();
        return thread.RunEnd();
    }

    std::string IagaPath() const { return Out.Dir() + "IAGA2002/2005/01/tst20050101vmin.min"; }
    std::string ImfPath() const { return Out.Dir() + "INTERMAGNET/2005/01/Jan0105.TST"; }

    TempDir Out;
};

TEST_F(Iaga2002RunTest, BothFormatsFromTheSameGridValues)
{
    TFakePanes panes(Samples(300)); // 10:00:00 to 10:04:59
    TRunSummary summary;
    std::optional<std::string> failure;
    std::vector<TGridValue> reported;
    EXPECT_EQ(Run(panes, summary, failure, &reported), TRunEnd::AllLines) << failure.value_or("");
    ASSERT_TRUE(fs::exists(ImfPath()));
    const TIagaTestFile iaga = ReadIagaTestFile(ReadFileBytes(IagaPath()));
    ASSERT_EQ(iaga.Fault, "");
    ASSERT_EQ(iaga.Records.size(), 1440u);

    // The listener still hears every grid value, and the file holds each of them.
    std::size_t present = 0;
    for (const TGridValue& value : reported) {
        const TIagaTestRecord& record = iaga.Records[static_cast<std::size_t>(value.Second % 86400 / 60)];
        ASSERT_EQ(record.Elements[0].has_value(), value.Present);
        if (value.Present) {
            EXPECT_NEAR(*record.Elements[0], value.Values[0], 0.005 + 1e-9);
            ++present;
        }
    }
    EXPECT_EQ(present, 5u);
    EXPECT_EQ(*iaga.Records[602].Elements[0], 120.25); // 10:02, the 120th second of the run

    EXPECT_EQ(summary.Output.FilesWritten, 1);
    EXPECT_EQ(summary.Iaga2002Output.FilesWritten, 1);
    EXPECT_EQ(summary.Iaga2002Output.ValuesWritten, 5);
    EXPECT_EQ(summary.Iaga2002Output.GridTimesMissing, 1435);
    const std::vector<std::string> echo = panes.Output();
    EXPECT_NE(std::find(echo.begin(), echo.end(), "New file : " + IagaPath() + " created"), echo.end());
}

TEST_F(Iaga2002RunTest, IagaAloneWritesNoImfFile)
{
    SetIaga2002Settings(Iaga2002Settings, TOutputFormat::Iaga2002);
    TFakePanes panes(Samples(120));
    TRunSummary summary;
    std::optional<std::string> failure;
    EXPECT_EQ(Run(panes, summary, failure), TRunEnd::AllLines) << failure.value_or("");
    EXPECT_FALSE(fs::exists(Out.Path() / "INTERMAGNET"));
    EXPECT_TRUE(fs::exists(IagaPath()));
    EXPECT_EQ(summary.Output.FilesWritten, 0);
    EXPECT_EQ(panes.Output(), (std::vector<std::string>{"New file : " + IagaPath() + " created", ""}));
}

TEST_F(Iaga2002RunTest, AnUnsetStationValueFailsTheRunBeforeAnyFileIsOpened)
{
    TIaga2002Settings settings = Iaga2002Settings;
    settings.Elevation.reset();
    SetIaga2002Settings(settings, TOutputFormat::Both);
    TFakePanes panes(Samples(120));
    TRunSummary summary;
    std::optional<std::string> failure;
    EXPECT_EQ(Run(panes, summary, failure), TRunEnd::Failed);
    EXPECT_EQ(failure, "IAGA-2002 \"Elevation\" is not set (key Elevation in section IAGA2002)");
    EXPECT_TRUE(fs::is_empty(Out.Path()));
}

} // namespace
