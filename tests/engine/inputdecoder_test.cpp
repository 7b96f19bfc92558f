// SPDX-License-Identifier: BSD-3-Clause
// Decoding the input of a run: the format told by the content, IAGA-2002's
// header, comment and column-header records read, its data records as samples
// with a presence a component, and the line format as it always was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/inputdecoder.h"
#include "engine/parseline.h"

namespace {

// A leading space, the label, the value from column 24 and a bar closing 70 characters: the form
// of every IAGA-2002 header record here.
const std::string FormatRecord = " Format                 IAGA-2002                                    |";
// The fourth column ends in F, so a decoder that reads this header takes F as measured.
const std::string ColumnHeader = "DATE       TIME         DOY     BOUH      BOUE      BOUZ      BOUF   |";
// Day of year 244 is 1 September 2018: 243 days from January to August of a common year, plus one.
// The cases below change one field of this record at a time.
const std::string Record = "2018-09-01 22:59:15.000 244     20828.90    -52.97  47043.12  51965.71";
// This line tells miniSEED text only as the first line of the input, after a byte-order mark at
// most.
const std::string MiniSeedHeader = "# miniSEED a.mseed: network IU, station BOU, location blank; channels LFH LFE LFZ LFF";

// A decoder that has read an IAGA-2002 header with a measured F.
TInputDecoder Iaga2002Decoder()
{
    // Each call builds a fresh decoder, so the records of one case never reach the next. The
    // sample filled while reading records is not used.
    TInputDecoder decoder;
    TSample sample;
    decoder.Decode(FormatRecord, sample);
    decoder.Decode(" IAGA CODE              BOU                                          |", sample);
    decoder.Decode(ColumnHeader, sample);
    return decoder;
}

// Gives the seconds of a date and time as EncodeSeconds counts them, the scale of TSample::Second.
std::int64_t Seconds(int y, int mo, int d, int h, int mi, int s)
{
    return EncodeSeconds(y, mo, d, h, mi, s);
}

} // namespace

TEST(InputDecoder, TheFirstLineTellsTheFormat)
{
    struct Case {
        const char* name;
        std::string first;
        TInputFormat format;
    };
    // A Format record counts in any letter case and without its bar, but only with its leading
    // space and the value IAGA-2002. Any other first line leaves the line format.
    const Case cases[] = {
        {"IAGA-2002's Format record", FormatRecord, TInputFormat::Iaga2002},
        {"in capitals, without the closing bar", " FORMAT  iaga-2002", TInputFormat::Iaga2002},
        {"a sample line", "2005 01 01 00 00 00 1 2 3", TInputFormat::Lines},
        {"another format named", " Format                 IMFV1.22                                     |",
         TInputFormat::Lines},
        {"a heading line", "Year Mo Da Ho Mi Se X Y Z", TInputFormat::Lines},
        {"no leading space", "Format                 IAGA-2002                                    |",
         TInputFormat::Lines},
    };
    // Only the first line is decoded before the format is read, so each case shows what that line
    // alone decides.
    for (const Case& c : cases) {
        TInputDecoder decoder;
        TSample sample;
        decoder.Decode(c.first, sample);
        EXPECT_EQ(decoder.Format(), c.format) << c.name;
        // A new file tells its format again.
        decoder.Restart();
        decoder.Decode("2005 01 01 00 00 00 1 2 3", sample);
        EXPECT_EQ(decoder.Format(), TInputFormat::Lines) << c.name;
    }
}

TEST(InputDecoder, TheFormatIsToldPastAByteOrderMarkAndFromAnyHeaderRecordFirst)
{
    // What comes before the first sample tells the format: an IAGA-2002 header,
    // comment or column-header record, in any order, or miniSEED text's header line
    // as the first line, after a UTF-8 byte-order mark too.
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        TInputFormat format;
        std::vector<TDecodedLine> kinds;
    };
    using K = TDecodedLine;
    // A garbled or heading line before any header is Undecodable and does not fix the format. The
    // first header, comment or column-header record makes the format IAGA-2002. MiniSEED's header
    // line tells its format only as the first line, and a line starting "= " after it is a Repeat.
    const Case cases[] = {
        {"the Format record after a byte-order mark", {bom + FormatRecord, ColumnHeader, Record},
         TInputFormat::Iaga2002, {K::Record, K::Record, K::Sample}},
        {"another header record first",
         {" Source of Data         Test Institute                               |", FormatRecord, ColumnHeader, Record},
         TInputFormat::Iaga2002, {K::Record, K::Record, K::Record, K::Sample}},
        {"a comment record first", {" # made by hand                                                     |", ColumnHeader, Record},
         TInputFormat::Iaga2002, {K::Record, K::Record, K::Sample}},
        {"a byte-order mark before a sample line", {bom + "2005 01 01 00 00 00 1 2 3", "2005 01 01 00 00 01 1 2 3"},
         TInputFormat::Lines, {K::Sample, K::Sample}},
        {"a heading line before the samples", {"Year Mo Da Ho Mi Se X Y Z", "2005 01 01 00 00 00 1 2 3"},
         TInputFormat::Lines, {K::Undecodable, K::Sample}},
        {"a garbled line before the header", {"#garbled", FormatRecord, ColumnHeader, Record},
         TInputFormat::Iaga2002, {K::Undecodable, K::Record, K::Record, K::Sample}},
        // The text records of a miniSEED input begin with their header line, which tells them.
        {"miniSEED text", {MiniSeedHeader, "2018 09 01 22 59 15 1 2 3 4", "= 2018 09 01 22 59 15 1 2 3 4"},
         TInputFormat::MiniSeedText, {K::Record, K::Sample, K::Repeat}},
        {"miniSEED text after a byte-order mark", {bom + MiniSeedHeader, "2018 09 01 22 59 15 1 2 3 4"},
         TInputFormat::MiniSeedText, {K::Record, K::Sample}},
        {"miniSEED text's header line not first", {"Year Mo Da Ho Mi Se X Y Z", MiniSeedHeader, "2005 01 01 00 00 00 1 2 3"},
         TInputFormat::Lines, {K::Undecodable, K::Undecodable, K::Sample}},
    };
    // Uses one decoder per case, fed all its lines in order, because each line's kind depends on
    // the lines before it.
    for (const Case& c : cases) {
        TInputDecoder decoder;
        std::vector<TDecodedLine> kinds;
        for (const std::string& line : c.lines) {
            TSample sample;
            kinds.push_back(decoder.Decode(line, sample));
        }
        EXPECT_EQ(decoder.Format(), c.format) << c.name;
        EXPECT_EQ(kinds, c.kinds) << c.name;
    }
}

TEST(InputDecoder, IagaRecordsOfEveryKind)
{
    struct Case {
        const char* name;
        std::string line;
        TDecodedLine kind;
    };
    // Trailing spaces alone keep a record decodable (see "trailing spaces"), so only the length,
    // MaxLineLength past a whole record, makes this one Undecodable.
    const std::string tooLong = Record + std::string(TInputDecoder::MaxLineLength, ' ');
    // A fraction of zeros, with or without digits, is a whole second, while any other fraction is
    // FractionOfSecond rather than Undecodable. The whole record is checked too: the day of year
    // against the date, a real calendar day, hours below 24, exactly four values, a decimal point,
    // and spaces rather than tabs.
    const Case cases[] = {
        {"header record", " Source of Data         United States Geological Survey (USGS)       |",
         TDecodedLine::Record},
        {"header record in capitals, no bar", " DATA TYPE   variation", TDecodedLine::Record},
        {"comment record", " # CONDITIONS OF USE: The Conditions of Use for data provided        |",
         TDecodedLine::Record},
        {"column header", ColumnHeader, TDecodedLine::Record},
        {"data record", Record, TDecodedLine::Sample},
        {"without the fraction", "2018-09-01 22:59:15 244  20828.90 -52.97 47043.12 51965.71", TDecodedLine::Sample},
        {"a fraction of zeros", "2018-09-01 22:59:15.0 244  20828.90 -52.97 47043.12 51965.71",
         TDecodedLine::Sample},
        {"half a second", "2018-09-01 22:59:15.500 244     20828.90    -52.97  47043.12  51965.71",
         TDecodedLine::FractionOfSecond},
        {"a millisecond", "2018-09-01 22:59:15.001 244     20828.90    -52.97  47043.12  51965.71",
         TDecodedLine::FractionOfSecond},
        {"day of year that is not the date's", "2018-09-01 22:59:15.000 243     20828.90    -52.97  47043.12  51965.71",
         TDecodedLine::Undecodable},
        {"31 September", "2018-09-31 22:59:15.000 274     20828.90    -52.97  47043.12  51965.71",
         TDecodedLine::Undecodable},
        {"hour 24", "2018-09-01 24:00:00.000 244     20828.90    -52.97  47043.12  51965.71",
         TDecodedLine::Undecodable},
        {"three values", "2018-09-01 22:59:15.000 244     20828.90    -52.97  47043.12", TDecodedLine::Undecodable},
        {"five values", Record + "  1.00", TDecodedLine::Undecodable},
        {"a decimal comma", "2018-09-01 22:59:15.000 244     20828,90    -52.97  47043.12  51965.71",
         TDecodedLine::Undecodable},
        {"a tab", "2018-09-01\t22:59:15.000 244     20828.90    -52.97  47043.12  51965.71",
         TDecodedLine::Undecodable},
        {"trailing spaces", Record + "   ", TDecodedLine::Sample},
        {"empty line", "", TDecodedLine::Undecodable},
        {"garbage", "garbage", TDecodedLine::Undecodable},
        {"a line longer than any record can be", tooLong, TDecodedLine::Undecodable},
    };
    // Each case starts from the same header, so the kind depends on that line alone.
    for (const Case& c : cases) {
        TInputDecoder decoder = Iaga2002Decoder();
        TSample sample;
        EXPECT_EQ(decoder.Decode(c.line, sample), c.kind) << c.name;
    }
}

TEST(InputDecoder, IagaDataRecordsGiveOneSecondSamplesWithAPresenceAComponent)
{
    struct Case {
        const char* name;
        std::string values;
        std::uint8_t present;
    };
    // Bit i of Present stands for component i, X first: Z missing clears bit 2 (0b1011) and F
    // missing clears bit 3 (0b0111). 99999.00, 88888.00 and 90000.50 each clear their bit, while
    // 88887.99 stays present.
    const Case cases[] = {
        {"all four", "20828.90    -52.97  47043.12  51965.71", 0b1111},
        {"Z missing", "20828.90    -52.97  99999.00  51965.71", 0b1011},
        {"F missing", "20828.90    -52.97  47043.12  99999.00", 0b0111},
        {"X not recorded", "88888.00    -52.97  47043.12  51965.71", 0b1110},
        {"a value in the reserved range", "20828.90    -52.97  47043.12  90000.50", 0b0111},
        {"just below it", "88887.99    -52.97  47043.12  51965.71", 0b1111},
    };
    for (const Case& c : cases) {
        TInputDecoder decoder = Iaga2002Decoder();
        TSample sample;
        ASSERT_EQ(decoder.Decode("2018-09-01 22:59:15.000 244     " + c.values, sample), TDecodedLine::Sample)
            << c.name;
        EXPECT_EQ(sample.Second, Seconds(2018, 9, 1, 22, 59, 15)) << c.name;
        EXPECT_EQ(sample.Present, c.present) << c.name;
        // FRecorded stays true when F is only missing: the column is F, and only this value is
        // absent.
        EXPECT_TRUE(sample.FRecorded) << c.name;
    }
    TInputDecoder decoder = Iaga2002Decoder();
    TSample sample;
    // F marked not recorded in this record: no F, not a missing one.
    ASSERT_EQ(decoder.Decode("2018-09-01 22:59:15.000 244     20828.90    -52.97  47043.12  88888.00", sample),
              TDecodedLine::Sample);
    // 88888.00 in F marks F as not recorded in this record alone. The next record with a real F
    // has FRecorded again, so the mark does not carry over.
    EXPECT_FALSE(sample.FRecorded);
    EXPECT_EQ(sample.Present, 0b0111);
    ASSERT_EQ(decoder.Decode(Record, sample), TDecodedLine::Sample);
    EXPECT_TRUE(sample.FRecorded);
    EXPECT_EQ(sample.Values, (std::array<double, 4>{20828.90, -52.97, 47043.12, 51965.71}));

    // A fourth element that is not F: no F, whatever the column holds.
    decoder.Decode("DATE       TIME         DOY     BOUH      BOUE      BOUZ      BOUG   |", sample);
    ASSERT_EQ(decoder.Decode(Record, sample), TDecodedLine::Sample);
    EXPECT_FALSE(sample.FRecorded);
    EXPECT_EQ(sample.Present, 0b0111);
    EXPECT_EQ(sample.Values[3], 0.0);
}

TEST(InputDecoder, TheLineFormatDecodesAsItAlwaysDid)
{
    // Holds lines that ParseLineSeconds takes and lines it refuses, among them IAGA-2002 records
    // after a first sample line.
    const std::vector<std::string> lines = {
        "2005 01 01 00 00 00 17300.12 -300.5 45000",
        "2005 1 1 23 59 59 1e3 -0.0 $10",
        " IAGA CODE              BOU                                          |",
        "DATE       TIME         DOY     BOUH      BOUE      BOUZ      BOUF   |",
        Record,
        "",
        "2005 01 01 10 00 00 1 2 3 whatever follows",
    };
    // Uses one decoder for all lines: the first line fixes the line format, so the later IAGA-2002
    // records are judged as sample lines, not as a header.
    TInputDecoder decoder;
    for (const std::string& line : lines) {
        TSample sample;
        std::int64_t second = 0;
        std::array<double, 3> values{};
        const bool decodes = ParseLineSeconds(line, second, values);
        // A line gives a sample exactly when ParseLineSeconds takes it. Its three values become X,
        // Y and Z, with F 0, bits 0 to 2 present and FRecorded false.
        EXPECT_EQ(decoder.Decode(line, sample), decodes ? TDecodedLine::Sample : TDecodedLine::Undecodable) << line;
        if (decodes) {
            EXPECT_EQ(sample.Second, second) << line;
            EXPECT_EQ(sample.Values, (std::array<double, 4>{values[0], values[1], values[2], 0.0})) << line;
            EXPECT_EQ(sample.Present, 0b0111) << line;
            EXPECT_FALSE(sample.FRecorded) << line;
        }
    }
    EXPECT_EQ(decoder.Format(), TInputFormat::Lines);
    // The length limit holds in the line format too: a sample followed by MaxLineLength spaces is
    // refused.
    TSample sample;
    EXPECT_EQ(decoder.Decode("2005 01 01 00 00 00 1 2 3" + std::string(TInputDecoder::MaxLineLength, ' '), sample),
              TDecodedLine::Undecodable)
        << "a line longer than any sample line can be";
}

TEST(Iaga2002InputHeader, TheElementsFromTheColumnsOrFromReported)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string code;
        std::string elements;
        bool measuredF;
    };
    // Column headers give the elements when present and win over Reported, as in the last-but-one
    // case. Reported is read in any letter case and in groups, so svhsvesvzssf gives HEZF.
    // MeasuredF holds only with four elements whose fourth is F, and a header that names none
    // gives empty elements.
    const Case cases[] = {
        {"the BOU file",
         {" IAGA CODE              BOU                                          |",
          " Reported               SVHSVESVZSSF                                 |",
          "DATE       TIME         DOY     BOUSVH    BOUSVE    BOUSVZ    BOUSSF |"},
         "BOU", "HEZF", true},
        {"Reported alone", {" IAGA Code   TST  |", " Reported    XYZF |"}, "TST", "XYZF", true},
        {"Reported in groups", {" Reported    svhsvesvzssf"}, "", "HEZF", true},
        {"G", {" Reported    HDZG |"}, "", "HDZG", false},
        {"three elements", {" Reported    XYZ |"}, "", "XYZ", false},
        {"the column header over Reported",
         {" Reported    XYZF |", "DATE       TIME         DOY     TSTH      TSTD      TSTZ      TSTG   |"}, "",
         "HDZG", false},
        {"nothing said", {" Station Name   Somewhere |"}, "", "", false},
    };
    for (const Case& c : cases) {
        // Each case is wrapped as a file: the Format record first, then its header lines, then a
        // data record.
        std::vector<std::string> lines = {FormatRecord};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        lines.push_back(Record);
        // The reader stops at the first data record, so this later IAGA CODE must not change the
        // code.
        lines.push_back(" IAGA CODE   XXX |"); // after the data begin: not part of this header
        std::size_t next = 0;
        // The callback fills line and returns true while lines remain, and false at the end.
        const std::optional<TIaga2002InputHeader> header = ReadIaga2002InputHeader([&](std::string_view& line) {
            if (next == lines.size())
                return false;
            line = lines[next++];
            return true;
        });
        ASSERT_TRUE(header) << c.name;
        EXPECT_EQ(header->IagaCode, c.code) << c.name;
        EXPECT_EQ(header->Elements(), c.elements) << c.name;
        EXPECT_EQ(header->MeasuredF(), c.measuredF) << c.name;
    }
    // A first line that is a sample means no header. The callback offers that line once, since
    // std::exchange sets given to true after the first call.
    std::string_view first = "2005 01 01 00 00 00 1 2 3";
    bool given = false;
    EXPECT_FALSE(ReadIaga2002InputHeader([&](std::string_view& line) {
        line = first;
        return !std::exchange(given, true);
    })) << "a file in the line format has no IAGA-2002 header";
}

TEST(Iaga2002InputHeader, TheStationMustBeTheSettingsObservatory)
{
    TIaga2002InputHeader header;
    header.IagaCode = "BOU";
    header.Reported = "HEZF";
    // StationMismatch returns an empty text when the header's code matches the settings' code in
    // any letter case, and otherwise a refusal naming both codes.
    EXPECT_EQ(StationMismatch(header, "BOU", "in.sec"), "");
    EXPECT_EQ(StationMismatch(header, "bou", "in.sec"), "") << "the code in any case";
    EXPECT_EQ(StationMismatch(header, "TST", "in.sec"),
              "in.sec holds IAGA-2002 data of station BOU, not of the observatory of the settings, TST (IDC): "
              "refused, so that no station's data goes out under another's code");
    // ReportedMismatch also compares the elements in any letter case. On a mismatch its text says
    // the values keep the file's order under the settings' components.
    EXPECT_EQ(ReportedMismatch(header, "HEZF", "in.sec"), "");
    EXPECT_EQ(ReportedMismatch(header, "hezf", "in.sec"), "");
    EXPECT_EQ(ReportedMismatch(header, "XYZF", "in.sec"),
              "in.sec reports the elements HEZF, the settings' components (COMP) are XYZF: the values are written "
              "in the file's order under XYZF");
    // A header without an IAGA code never mismatches.
    header.IagaCode.clear();
    EXPECT_EQ(StationMismatch(header, "TST", "in.sec"), "") << "a file that names no station";
}
