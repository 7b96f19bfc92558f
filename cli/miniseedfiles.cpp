// SPDX-License-Identifier: BSD-3-Clause
#include "cli/miniseedfiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace {

// Bytes handed to the input per read while the constructor reads each file through: 1 MiB, so a
// 2.5 MiB file goes in three reads, the last one short and fed as the end.
constexpr std::size_t ChunkSize = std::size_t(1) << 20;
// Enough of a file to find its first record's length (the next header, without a Blockette 1000).
constexpr std::size_t DetectBytes = std::size_t(1) << 16;
// Bytes read at once when a record's samples are read again, and how many such pieces are kept.
constexpr std::size_t FetchBytes = std::size_t(1) << 16;
// With FetchBytes, the cache holds at most eight pieces of about 64 KiB each, unless a longer
// record made its piece longer.
constexpr std::size_t FetchPieces = 8;

// Throws std::runtime_error with the file name and strerror(errno) when the stream cannot be
// opened.
std::unique_ptr<std::ifstream> Open(const std::string& fileName)
{
    auto stream = std::make_unique<std::ifstream>(fileName, std::ios::binary);
    if (!*stream)
        throw std::runtime_error("Cannot open " + fileName + ": " + std::strerror(errno));
    return stream;
}

} // namespace

// The head is cut to what was actually read: a short file gives a short head, and one that cannot
// be opened gives an empty one.
bool IsMiniSeedFile(const std::string& fileName)
{
    std::ifstream stream(fileName, std::ios::binary);
    std::string head(DetectBytes, '\0');
    stream.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(stream.gcount()));
    return IsMiniSeed(head);
}

// FInput is declared after FStreams, FPieces and FUses, so those already exist when FInput is
// given the lambda that calls Fetch.
TMiniSeedFiles::TMiniSeedFiles(const std::vector<std::string>& fileNames, const TMiniSeedSettings& settings,
                               const std::string& comp)
    : FInput(MiniSeedMappingOf(settings), comp,
             [this](int file, std::uint64_t offset, std::uint32_t length) { return Fetch(file, offset, length); })
{
    // Every file is opened before any is fed. A Fetch made while feeding then finds every file's
    // stream, and a file that cannot be opened stops the constructor before any reading.
    for (const std::string& name : fileNames)
        FStreams.push_back(Open(name));
    std::string chunk(ChunkSize, '\0');
    for (std::size_t i = 0; i < fileNames.size(); ++i) {
        std::ifstream& stream = *FStreams[i];
        FInput.BeginFile(fileNames[i]);
        bool any = false;
        for (;;) {
            stream.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            const auto got = static_cast<std::size_t>(stream.gcount());
            if (stream.bad())
                throw std::runtime_error("Cannot read " + fileNames[i] + ": " + std::strerror(errno));
            any = any || got > 0;
            // A read that fills less than the chunk marks the end. A file of exactly 2 MiB reads
            // two full chunks and then 0 bytes, which is fed empty with atEnd true.
            const bool atEnd = got < chunk.size();
            FInput.Feed(std::string_view(chunk.data(), got), atEnd);
            if (atEnd)
                break;
        }
        // Only a file of zero bytes leaves any false.
        if (!any)
            throw std::runtime_error("the input file " + fileNames[i] + " holds no lines");
        // The short last read set eof and fail. Clearing them lets Fetch seek and read this stream
        // again.
        stream.clear(); // read again at the records' offsets
    }
    FInput.ReleaseAll();
}

// A small least-recently-used cache. There is a hit when the whole range lies inside a piece of
// the same file: for a piece at 4096 holding 65536 bytes, a request at 8192 for 512 bytes ends at
// 8704, which is within 69632, so its bytes start 4096 into the piece.
std::string TMiniSeedFiles::Fetch(int file, std::uint64_t offset, std::uint32_t length)
{
    ++FUses;
    for (TPiece& piece : FPieces)
        if (piece.File == file && offset >= piece.Offset && offset + length <= piece.Offset + piece.Bytes.size()) {
            piece.LastUse = FUses;
            return piece.Bytes.substr(static_cast<std::size_t>(offset - piece.Offset), length);
        }
    // A new piece has LastUse 0, so min_element picks it. Once there are eight pieces, the one
    // used longest ago is read over.
    if (FPieces.size() < FetchPieces)
        FPieces.emplace_back();
    TPiece& piece = *std::min_element(FPieces.begin(), FPieces.end(),
                                      [](const TPiece& a, const TPiece& b) { return a.LastUse < b.LastUse; });
    std::ifstream& stream = *FStreams.at(static_cast<std::size_t>(file));
    // At least FetchBytes are read, or the whole record when it is longer. Near the file's end
    // gcount gives fewer.
    piece.Bytes.resize(std::max<std::size_t>(length, FetchBytes));
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(offset));
    stream.read(piece.Bytes.data(), static_cast<std::streamsize>(piece.Bytes.size()));
    piece.Bytes.resize(static_cast<std::size_t>(stream.gcount()));
    piece.File = file;
    piece.Offset = offset;
    piece.LastUse = FUses;
    // Fewer bytes than the record means the file shrank. File -1 keeps these bytes from ever
    // matching a later request.
    if (piece.Bytes.size() < length) {
        piece.File = -1;
        throw std::runtime_error(FInput.FileName(file) + " changed while it was read: it no longer holds the record at byte " +
                                 std::to_string(offset));
    }
    return piece.Bytes.substr(0, length);
}

bool TMiniSeedFiles::TryReadInputLine(int index, std::string_view& line)
{
    // The line last read is given again from FText without advancing.
    if (index == FNextIndex - 1) {
        line = FText;
        return true;
    }
    if (index != FNextIndex)
        throw std::out_of_range("Line " + std::to_string(index) + " of the miniSEED input is read out of order");
    if (!FInput.NextLine(FLine))
        return false;
    // Checked before the increment, so FNextIndex never passes the largest int.
    if (FNextIndex == std::numeric_limits<int>::max())
        throw std::runtime_error("Too many lines in the input: more than 2147483647");
    // A run is added only when the file changes, so consecutive lines from one file share one
    // entry.
    if (FFileRuns.empty() || FFileRuns.back().second != FLine.File)
        FFileRuns.emplace_back(FNextIndex, FLine.File);
    ++FNextIndex;
    // Sample lines give empty text; DecodedSample hands over their value.
    if (FLine.Kind == TMiniSeedLine::TKind::Sample)
        FText.clear();
    else
        FText = FLine.Text;
    line = FText;
    return true;
}

std::string_view TMiniSeedFiles::ReadInputLine(int index)
{
    std::string_view line;
    if (!TryReadInputLine(index, line))
        throw std::runtime_error("Line " + std::to_string(index) + " is beyond the end of the input");
    return line;
}

bool TMiniSeedFiles::DecodedSample(int index, TSample& sample, bool& repeat)
{
    // Only the line last read still has its decoded sample in FLine.
    if (index != FNextIndex - 1 || FLine.Kind != TMiniSeedLine::TKind::Sample)
        return false;
    sample = FLine.Sample.Sample;
    repeat = FLine.Sample.Repeat;
    return true;
}

std::string TMiniSeedFiles::PromptLine(int index, std::string_view line)
{
    // The full text is built only for the line still held in FLine; any other line is copied as
    // given.
    return index == FNextIndex - 1 ? FLine.FullText() : std::string(line);
}

const std::string& TMiniSeedFiles::FileNameOfLine(int index) const
{
    // For FFileRuns {(0,0),(120,1)}, index 50 makes after point at (120,1), so the run before it
    // gives file 0. Index 130 makes after the end, so file 1. An index before every run falls back
    // to file 0.
    const auto after = std::upper_bound(FFileRuns.begin(), FFileRuns.end(), index,
                                        [](int i, const std::pair<int, int>& run) { return i < run.first; });
    const int file = after == FFileRuns.begin() ? 0 : std::prev(after)->second;
    return FInput.FileName(file);
}
