// SPDX-License-Identifier: BSD-3-Clause
// The batch input reader: the bytes, cut into up to four files at each byte
// 0xFF, read as one series of lines. Each line is what the file holds between
// its line ends (LF, a CR before it dropped, a lone CR that ends the file
// dropped), cut to the longest line kept; only a last line without its end is
// said not to have ended; each line is numbered within its own file and found
// again when read once more; the progress never goes back and reaches 100;
// empty files are named, and only files that are all empty are refused.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/inputfiles.h"
#include "fuzzcheck.h"

namespace {

struct TExpectedLine {
    std::string Text;
    std::size_t File = 0;
    int NumberInFile = 0;
    bool Ended = true;
};

std::vector<TExpectedLine> LinesOf(const std::string& bytes, std::size_t file)
{
    std::vector<TExpectedLine> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        TExpectedLine line;
        line.File = file;
        line.NumberInFile = static_cast<int>(lines.size());
        line.Ended = end != std::string::npos;
        line.Text = bytes.substr(start, (line.Ended ? end : bytes.size()) - start);
        if (!line.Text.empty() && line.Text.back() == '\r') {
            line.Text.pop_back();
            line.Ended = true; // CR LF, or a lone CR that ends the file
        }
        if (line.Text.size() > TInputFile::MaxKeptLine)
            line.Text.resize(TInputFile::MaxKeptLine);
        lines.push_back(line);
        start = line.Ended && end != std::string::npos ? end + 1 : bytes.size();
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> names, contents;
    std::vector<TExpectedLine> expected;
    std::vector<std::string> empty;
    for (std::size_t start = 0; names.size() < 4;) {
        const std::size_t end = bytes.find('\xFF', start);
        contents.emplace_back(bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        names.push_back((ScratchDir() / ("input" + std::to_string(names.size()))).string());
        WriteScratchFile(names.back(), reinterpret_cast<const unsigned char*>(contents.back().data()),
                         contents.back().size());
        if (contents.back().empty())
            empty.push_back(names.back());
        for (const TExpectedLine& line : LinesOf(contents.back(), names.size() - 1))
            expected.push_back(line);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }

    if (empty.size() == names.size()) {
        bool refused = false;
        try {
            TInputFiles files(names);
        } catch (const std::runtime_error&) {
            refused = true;
        }
        FUZZ_CHECK(refused);
        return 0;
    }
    TInputFiles files(names);
    FUZZ_CHECK(files.EmptyFiles() == empty);
    FUZZ_CHECK(files.FileCount() == names.size());
    // Reading a header first leaves the files to be read from their start.
    for (std::size_t file = 0; file < names.size(); ++file)
        (void)files.Iaga2002HeaderOf(file);

    int lastPercent = 0;
    std::string_view line;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const int index = static_cast<int>(i);
        FUZZ_CHECK(files.TryReadInputLine(index, line));
        FUZZ_CHECK(line == expected[i].Text);
        FUZZ_CHECK(files.LineEnded(index) == expected[i].Ended);
        FUZZ_CHECK(files.InputFileOfLine(index) == static_cast<int>(expected[i].File));
        FUZZ_CHECK(files.LineNumberInFile(index) == expected[i].NumberInFile);
        FUZZ_CHECK(files.FileNameOfLine(index) == names[expected[i].File]);
        const int percent = files.ProgressPercent();
        FUZZ_CHECK(percent >= lastPercent && percent <= 100);
        lastPercent = percent;
    }
    FUZZ_CHECK(!files.TryReadInputLine(static_cast<int>(expected.size()), line));
    FUZZ_CHECK(files.ProgressPercent() == 100);
    // An earlier line is read again from the start, the same; so is each line after it.
    if (!expected.empty()) {
        const std::size_t again = size % expected.size();
        for (std::size_t i = again; i < expected.size() && i < again + 3; ++i) {
            FUZZ_CHECK(files.ReadInputLine(static_cast<int>(i)) == expected[i].Text);
            FUZZ_CHECK(files.LineNumberInFile(static_cast<int>(i)) == expected[i].NumberInFile);
        }
    }
    return 0;
}
