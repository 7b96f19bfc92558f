// SPDX-License-Identifier: BSD-3-Clause
// A miniSEED input as the run's lines: the header, a fault line for each record
// that is not read (one for a file's records of a source that the settings do
// not take), naming the file and the byte, and the samples at their own times;
// bytes fed as a logger appends them give the same lines as the whole file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/miniseedinput.h"
#include "engine/miniseedtext.h"
#include "miniseed/miniseedfixture.h"

using namespace miniseedfixture;

namespace {

// Every record the tests build starts at this second unless given another start, so the sample
// lines below begin at 22 59 15.
constexpr std::int64_t Start = 1535842755; // 2018-09-01 22:59:15 UT
// Three seconds of each component, in nT as the header names them; the lines print them in
// shortest form, so 20828.90 shows as 20828.9.
const std::vector<double> H = {20828.90, 20828.89, 20828.89}, E = {-52.97, -52.97, -52.96},
                          Z = {47043.12, 47043.13, 47043.13}, F = {51965.71, 51965.71, 51965.71};

// The settings every test but the last reads with: the source and the four channels that the
// Header line names.
TMiniSeedMapping Bou()
{
    return MiniSeedMappingOf({"IU", "BOU", "", "LFH,LFE,LFZ,LFF", "0.01,0.01,0.01,0.01"});
}

// Encodes one channel's values as records through the fixture and insists on exactly one record,
// so these three-sample series never spill over; the byte offsets in the tests rely on each such
// record being 512 bytes.
TRecord One(const std::string& channel, const std::vector<double>& values, TRecordSpec spec = {},
            std::int64_t start = Start)
{
    TSeries series;
    series.StartUnixSecond = start;
    series.Channels.push_back({channel, values});
    std::vector<TRecord> records = Records(series, spec);
    EXPECT_EQ(records.size(), 1u);
    return records.front();
}

// Every line of the files, fed in pieces of step bytes (0: each file whole).
std::vector<std::string> Lines(const std::vector<std::string>& files, std::size_t step = 0)
{
    // The order HEZF makes each sample line list H, E, Z, then the measured F as the tenth field.
    TMiniSeedInput input(Bou(), "HEZF");
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Files are named a.mseed, b.mseed and so on by their index, which is what the fault lines
        // and the header quote.
        input.BeginFile(std::string(1, static_cast<char>('a' + i)) + ".mseed");
        const std::string& bytes = files[i];
        // With step 0 the piece is one byte longer than the file, so the loop runs once: a
        // 1000-byte file is fed as substr(0, 1001), and 0 + 1001 > 1000 marks it as the end.
        const std::size_t piece = step == 0 ? bytes.size() + 1 : step;
        // The bound is <= so that a last, possibly empty piece carries the end flag: for 1024
        // bytes in steps of 512 the calls begin at 0, 512 and 1024, and only the empty one at 1024
        // says the file has ended.
        for (std::size_t at = 0; at <= bytes.size(); at += piece)
            input.Feed(std::string_view(bytes).substr(at, piece), at + piece > bytes.size());
    }
    // Seconds are held back until released, so without this a followed input's last seconds would
    // give no line.
    input.ReleaseAll();
    std::vector<std::string> lines;
    TMiniSeedLine line;
    // Collects every line the input has ready, faults and samples alike, in the order it gives
    // them.
    while (input.NextLine(line))
        lines.push_back(line.FullText());
    return lines;
}

// Only the name of the first file appears here; with two files the header lists both.
const std::string Header = "# miniSEED a.mseed: network IU, station BOU, location blank; channels LFH LFE LFZ LFF in "
                           "nT: YYYY MM DD hh mm ss H E Z F; - no sample, = a repeated time (skipped), ! not read";

} // namespace

TEST(MiniSeedInput, ChannelsInAnyOrderGiveSampleLinesWithTheMeasuredFAsATenthField)
{
    // The records come in reverse channel order, and the lines still give H, E, Z and F in the
    // settings' order.
    const std::string file = One("LFF", F).Bytes + One("LFZ", Z).Bytes + One("LFE", E).Bytes + One("LFH", H).Bytes;
    EXPECT_EQ(Lines({file}), (std::vector<std::string>{Header, "2018 09 01 22 59 15 20828.9 -52.97 47043.12 51965.71",
                                                       "2018 09 01 22 59 16 20828.89 -52.97 47043.13 51965.71",
                                                       "2018 09 01 22 59 17 20828.89 -52.96 47043.13 51965.71"}));
}

// Each fault stops only its own record or, for a source the settings do not take, that source's
// later records too; the one good LFH record still gives its three seconds.
TEST(MiniSeedInput, EachFaultIsALineNamingTheFileAndTheByteAndTheOtherRecordsAreRead)
{
    TRecordSpec abc, twoHertz, late, ok;
    abc.Station = "ABC";
    twoHertz.SampleRate = 2;
    late.StartOffsetMicroseconds = 2000;
    TRecord geoscope = One("LFE", E);
    geoscope.Bytes[52] = 12; // the Blockette 1000's encoding
    TRecord damaged = One("LFZ", {100.00, 100.01, 100.02});
    // Flips a bit in a difference of the first Steim frame, so that its samples no longer end at
    // the reverse integration constant.
    damaged.Bytes[64 + 12 + 2] ^= 0x04;
    // Two hundred of a record's 512 bytes, placed last, so the file ends inside it.
    const std::string truncated = One("LFF", F).Bytes.substr(0, 200);
    const std::string file = One("LFH", H).Bytes +                     // 0
                             One("LFX", H).Bytes +                     // 512
                             One("LFX", H, ok, Start + 3).Bytes +      // 1024: not said again
                             std::string(100, 'x') +                   // 1536
                             One("LFE", E, abc).Bytes +                // 1636
                             One("LFZ", Z, twoHertz).Bytes +           // 2148
                             One("LFF", F, late).Bytes +               // 2660
                             geoscope.Bytes +                          // 3172
                             damaged.Bytes +                           // 3684
                             std::string(64, '\0') +                   // 4196: padding, nothing to say
                             truncated;                                // 4260
    const std::vector<std::string> lines = Lines({file});
    // One header, a fault for each of the eight offsets that the expected lines below name, and
    // the three seconds of the good record.
    ASSERT_EQ(lines.size(), 1u + 8u + 3u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], Header);
    // One line covers the LFX records at 512 and 1024, since the source is refused for the rest of
    // the file.
    EXPECT_EQ(lines[1], "! a.mseed byte 512: record of IU.BOU..LFX (2018-09-01 22:59:15): channel LFX is not among "
                        "[MiniSEED] Channels (LFH,LFE,LFZ,LFF): not read, nor the file's later records of IU.BOU..LFX");
    EXPECT_EQ(lines[2], "! a.mseed byte 1536: 100 bytes that are no miniSEED record (no record begins there): read "
                        "past to the next record, at byte 1636");
    EXPECT_EQ(lines[3], "! a.mseed byte 1636: record of IU.ABC..LFE (2018-09-01 22:59:15) is of station ABC, not BOU "
                        "([MiniSEED] Station): not read, nor the file's later records of IU.ABC..LFE");
    EXPECT_EQ(lines[4], "! a.mseed byte 2148: record of IU.BOU..LFZ (2018-09-01 22:59:15) has a sample rate of 2 Hz "
                        "(only 1 Hz is read): not read, nor the file's later records of IU.BOU..LFZ");
    EXPECT_EQ(lines[5], "! a.mseed byte 2660: record of IU.BOU..LFF at 2018-09-01 22:59:15.002000: its samples lie "
                        "off the whole second by more than the 0.001 s taken as on it: not read");
    EXPECT_EQ(lines[6], "! a.mseed byte 3172: record of IU.BOU..LFE (2018-09-01 22:59:15) is of encoding 12 (GEOSCOPE "
                        "Muxed 24 bit int), not one that is read (INT16, INT32, FLOAT32, FLOAT64, Steim-1, Steim-2): "
                        "not read, nor the file's later records of IU.BOU..LFE");
    // Only the start is checked: the message goes on with values of the decode.
    EXPECT_EQ(lines[7].rfind("! a.mseed byte 3684: record of IU.BOU..LFZ (2018-09-01 22:59:15): its Steim frames do "
                             "not decode: the last sample ",
                             0),
              0u)
        << lines[7];
    EXPECT_EQ(lines[8], "! a.mseed byte 4260: 200 bytes that are no miniSEED record (the file ends inside a record, at "
                        "200 of its 512 bytes): read past to the end of the file");
    EXPECT_EQ(lines[9], "2018 09 01 22 59 15 20828.9 - - -") << "the one good record is read";
    // The other lines carry no value of E, Z or F, because every record of those channels was
    // refused.
    EXPECT_EQ(lines[11], "2018 09 01 22 59 17 20828.89 - - -");
}

// A record starting 1000 microseconds early still lands on the whole second, while one 2000
// microseconds late is refused in the test above.
TEST(MiniSeedInput, ASampleWithinAMillisecondOfTheSecondGoesToItAndTheSourceMustMatchTheSettings)
{
    TRecordSpec early, zeroZero, otherNetwork;
    early.StartOffsetMicroseconds = -1000;
    zeroZero.Location = "00";
    otherNetwork.Network = "XX";
    const std::string file = One("LFH", H, early).Bytes + One("LFE", E, zeroZero).Bytes +
                             One("LFZ", Z, otherNetwork).Bytes + One("LFF", F).Bytes;
    const std::vector<std::string> lines = Lines({file});
    // The header, the location and network faults, and three seconds that have H and F.
    ASSERT_EQ(lines.size(), 6u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[1], "! a.mseed byte 512: record of IU.BOU.00.LFE (2018-09-01 22:59:15) is of location 00, not the "
                        "blank location ([MiniSEED] Location): not read, nor the file's later records of IU.BOU.00.LFE");
    EXPECT_EQ(lines[2], "! a.mseed byte 1024: record of XX.BOU..LFZ (2018-09-01 22:59:15) is of network XX, not IU "
                        "([MiniSEED] Network): not read, nor the file's later records of XX.BOU..LFZ");
    // E and Z are dashes, since their records came from another location and another network.
    EXPECT_EQ(lines[3], "2018 09 01 22 59 15 20828.9 - - 51965.71") << "1 ms early is on the second";
}

TEST(MiniSeedInput, OverlappingFilesGiveTheFirstReadAndTheRepeatsAfterTheirStretch)
{
    // The first file holds seconds 15 to 17 of every channel; the second holds LFH from 17, so 17
    // overlaps and 18 is new.
    const std::string first = One("LFH", H).Bytes + One("LFE", E).Bytes + One("LFZ", Z).Bytes + One("LFF", F).Bytes;
    const std::string second = One("LFH", {20828.89, 20828.00}, {}, Start + 2).Bytes;
    // The overlap at 17 follows as a repeat once the stretch it repeats has been given, marked
    // with "=", and only then does second 18 come with H alone.
    EXPECT_EQ(Lines({first, second}),
              (std::vector<std::string>{
                  "# miniSEED a.mseed, b.mseed: network IU, station BOU, location blank; channels LFH LFE LFZ LFF "
                  "in nT: YYYY MM DD hh mm ss H E Z F; - no sample, = a repeated time (skipped), ! not read",
                  "2018 09 01 22 59 15 20828.9 -52.97 47043.12 51965.71",
                  "2018 09 01 22 59 16 20828.89 -52.97 47043.13 51965.71",
                  "2018 09 01 22 59 17 20828.89 -52.96 47043.13 51965.71",
                  "= 2018 09 01 22 59 17 20828.89 -52.96 47043.13 51965.71",
                  "2018 09 01 22 59 18 20828 - - -"}));
}

TEST(MiniSeedInput, BytesFedAsALoggerAppendsThemGiveTheLinesOfTheWholeFile)
{
    TRecordSpec float64;
    float64.Encoding = TEncoding::Float64;
    // Its Blockette 1000 links on to byte 10, before itself: libmseed finds the record when the
    // blockette is whole, and calls the link broken while the bytes end inside it (found by fuzzing).
    TRecord brokenLink = One("LFZ", Z);
    // Bytes 50 and 51 set, as big-endian, the Blockette 1000's link to the next blockette.
    brokenLink.Bytes[50] = 0;
    brokenLink.Bytes[51] = 10;
    // Offsets: the 50 bytes of x and zeros begin at 512, the records at 562, 1074 and 1586, 40
    // zero bytes at 2098, and the cut record at 2138.
    const std::string file = One("LFH", H).Bytes + std::string(30, 'x') + std::string(20, '\0') +
                             One("LFE", E, float64).Bytes + brokenLink.Bytes + One("LFF", F).Bytes +
                             std::string(40, '\0') + One("LFF", F).Bytes.substr(0, 100);
    const std::vector<std::string> whole = Lines({file});
    // The header, the two faults, and three seconds of all four channels, since the broken link
    // still reads.
    ASSERT_EQ(whole.size(), 1u + 2u + 3u) << ::testing::PrintToString(whole);
    EXPECT_EQ(whole[1], "! a.mseed byte 512: 50 bytes that are no miniSEED record (no record begins there): read past "
                        "to the next record, at byte 562");
    EXPECT_EQ(whole[2], "! a.mseed byte 2138: 100 bytes that are no miniSEED record (the file ends inside a record, at "
                        "100 of its 512 bytes): read past to the end of the file")
        << "the zero bytes before them are padding, nothing to tell";
    EXPECT_EQ(whole[3], "2018 09 01 22 59 15 20828.9 -52.97 47043.12 51965.71") << "the record with the broken link too";
    // Piece sizes around the 512-byte record boundary and the 64 bytes of a head, so records split
    // at every kind of point.
    for (const std::size_t step : {1u, 7u, 53u, 61u, 64u, 100u, 511u, 512u, 513u})
        EXPECT_EQ(Lines({file}, step), whole) << "in pieces of " << step;
}

// The records of many samples.
std::string Many(const std::string& channel, const std::vector<double>& values, std::int64_t start)
{
    // Unlike One, no count is checked: thousands of samples take many records, and Bytes joins
    // them.
    TSeries series;
    series.StartUnixSecond = start;
    series.Channels.push_back({channel, values});
    return Bytes(Records(series, {}));
}

TEST(MiniSeedInput, AFollowedInputGivesASecondOnceEveryChannelHasReachedIt)
{
    // A source left open in the settings, three channels, and no measured F among them.
    TMiniSeedInput input(MiniSeedMappingOf({"", "", "", "LFX,LFY,LFZ", "0.01,0.01,0.01"}), "XYZF");
    input.BeginFile("follow.mseed");
    const auto lines = [&input] {
        std::vector<std::string> given;
        TMiniSeedLine line;
        while (input.NextLine(line))
            given.push_back(line.FullText());
        return given;
    };
    const std::vector<double> ten(10, 1.5);
    // LFQ is not a channel of the settings, so it gives a fault; LFX and LFY reach second 24, but
    // with nothing from LFZ no second is released yet.
    input.Feed(One("LFQ", ten).Bytes + One("LFX", ten).Bytes + One("LFY", ten).Bytes, false);
    EXPECT_EQ(lines().size(), 2u) << "the header and LFQ's fault; LFZ has given nothing yet";
    // LFZ reaches 22 59 17, so the seconds up to it come out, each with all three components.
    input.Feed(One("LFZ", {2.5, 2.5, 2.5}).Bytes, false);
    EXPECT_EQ(lines(), (std::vector<std::string>{"2018 09 01 22 59 15 1.5 1.5 2.5", "2018 09 01 22 59 16 1.5 1.5 2.5",
                                                 "2018 09 01 22 59 17 1.5 1.5 2.5"}))
        << "as far as LFZ reached";
    // LFZ stops: the others go on without it an hour (the horizon) behind the latest record.
    input.Feed(Many("LFX", std::vector<double>(3600, 1.5), Start + 10) +
                   Many("LFY", std::vector<double>(3600, 1.5), Start + 10),
               false);
    // Seconds 18 to 24, the rest of the first ten-sample LFX and LFY records, released without
    // LFZ.
    const std::vector<std::string> seven = lines();
    ASSERT_EQ(seven.size(), 7u);
    EXPECT_EQ(seven.front(), "2018 09 01 22 59 18 1.5 1.5 -");
    // The latest record moves 20 seconds on, so 20 more seconds are released, starting at 22 59
    // 25.
    input.Feed(Many("LFX", std::vector<double>(20, 1.5), Start + 3610) +
                   Many("LFY", std::vector<double>(20, 1.5), Start + 3610),
               false);
    const std::vector<std::string> twenty = lines();
    ASSERT_EQ(twenty.size(), 20u);
    EXPECT_EQ(twenty.front(), "2018 09 01 22 59 25 1.5 1.5 -");
}
