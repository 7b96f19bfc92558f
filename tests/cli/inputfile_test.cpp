#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "cli/inputfile.h"
#include "testhelpers.h"

namespace {

std::vector<std::string> AllLines(TInputFile& input)
{
    std::vector<std::string> lines;
    const int count = input.InputLineCount();
    for (int i = 0; i < count; ++i)
        lines.emplace_back(input.ReadInputLine(i));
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
        EXPECT_EQ(input.InputLineCount(), static_cast<int>(c.lines.size())) << c.name;
        EXPECT_EQ(AllLines(input), c.lines) << c.name;
    }
}

TEST(InputFile, LongLinesAcrossTheBufferAndRereading)
{
    TempDir dir;
    std::string bytes;
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) { // lines that straddle the 1 MiB buffer in many places
        lines.push_back(std::string(static_cast<std::size_t>(i % 997 + 1), static_cast<char>('a' + i % 26)));
        bytes += lines.back() + (i % 2 ? "\r\n" : "\n");
    }
    lines.push_back(std::string(3u << 20, 'z')); // longer than the buffer, last, without a break
    bytes += lines.back();
    WriteFileBytes(dir.Path() / "in.txt", bytes);
    TInputFile input((dir.Path() / "in.txt").string());
    ASSERT_EQ(input.InputLineCount(), 3001);
    EXPECT_EQ(AllLines(input), lines);
    EXPECT_EQ(input.ReadInputLine(7), lines[7]); // back to an earlier line
    EXPECT_EQ(input.ReadInputLine(2999), lines[2999]);
    EXPECT_EQ(input.ReadInputLine(3000), lines[3000]);
}

TEST(InputFile, FailuresNameTheFileAndTheReason)
{
    TempDir dir;
    const std::string missing = (dir.Path() / "missing.txt").string();
    EXPECT_THROW_MESSAGE(TInputFile{missing}, std::runtime_error,
                         "Cannot open " + missing + ": No such file or directory");
    EXPECT_THROW_MESSAGE(TInputFile{dir.Path().string()}, std::runtime_error,
                         "Cannot open " + dir.Path().string() + ": Is a directory");

    const std::string name = (dir.Path() / "short.txt").string();
    WriteFileBytes(name, "a\nb\n");
    TInputFile input(name);
    ASSERT_EQ(input.InputLineCount(), 2);
    WriteFileBytes(name, "a\n"); // shortened after the count
    EXPECT_EQ(input.ReadInputLine(0), "a");
    EXPECT_THROW_MESSAGE(input.ReadInputLine(1), std::runtime_error, "Line 1 is beyond the end of " + name);
}
