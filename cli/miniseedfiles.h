// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// imfconvert's miniSEED inputs: every file read whole first, since records
// come in any order and several files may share a stretch, then given to the
// run as the lines of one input (miniseedinput.h), each sample already decoded.
// The records' samples are read again from the files as the run reaches them,
// so memory holds where each record lies, not its samples.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/miniseedinput.h"
#include "engine/runpanes.h"
#include "settings/miniseedsettings.h"

// The file begins with a miniSEED record, as libmseed detects one; false for a
// file that cannot be read (the reader that opens it says why).
bool IsMiniSeedFile(const std::string& fileName);

class TMiniSeedFiles final : public ILineSource {
public:
    // Reads every file through: std::runtime_error naming the file and the reason when one
    // cannot be read; EMiniSeedSettingsError when the settings cannot map the channels.
    // comp: the settings' components, which the header line names the columns by.
    TMiniSeedFiles(const std::vector<std::string>& fileNames, const TMiniSeedSettings& settings,
                   const std::string& comp);

    int InputLineCount() override { return UnknownCount; }
    std::string_view ReadInputLine(int index) override;
    // The lines in order, each once; the last one read may be asked again.
    bool TryReadInputLine(int index, std::string_view& line) override;
    // A sample's line is read empty: it goes to the run decoded, and its text is made only for a prompt.
    bool DecodedSample(int index, TSample& sample, bool& repeat) override;
    std::string PromptLine(int index, std::string_view line) override;
    // One input: the header line is line 0, the faults and samples follow.
    int LineNumberInFile(int index) override { return index; }
    int InputFileOfLine(int) override { return 0; }
    int InputFileCount() override { return 1; }
    int ProgressPercent() override { return FInput.ProgressPercent(); }

    // The file that line index (a line already read) comes from: a fault's, or a sample's record's.
    const std::string& FileNameOfLine(int index) const;
    std::size_t FileCount() const { return FStreams.size(); }

private:
    std::string Fetch(int file, std::uint64_t offset, std::uint32_t length);

    std::vector<std::unique_ptr<std::ifstream>> FStreams;
    // Pieces of the files read last: records placed in time order lie one after another
    // within a channel's run of records, and a file may hold its channels one after another.
    struct TPiece {
        int File = -1;
        std::uint64_t Offset = 0;
        std::string Bytes;
        std::uint64_t LastUse = 0;
    };
    std::vector<TPiece> FPieces;
    std::uint64_t FUses = 0;
    TMiniSeedInput FInput;
    TMiniSeedLine FLine;
    std::string FText; // the last line's
    int FNextIndex = 0;
    // Where the lines change from one file to another: the first line index and the file.
    std::vector<std::pair<int, int>> FFileRuns;
};
