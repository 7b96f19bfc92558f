// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "cli/inputfile.h"
#include "cli/inputfiles.h"
#include "testhelpers.h"

namespace {

// Reads one file through NextLine until it reports false, copying each view into an owned string
// so the returned lines do not depend on storage the reader may reuse for the next line.
std::vector<std::string> AllLines(TInputFile& input)
{
    std::vector<std::string> lines;
    for (std::string_view line; input.NextLine(line);)
        lines.emplace_back(line);
    return lines;
}

// Asks the series for indices 0, 1, 2 and so on until TryReadInputLine fails, so it collects every
// line of every file in order. When called after the end, it starts again from index 0.
std::vector<std::string> AllLines(TInputFiles& input)
{
    std::vector<std::string> lines;
    std::string_view line;
    for (int i = 0; input.TryReadInputLine(i, line); ++i)
        lines.emplace_back(line);
    return lines;
}

} // namespace

TEST(InputFile, LinesEndAtLineFeedsWithoutTheirCarriageReturn)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // The cases trace the line rule. A final LF opens no new line, so "a\nb\n" gives two lines
    // while "a\n\n" adds an empty one. One CR is dropped, and only when it stands directly before
    // an LF or at the end of the file, so "a\r\r\n" keeps one CR and "a\rb" keeps its inner CR.
    const Case cases[] = {
        {"empty file", "", {}},
        {"final line break adds no line", "a\nb\n", {"a", "b"}},
        {"no final line break", "a\nb", {"a", "b"}},
        {"two final line breaks: an empty last line", "a\n\n", {"a", ""}},
        {"a lone line break", "\n", {""}},
        {"CR LF", "a b\r\nc\r\n", {"a b", "c"}},
        {"a CR inside a line stays; one that ends the file ends the last line", "a\rb\nc\r", {"a\rb", "c"}},
        {"a lone CR ending the file as CR LF would", "2005 1 1 0 0 0 1 2 3\r", {"2005 1 1 0 0 0 1 2 3"}},
        {"CR CR ending the file loses one CR", "a\r\r", {"a\r"}},
        {"a lone CR", "\r", {""}},
        {"CR CR LF loses one CR", "a\r\r\n", {"a\r"}},
        {"tabs and spaces kept", " \ta \n", {" \ta "}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFileBytes(dir.Path() / "in.txt", c.bytes);
        TInputFile input((dir.Path() / "in.txt").string());
        EXPECT_EQ(AllLines(input), c.lines) << c.name;
        // After the last line every byte has been counted as taken, final line breaks and dropped
        // CRs included.
        EXPECT_EQ(input.BytesDone(), c.bytes.size()) << c.name;
        std::string_view line;
        EXPECT_FALSE(input.NextLine(line)) << c.name << ": the end stays the end";
    }
}

TEST(InputFile, EachLineTellsWhetherItsLineEndWasWritten)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<bool> ended;
    };
    // The last two cases show that a line longer than MaxKeptLine still reports whether its break
    // was written, although only its head is kept.
    const Case cases[] = {
        {"every line ended", "a\nb\r\n", {true, true}},
        {"a last line without its end", "a\nb", {true, false}},
        {"a lone CR ends the file as CR LF would", "a\nb\r", {true, true}},
        {"a line longer than any kept, ended", std::string(TInputFile::MaxKeptLine + 5, 'x') + "\nb\n", {true, true}},
        {"a line longer than any kept, cut", "a\n" + std::string(TInputFile::MaxKeptLine + 5, 'x'), {true, false}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFileBytes(dir.Path() / "in.txt", c.bytes);
        // LineEnded is asked by index in the series, so the file is read through TInputFiles
        // rather than TInputFile.
        TInputFiles input({(dir.Path() / "in.txt").string()});
        std::vector<bool> ended;
        std::string_view line;
        for (int i = 0; input.TryReadInputLine(i, line); ++i)
            ended.push_back(input.LineEnded(i));
        EXPECT_EQ(ended, c.ended) << c.name;
    }
}

TEST(InputFile, LongLinesAcrossTheBufferAndRereading)
{
    TempDir dir;
    std::string bytes;
    std::vector<std::string> lines;
    // Lengths run from 1 to 997 bytes, and LF and CR LF alternate, so line ends fall at many
    // offsets relative to the buffer.
    for (int i = 0; i < 3000; ++i) { // lines that straddle the 1 MiB buffer in many places
        lines.push_back(std::string(static_cast<std::size_t>(i % 997 + 1), static_cast<char>('a' + i % 26)));
        bytes += lines.back() + (i % 2 ? "\r\n" : "\n");
    }
    // Longer than the buffer, last, without a break: only its head is given (and held).
    bytes += std::string(3u << 20, 'z');
    // The 3 MiB tail of 'z' with no break comes back as its first MaxKeptLine bytes only.
    lines.push_back(std::string(TInputFile::MaxKeptLine, 'z'));
    WriteFileBytes(dir.Path() / "in.txt", bytes);
    TInputFiles input({(dir.Path() / "in.txt").string()});
    EXPECT_EQ(AllLines(input), lines);
    EXPECT_EQ(input.ProgressPercent(), 100);
    // Going back to an index already passed must give the same text, so earlier lines stay
    // reachable after the end has been read.
    EXPECT_EQ(input.ReadInputLine(7), lines[7]); // back to an earlier line
    EXPECT_EQ(input.ReadInputLine(2999), lines[2999]);
    EXPECT_EQ(input.ReadInputLine(3000), lines[3000]);
    // Index 3000 is the cut last line, so one past it throws and names the index asked for.
    EXPECT_THROW_MESSAGE(input.ReadInputLine(3001), std::runtime_error, "Line 3001 is beyond the end of the input");
}

TEST(InputFile, ALineLongerThanAnyInputLineGivesItsHeadAndTheNextLineFollows)
{
    const std::size_t keep = TInputFile::MaxKeptLine;
    struct Case {
        const char* name;
        std::size_t length; // of the long line
        std::string end;    // its line break
    };
    // The cases trace the cut: exactly MaxKeptLine bytes come back whole, one byte more is cut to
    // MaxKeptLine, a CR LF after the cut is still consumed, and without a break no "after" line is
    // written.
    const Case cases[] = {
        {"as long as is kept: whole", keep, "\n"},
        {"one more: cut", keep + 1, "\n"},
        {"cut before its CR LF", keep + 1, "\r\n"},
        {"five buffers long", 5u << 20, "\r\n"},
        {"the last line, without a break", 3u << 20, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string longLine(c.length, 'x');
        longLine[0] = '2'; // a head that a reader could take for a line of its own
        std::string bytes = "first\n" + longLine + c.end;
        // The rest of the long line is all 'x', so any leftover tail that came out as a line of
        // its own would break this expected list.
        std::vector<std::string> expected = {"first", longLine.substr(0, keep)};
        if (!c.end.empty()) {
            bytes += "after\n";
            expected.push_back("after");
        }
        WriteFileBytes(dir.Path() / "in.txt", bytes);
        TInputFile input((dir.Path() / "in.txt").string());
        EXPECT_EQ(AllLines(input), expected) << c.name;
        // The skipped tail is counted in BytesDone, and after Rewind the same lines come back from
        // the start.
        EXPECT_EQ(input.BytesDone(), bytes.size()) << c.name;
        input.Rewind();
        EXPECT_EQ(AllLines(input), expected) << c.name << ", read again";
    }
}

TEST(InputFile, FailuresNameTheFileAndTheReason)
{
    TempDir dir;
    const std::string missing = (dir.Path() / "missing.txt").string();
    EXPECT_THROW_MESSAGE(TInputFile{missing}, std::runtime_error,
                         "Cannot open " + missing + ": No such file or directory");
    EXPECT_THROW_MESSAGE(TInputFile{dir.Path().string()}, std::runtime_error,
                         "Cannot open " + dir.Path().string() + ": Is a directory");

    const std::string good = (dir.Path() / "good.txt").string();
    const std::string empty = (dir.Path() / "empty.txt").string();
    WriteFileBytes(good, "a\n");
    WriteFileBytes(empty, "");
    EXPECT_THROW_MESSAGE((TInputFiles{{good, missing}}), std::runtime_error,
                         "Cannot open " + missing + ": No such file or directory");
    // One empty file gives the singular message. Two give "files first ... last", here the same
    // path twice.
    EXPECT_THROW_MESSAGE((TInputFiles{{empty}}), std::runtime_error, "the input file " + empty + " holds no lines");
    EXPECT_THROW_MESSAGE((TInputFiles{{empty, empty}}), std::runtime_error,
                         "the input files " + empty + " ... " + empty + " hold no lines");
    // Among others an empty file is passed over, and named.
    TInputFiles some({empty, good, empty});
    EXPECT_EQ(some.EmptyFiles(), (std::vector<std::string>{empty, empty}));
    EXPECT_EQ(AllLines(some), std::vector<std::string>{"a"});
}

TEST(InputFiles, SeveralFilesAreOneSeriesNumberedWithinEachFile)
{
    TempDir dir;
    struct File {
        const char* name;
        std::string bytes;
    };
    // The second file ends without a line break: the file's end still ends its line.
    const File files[] = {{"a.txt", "a0\na1\na2\n"}, {"b.txt", "b0\r\nb1"}, {"c.txt", "\n"}, {"d.txt", "d0\n"}};
    std::vector<std::string> names;
    std::uint64_t total = 0;
    for (const File& f : files) {
        names.push_back((dir.Path() / f.name).string());
        WriteFileBytes(names.back(), f.bytes);
        // The files are 9, 6, 1 and 3 bytes long, so the total is 19.
        total += f.bytes.size();
    }
    TInputFiles input(names);
    EXPECT_EQ(input.FileCount(), 4u);
    // Before any line is read, no bytes are taken.
    EXPECT_EQ(input.ProgressPercent(), 0);
    struct Line {
        const char* text;
        int numberInFile;
        int file;
        int percent; // bytes taken so far
    };
    // Each percent is the integer quotient of the bytes taken so far times 100 over 19. After b0
    // that is 9 + 4 = 13, so 1300 / 19 = 68. The lone "\n" of c.txt gives an empty line at 16
    // bytes, 84.
    const Line expected[] = {{"a0", 0, 0, 3 * 100 / 19},  {"a1", 1, 0, 6 * 100 / 19}, {"a2", 2, 0, 9 * 100 / 19},
                             {"b0", 0, 1, 13 * 100 / 19}, {"b1", 1, 1, 15 * 100 / 19}, {"", 0, 2, 16 * 100 / 19},
                             {"d0", 0, 3, 100}};
    ASSERT_EQ(total, 19u);
    std::string_view line;
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(input.TryReadInputLine(i, line)) << i;
        EXPECT_EQ(line, expected[i].text) << i;
        // Numbers count from 0 within each file and restart with the next file.
        EXPECT_EQ(input.LineNumberInFile(i), expected[i].numberInFile) << i;
        EXPECT_EQ(input.FileNameOfLine(i), names[static_cast<std::size_t>(expected[i].file)]) << i;
        EXPECT_EQ(input.ProgressPercent(), expected[i].percent) << i;
    }
    EXPECT_FALSE(input.TryReadInputLine(7, line));
    EXPECT_EQ(input.LineNumberInFile(4), 1) << "earlier lines keep their numbers";
    // The series length stays unknown even after the end has been met.
    EXPECT_EQ(input.InputLineCount(), ILineSource::UnknownCount) << "no counting pass";
    // Reading again from index 0 gives the whole series, c.txt's lone break included as an empty
    // line.
    EXPECT_EQ(AllLines(input), (std::vector<std::string>{"a0", "a1", "a2", "b0", "b1", "", "d0"}));
}
