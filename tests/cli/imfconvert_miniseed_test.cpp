// SPDX-License-Identifier: BSD-3-Clause
// imfconvert on miniSEED inputs: a real observatory's hour written as miniSEED
// by our own generator (Steim-2 counts with a scale, and FLOAT64) converts to
// the very day files that its IAGA-2002 text gives, also with the records
// shuffled and dealt over three files; a channel's record taken out leaves that
// component alone missing; overlapping files are joined with the counts of
// overlapping text inputs; each fault is one prompt naming the file and byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "consolerun.h"
#include "miniseed/miniseedfixture.h"
#include "testhelpers.h"

namespace fs = std::filesystem;
using namespace miniseedfixture;

namespace {

const std::string Data = IMF_TEST_DATA_DIR "/iaga2002input/";
const std::string Filter = IMF_SOURCE_DIR "/examples/filters/intermagnet-gaussian-1min-91.filter";
const std::vector<std::string> Channels = {"LFH", "LFE", "LFZ", "LFF"};
const std::string MiniSeedSection =
    "\n[MiniSEED]\nNetwork=IU\nStation=BOU\nLocation=\nChannels=LFH,LFE,LFZ,LFF\nScales=0.01,0.01,0.01,0.01\n";

// Each value of an IAGA-2002 record: ten columns from column 31 on.
constexpr std::size_t ValuesAt = 30, ValueWidth = 10;

class ImfConvertMiniSeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The observatory's own ini, with the [MiniSEED] section appended, is written fresh into
        // each test's temporary folder, so tests that rewrite it (as the refusal cases do) never
        // touch the shared data.
        Ini = (Dir.Path() / "bou.ini").string();
        WriteFileBytes(Ini, ReadFileBytes(Data + "bou.ini") + MiniSeedSection);
        // The hour runs from 22:59:15 to 23:59:45 inclusive, 3631 seconds. That is exactly what
        // the 91-point filter needs for the 60 minutes 23:00 to 23:59: minute 23:00 needs 22:59:15
        // to 23:00:45, and minute 23:59 needs 23:58:15 to 23:59:45.
        Hour = ReadIaga2002Seconds(Data + "BOU20180901vsec.sec", Channels);
        ASSERT_EQ(Hour.Channels[0].Values.size(), 3631u);
    }
    // Settings and filter state left by a run are reset, so the next test starts from none.
    void TearDown() override { ResetSettingsAndFilter(); }

    std::string Path(const std::string& name) const { return (Dir.Path() / name).string(); }
    // Write returns the path it wrote, so calls can sit inside an input list.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        WriteFile(Path(name), bytes);
        return Path(name);
    }
    // The inputs converted into out/NAME with --format both; the IMFV1.22 and IAGA-2002 day files read back.
    struct TConverted {
        TConsoleRun Run;
        std::string Imf, Iaga;
        std::string Echo; // standard output, the output folder's name taken out
    };
    // Each call writes into its own folder out-NAME, so several conversions in one test never
    // share output. A day file that was not written reads back empty, which the abort case relies
    // on.
    TConverted Convert(const std::string& name, const std::vector<std::string>& inputs,
                       const std::string& onError = "skip") const
    {
        const std::string out = Path("out-" + name);
        std::vector<std::string> args = {"--ini", Ini, "--filter", Filter, "--out", out, "--on-error", onError,
                                         "--format", "both"};
        args.insert(args.end(), inputs.begin(), inputs.end());
        // The program runs with the temporary folder as its working directory.
        TConverted converted{RunConsole(args, Dir.Path().string()), "", "", ""};
        converted.Imf = ReadFileBytes(out + "/INTERMAGNET/2018/09/Sep0118.BOU");
        converted.Iaga = ReadFileBytes(out + "/IAGA2002/2018/09/bou20180901vmin.min");
        converted.Echo = converted.Run.Out;
        // Every occurrence of the output folder in standard output becomes "OUT", so runs into
        // different folders echo the same text; the search restarts from the front, which is fine
        // because "OUT" never contains the folder path.
        for (std::size_t at; (at = converted.Echo.find(out)) != std::string::npos;)
            converted.Echo.replace(at, out.size(), "OUT");
        return converted;
    }
    // The hour in IAGA-2002 text, as published.
    TConverted FromText() const { return Convert("text", {Data + "BOU20180901vsec.sec"}); }

    TempDir Dir;
    std::string Ini;
    TSeries Hour;
};

// Both runs must match in status 0, in the whole of standard error, in the echo and in both day
// files.
void ExpectSameFiles(const char* what, const auto& converted, const auto& expected)
{
    EXPECT_EQ(converted.Run.Status, 0) << what << ": " << converted.Run.Err;
    EXPECT_EQ(converted.Run.Err, expected.Run.Err) << what;
    EXPECT_TRUE(converted.Echo == expected.Echo) << what << ": the echo differs";
    // The expected IMFV1.22 file must be non-empty, so two runs that both wrote nothing cannot
    // pass as equal.
    ASSERT_FALSE(expected.Imf.empty());
    EXPECT_TRUE(converted.Imf == expected.Imf) << what << ": the IMFV1.22 day file differs";
    EXPECT_TRUE(converted.Iaga == expected.Iaga) << what << ": the IAGA-2002 day file differs";
}

} // namespace

TEST_F(ImfConvertMiniSeedTest, AnHourInSteim2CountsOrFloat64GivesTheDayFilesOfItsIaga2002Text)
{
    const TConverted text = FromText();
    ASSERT_EQ(text.Run.Status, 0) << text.Run.Err;
    // 60 minutes are written; the other 1380 of the day's 1440 grid times have no data.
    EXPECT_NE(text.Run.Err.find("values written 60, grid times missing 1380, components written as missing 0"),
              std::string::npos)
        << text.Run.Err;

    TRecordSpec steim2;
    const std::vector<TRecord> counts = Records(Hour, steim2);
    // With four channels, more than four records means at least one channel spans several records,
    // so records are joined within a channel.
    EXPECT_GT(counts.size(), 4u) << "several records a channel";
    ExpectSameFiles("Steim-2", Convert("steim2", {Write("steim2.mseed", Bytes(counts))}), text);

    TRecordSpec float64;
    // Encoding, record length and byte order all differ from the default spec at once.
    float64.Encoding = TEncoding::Float64;
    float64.Length = 4096;
    float64.BigEndian = false;
    ExpectSameFiles("FLOAT64", Convert("float64", {Write("float64.mseed", Bytes(Records(Hour, float64)))}), text);

    // Shuffled and dealt over three files: every record still goes to its own time.
    const std::vector<std::string> three = Split(Shuffled(counts, 30), 3);
    ExpectSameFiles("shuffled over three files",
                    Convert("three", {Write("1.mseed", three[0]), Write("2.mseed", three[1]), Write("3.mseed", three[2])}),
                    text);
}

TEST_F(ImfConvertMiniSeedTest, AChannelsRecordTakenOutLeavesThatComponentAloneMissingThere)
{
    std::vector<TRecord> records = Records(Hour, {});
    // The second record of LFE.
    const auto isE = [](const TRecord& record) { return record.Channel == "LFE"; };
    const auto firstE = std::find_if(records.begin(), records.end(), isE);
    const auto secondE = std::find_if(firstE + 1, records.end(), isE);
    ASSERT_NE(secondE, records.end());
    // The position of the first sample that goes missing, counted in samples from the hour's
    // start, together with how many samples go with it.
    const std::int64_t from = secondE->FirstUnixSecond - Hour.StartUnixSecond, count = secondE->Count;
    ASSERT_GT(count, 120) << "long enough to leave whole minutes without E";
    records.erase(secondE);

    // The same gap in the text: E written missing in those records, the other columns as they were.
    std::vector<std::string> lines;
    const std::string sec = ReadFileBytes(Data + "BOU20180901vsec.sec");
    std::string text;
    std::int64_t sample = -1;
    // The file is walked line by line; a last line without a newline still gets one.
    for (std::size_t at = 0; at < sec.size();) {
        const std::size_t end = sec.find('\n', at);
        std::string line = sec.substr(at, end - at);
        at = end == std::string::npos ? sec.size() : end + 1;
        if (!line.empty() && line[0] == '2' && ++sample >= from && sample < from + count)
            line.replace(ValuesAt + ValueWidth, ValueWidth, "  99999.00");
        text += line + "\n";
    }
    const TConverted expected = Convert("gap-text", {Write("gap.sec", text)});
    ASSERT_EQ(expected.Run.Status, 0) << expected.Run.Err;
    // If no component were reported missing, the gap would not have reached a written minute and
    // the comparison would prove nothing.
    EXPECT_EQ(expected.Run.Err.find("components written as missing 0;"), std::string::npos)
        << "E is missing in some minutes: " << expected.Run.Err;
    ExpectSameFiles("LFE's second record taken out", Convert("gap", {Write("gap.mseed", Bytes(records))}), expected);
}

TEST_F(ImfConvertMiniSeedTest, OverlappingFilesAreJoinedWithTheCountsOfOverlappingTextFiles)
{
    // Samples 0 to 1999 in the first file, 1500 to the end in the second: 500 seconds in both.
    const auto part = [this](std::size_t first, std::size_t end) {
        TSeries series = Hour;
        series.StartUnixSecond += static_cast<std::int64_t>(first);
        for (TChannel& channel : series.Channels)
            channel.Values = std::vector<double>(channel.Values.begin() + static_cast<std::ptrdiff_t>(first),
                                                 channel.Values.begin() + static_cast<std::ptrdiff_t>(end));
        return series;
    };
    const std::string sec = ReadFileBytes(Data + "BOU20180901vsec.sec");
    // The first data line's offset, which is where the header ends; every data line after it is 71
    // bytes.
    const std::size_t header = sec.find("2018-09-01 22:59:15");
    const std::size_t record = 71; // 70 characters and LF
    const std::string a = Write("a.sec", sec.substr(0, header + 2000 * record));
    const std::string b = Write("b.sec", sec.substr(0, header) + sec.substr(header + 1500 * record));
    const TConverted text = Convert("text-overlap", {a, b});
    ASSERT_EQ(text.Run.Status, 0) << text.Run.Err;
    // The 500 shared samples are 1500 to 1999. That is 22:59:15 plus 1500 s, giving 23:24:15,
    // through 22:59:15 plus 1999 s, giving 23:32:34.
    const std::string overlap = " overlaps the input before it from 2018-09-01 23:24:15 to 2018-09-01 23:32:34: 500 "
                                "samples skipped, 0 of them differ from the samples kept\n";
    // The notice comes first on standard error and names the later input, whose copies of the
    // shared samples are skipped.
    ASSERT_EQ(text.Run.Err.find("imfconvert: " + b + overlap), 0u) << text.Run.Err;
    ASSERT_NE(text.Run.Err.find(", overlapping samples skipped 500 (0 differed)\n"), std::string::npos);

    // c and d hold the same samples as a and b, but as miniSEED records.
    const std::string c = Write("c.mseed", Bytes(Records(part(0, 2000), {})));
    const std::string d = Write("d.mseed", Bytes(Records(part(1500, 3631), {})));
    const TConverted miniSeed = Convert("mseed-overlap", {c, d});
    EXPECT_EQ(miniSeed.Run.Err.find("imfconvert: " + d + overlap), 0u) << miniSeed.Run.Err;
    TConverted expected = text;
    // Only the later file's name at the front of standard error differs; the summary counts must
    // come out the same as for the text.
    expected.Run.Err.replace(0, ("imfconvert: " + b).size(), "imfconvert: " + d);
    ExpectSameFiles("two overlapping miniSEED files", miniSeed, expected);
}

TEST_F(ImfConvertMiniSeedTest, EachFaultIsOnePromptAndTheRestIsConvertedWhereThatIsAnswered)
{
    std::vector<TRecord> records = Records(Hour, {});
    TSeries other = Hour;
    // Channel LFX has 700 samples of 1.0, starting at the hour's start time, on a channel that is
    // not mapped.
    other.Channels = {{"LFX", std::vector<double>(700, 1.0)}};
    const std::string foreign = Bytes(Records(other, {}));
    const std::string clean = Bytes(records);
    // The order is LFX records, then 100 bytes that begin no record, then the hour's records, so
    // the two faults come before any mapped sample.
    const std::string input = Write("faults.mseed", foreign + std::string(100, '?') + clean);
    // The garbage starts where the LFX records end; the next record starts 100 bytes later.
    const std::size_t garbageAt = foreign.size(), cleanAt = garbageAt + 100;

    // The unmapped channel is one prompt at byte 0 that covers all of the file's LFX records, not
    // one prompt per record.
    const std::string unmapped = Path("faults.mseed") +
                                 " byte 0: record of IU.BOU..LFX (2018-09-01 22:59:15): channel LFX is not among "
                                 "[MiniSEED] Channels (LFH,LFE,LFZ,LFF): not read, nor the file's later records of "
                                 "IU.BOU..LFX\nPress OK to continue and Cancel to abort\n";
    const std::string garbage = Path("faults.mseed") + " byte " + std::to_string(garbageAt) +
                                ": 100 bytes that are no miniSEED record (no record begins there): read past to the "
                                "next record, at byte " +
                                std::to_string(cleanAt) + "\nPress OK to continue and Cancel to abort\n";

    // The first prompt is answered Cancel, so the second is never reached and no output folder is
    // created.
    const TConverted aborted = Convert("abort", {input}, "abort");
    EXPECT_EQ(aborted.Run.Status, ExitCancelled);
    EXPECT_EQ(aborted.Run.Err.find(unmapped + "Cancel\n"), 0u) << aborted.Run.Err;
    EXPECT_TRUE(aborted.Imf.empty() && !fs::exists(Path("out-abort"))) << "the faults come before any sample";

    const TConverted skipped = Convert("skip", {input});
    EXPECT_EQ(skipped.Run.Status, 0) << skipped.Run.Err;
    // With "skip" both prompts are answered OK in file order, and what remains converts exactly as
    // the hour's records would on their own.
    EXPECT_EQ(skipped.Run.Err.find(unmapped + "OK\n" + garbage + "OK\n"), 0u) << skipped.Run.Err;
    const TConverted expected = Convert("clean", {Write("clean.mseed", clean)});
    EXPECT_EQ(skipped.Imf, expected.Imf);
    EXPECT_EQ(skipped.Iaga, expected.Iaga);
    EXPECT_NE(skipped.Run.Err.find(", prompts answered 2\n"), std::string::npos) << skipped.Run.Err;
}

TEST_F(ImfConvertMiniSeedTest, InputsAndSettingsThatCannotBeReadAreRefusedBeforeAnythingIsWritten)
{
    const std::string mseed = Write("hour.mseed", Bytes(Records(Hour, {})));
    // A miniSEED input mixed with a text input is refused with a usage exit.
    const TConverted mixed = Convert("mixed", {mseed, Data + "BOU20180901vsec.sec"});
    EXPECT_EQ(mixed.Run.Status, ExitUsage);
    EXPECT_EQ(mixed.Run.Err, "imfconvert: " + mseed + " is miniSEED and " + Data +
                                 "BOU20180901vsec.sec is not: convert miniSEED inputs and text inputs in runs of "
                                 "their own\n");

    const struct {
        const char* Section;
        std::string Message;
    } cases[] = {
        {"\n[MiniSEED]\nStation=BOU\n", "[MiniSEED] Channels is not set: it names the channel of each component in the "
                                        "order of COMP, and a fourth for a measured F, e.g. Channels=LFH,LFE,LFZ,LFF"},
        {"\n[MiniSEED]\nChannels=LFH,LFE\n",
         "[MiniSEED] Channels \"LFH,LFE\" names 2 channels; it must name three (one per component in the order of "
         "COMP) or four (the fourth a measured F)"},
        {"\n[MiniSEED]\nChannels=LFH,LFE,LFZ\nScales=0.01,0,0.01\n",
         "[MiniSEED] Scales: \"0\" is no scale: a number of nT per count other than 0 (decimal point, at most 18 "
         "significant digits)"},
        {"\n[MiniSEED]\nChannels=LFH,LFE,LFZ\nScales=0.01\n",
         "[MiniSEED] Scales \"0.01\" gives 1 scales for 3 channels: one nT per count for each channel of Channels, or "
         "none (1 each)"},
        {"\n[MiniSEED]\nStation=BOULDER\nChannels=LFH,LFE,LFZ\n",
         "[MiniSEED] Station \"BOULDER\" is no SEED code of up to 5 letters and digits"},
    };
    // Each case replaces the whole ini with the observatory's base plus one faulty [MiniSEED]
    // section, leaving out the section from SetUp. The refusal must come before the output folder
    // exists.
    for (const auto& c : cases) {
        WriteFileBytes(Ini, ReadFileBytes(Data + "bou.ini") + c.Section);
        const TConverted refused = Convert("refused", {mseed});
        EXPECT_EQ(refused.Run.Status, ExitUsage) << c.Section;
        EXPECT_EQ(refused.Run.Err, "imfconvert: " + c.Message + " in " + Ini + ": the miniSEED input cannot be read\n");
        EXPECT_FALSE(fs::exists(Path("out-refused")));
    }
}

TEST_F(ImfConvertMiniSeedTest, AnEmptyNeighbourAmongMiniSeedInputsIsAWarningAsAmongTextInputs)
{
    // The daily job's day before may be an empty file: it is neither miniSEED nor text.
    const std::string mseed = Write("hour.mseed", Bytes(Records(Hour, {})));
    const std::string empty = Write("empty.mseed", "");
    const TConverted alone = Convert("alone", {mseed});
    ASSERT_EQ(alone.Run.Status, 0) << alone.Run.Err;
    TConverted expected = alone;
    // The expected standard error is the lone run's, with the empty-file warning in front; the day
    // files and echo must be unchanged.
    expected.Run.Err = "imfconvert: warning: the input file " + empty + " holds no lines\n" + alone.Run.Err;
    ExpectSameFiles("an empty file before the miniSEED file", Convert("empty-first", {empty, mseed}), expected);
}
