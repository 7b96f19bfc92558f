// SPDX-License-Identifier: BSD-3-Clause
// One miniSEED record through libmseed: detection by content, the head, the
// samples of every readable encoding in nT, and records the library must not
// be trusted with (a damaged Steim frame, plain samples beyond the record, a
// Blockette 2000 shorter than its own header).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "engine/miniseedrecord.h"
#include "miniseed/miniseedfixture.h"

using namespace miniseedfixture;

namespace {

constexpr std::int64_t Start = 1535842755; // 2018-09-01 22:59:15 UT

// Five samples of one channel written with spec.
std::vector<TRecord> FiveSamples(const TRecordSpec& spec, const std::vector<double>& values = {20828.90, 20828.89,
                                                                                                   -52.97, 47043.12,
                                                                                                   51965.71})
{
    TSeries series;
    series.StartUnixSecond = Start;
    series.Channels.push_back({"LFH", values});
    return Records(series, spec);
}

double Parsed(const char* text)
{
    double value = 0;
    std::from_chars(text, text + std::char_traits<char>::length(text), value);
    return value;
}

void PutBigEndian16(std::string& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value & 0xff);
}

} // namespace

TEST(MiniSeedRecord, IsToldByContentFromItsFirst64Bytes)
{
    const std::string record = FiveSamples({}).front().Bytes;
    EXPECT_TRUE(IsMiniSeed(record));
    EXPECT_TRUE(IsMiniSeed(record.substr(0, MiniSeedDetectBytes)));
    EXPECT_FALSE(IsMiniSeed(record.substr(0, MiniSeedDetectBytes - 1)));
    EXPECT_TRUE(MayBeginMiniSeed(record.substr(0, 7)));
    const std::string lines[] = {"2024 03 15 00 00 00 17312.87 -411.93 46479.97\n",
                                 " Format                 IAGA-2002                                    |\n"};
    for (const std::string& text : lines) {
        EXPECT_FALSE(IsMiniSeed(text + std::string(600, ' '))) << text;
        EXPECT_FALSE(MayBeginMiniSeed(text.substr(0, 7))) << text << ": a text is known as one at once";
    }
    EXPECT_FALSE(IsMiniSeed(std::string(600, '\0')));
    EXPECT_FALSE(IsMiniSeed({}));
    EXPECT_TRUE(MayBeginMiniSeed({})) << "nothing written yet tells nothing";
}

TEST(MiniSeedRecord, TheHeadGivesSourceTimeRateCountAndEncoding)
{
    TRecordSpec spec;
    spec.Location = "R0";
    spec.StartOffsetMicroseconds = 500; // SEED's times are in units of 100 microseconds
    const std::string record = FiveSamples(spec).front().Bytes;
    TMiniSeedHead head;
    std::string why;
    ASSERT_EQ(ReadMiniSeedHead(record, true, head, why), TMiniSeedRead::Record) << why;
    EXPECT_EQ(head.Length, 512u);
    EXPECT_EQ(head.SourceName(), "IU.BOU.R0.LFH");
    EXPECT_EQ(head.StartMicroseconds, Start * 1000000 + 500);
    EXPECT_EQ(head.SampleRate, 1.0);
    EXPECT_EQ(head.SampleCount, 5);
    EXPECT_TRUE(IsIntegerEncoding(head.Encoding));
    EXPECT_EQ(EncodingName(head.Encoding), "11 (STEIM 2 Compression)");

    // Cut short: more may come, or, at the end of the file, it is no record.
    EXPECT_EQ(ReadMiniSeedHead(std::string_view(record).substr(0, 300), false, head, why), TMiniSeedRead::NeedMore);
    EXPECT_EQ(ReadMiniSeedHead(std::string_view(record).substr(0, 300), true, head, why), TMiniSeedRead::NotRecord);
    EXPECT_EQ(why, "the file ends inside a record, at 300 of its 512 bytes");
    EXPECT_EQ(ReadMiniSeedHead(std::string(512, 'x'), true, head, why), TMiniSeedRead::NotRecord);
    EXPECT_EQ(why, "no record begins there");
}

TEST(MiniSeedRecord, EveryReadableEncodingGivesTheValuesInNanotesla)
{
    const std::vector<double> expected = {Parsed("20828.90"), Parsed("20828.89"), Parsed("-52.97"),
                                          Parsed("47043.12"), Parsed("51965.71")};
    struct TCase {
        const char* Name;
        TEncoding Encoding;
        bool BigEndian;
    };
    for (const TCase& c : {TCase{"Steim-2", TEncoding::Steim2, true}, TCase{"Steim-1", TEncoding::Steim1, true},
                           TCase{"INT32 little-endian", TEncoding::Int32, false},
                           TCase{"FLOAT64", TEncoding::Float64, true}}) {
        TRecordSpec spec;
        spec.Encoding = c.Encoding;
        spec.BigEndian = c.BigEndian;
        const std::string record = FiveSamples(spec).front().Bytes;
        // Counts of 0.01 nT, as a text's two decimals: the product is rounded once, to the same double.
        const TMiniSeedScale scale = c.Encoding == TEncoding::Float64 ? TMiniSeedScale{7, 3} : TMiniSeedScale{1, -2};
        std::vector<double> values;
        std::string why;
        ASSERT_TRUE(DecodeMiniSeedValues(record, scale, values, why)) << c.Name << ": " << why;
        EXPECT_EQ(values, expected) << c.Name << (c.Encoding == TEncoding::Float64 ? ": a float takes no scale" : "");
    }
    TRecordSpec spec;
    spec.Encoding = TEncoding::Float32;
    std::string record = FiveSamples(spec, {1.5, 0, 0, 2, 3}).front().Bytes;
    // The second sample a NaN, the third infinite (big-endian floats from the data offset on).
    const std::size_t data = static_cast<unsigned char>(record[44]) << 8 | static_cast<unsigned char>(record[45]);
    record.replace(data + 4, 8, std::string("\x7f\xc0\x00\x00\x7f\x80\x00\x00", 8));
    std::vector<double> values;
    std::string why;
    ASSERT_TRUE(DecodeMiniSeedValues(record, {}, values, why)) << why;
    EXPECT_EQ(values[0], 1.5);
    EXPECT_TRUE(std::isnan(values[1]) && std::isnan(values[2])) << "a value that is not finite is no sample";
    EXPECT_EQ(values[4], 3.0);
}

TEST(MiniSeedRecord, ACountTimesItsScaleIsRoundedOnceAsTheDecimalProduct)
{
    struct TCase {
        std::int32_t Count;
        TMiniSeedScale Scale;
        const char* Product;
    };
    for (const TCase& c : {TCase{2082890, {1, -2}, "20828.90"}, TCase{-5297, {1, -2}, "-52.97"},
                           TCase{123456789, {25, -4}, "308641.9725"}, TCase{7, {1, 0}, "7"},
                           TCase{2147483647, {999999999999999999, -30}, "2.147483646999999997852516353e-3"},
                           TCase{3, {1, 25}, "3e25"}, TCase{-1, {1, -400}, "-1e-400"}}) {
        const double value = ScaledCount(c.Count, c.Scale);
        EXPECT_EQ(value, Parsed(c.Product)) << c.Product;
    }
}

TEST(MiniSeedRecord, ADamagedSteimFrameAndPlainSamplesBeyondTheRecordDoNotDecode)
{
    // Differences of one count, packed several to a word of the first frame (from byte 64 + 12).
    std::string record = FiveSamples({}, {100.00, 100.01, 100.02, 100.03, 100.04}).front().Bytes;
    // A difference changed: the samples no longer end at the reverse integration constant.
    std::string damaged = record;
    damaged[64 + 12 + 2] ^= 0x04;
    std::vector<double> values;
    std::string why;
    EXPECT_FALSE(DecodeMiniSeedValues(damaged, {1, -2}, values, why));
    EXPECT_EQ(why.rfind("its Steim frames do not decode: the last sample ", 0), 0u) << why;

    // Nibbles of an impossible kind.
    std::string impossible = record;
    impossible[64] = '\xff';
    impossible[64 + 1] = '\xff';
    impossible[64 + 12] = '\xff';
    EXPECT_FALSE(DecodeMiniSeedValues(impossible, {1, -2}, values, why));
    EXPECT_EQ(why, "its Steim frames do not decode to the 5 samples it counts");

    TRecordSpec plain;
    plain.Encoding = TEncoding::Int32;
    std::string counted = FiveSamples(plain).front().Bytes;
    PutBigEndian16(counted, 30, 200); // 200 samples of 4 bytes from byte 56 would end past 512
    EXPECT_FALSE(DecodeMiniSeedValues(counted, {1, -2}, values, why));
    EXPECT_EQ(why, "its data (from byte 56, 200 samples) lie outside the record");
}

TEST(MiniSeedRecord, ABlockette2000ShorterThanItsHeaderIsNeverGivenToTheLibrary)
{
    // The Blockette 1000 at 48 points on to a Blockette 2000 at 56 that says it is 2 bytes long:
    // libmseed 2 would copy 64 KiB from the 512-byte record.
    std::string record = FiveSamples({}).front().Bytes;
    record[39] = 2; // blockettes
    PutBigEndian16(record, 50, 56);
    PutBigEndian16(record, 56, 2000);
    PutBigEndian16(record, 58, 0);
    PutBigEndian16(record, 60, 2);
    TMiniSeedHead head;
    std::string why;
    EXPECT_EQ(ReadMiniSeedHead(record, true, head, why), TMiniSeedRead::NotRecord);
    EXPECT_EQ(why, "it holds a Blockette 2000 shorter than its own header");
    std::vector<double> values;
    EXPECT_FALSE(DecodeMiniSeedValues(record, {1, -2}, values, why));
}

TEST(MiniSeedRecord, TheNextHeaderIsFoundPastBytesThatAreNoRecord)
{
    const std::string record = FiveSamples({}).front().Bytes;
    const std::string bytes = std::string(37, '\x7f') + "garbage" + record;
    EXPECT_EQ(NextMiniSeedHeader(bytes, 0), 44u);
    const std::string text(300, 'x');
    EXPECT_EQ(NextMiniSeedHeader(text, 0), text.size());
    EXPECT_EQ(NextMiniSeedHeader(text + "0000", 0), text.size()) << "too few bytes left to tell: a header may begin";
}
