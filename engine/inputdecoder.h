// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Decoding the input, whichever its format: the line format of nine fields a
// line, an IAGA-2002 file (header, comment and column-header records, then
// a record a second), or the text records of a miniSEED input (miniseedtext.h).
// The format is told by the content, past a UTF-8 byte-order mark: an input
// whose first line is the header of miniSEED text records is such; one with an
// IAGA-2002 header, comment or column-header record before its first sample is
// an IAGA-2002 file; any other is in the line format. The run, the window's
// plot and the checks before a run decode alike.
#include <cstddef>
#include <string_view>

#include "datafiles/gridvalue.h"
#include "engine/iaga2002input.h"

enum class TInputFormat { Lines, Iaga2002, MiniSeedText };

enum class TDecodedLine {
    Sample,           // a one-second sample
    Record,           // a header, comment or column-header record: read, no sample
    Undecodable,      // a line that cannot be decoded (also one longer than any input line can be)
    FractionOfSecond, // a record whose time is not on a whole second
    Repeat,           // a sample whose time the input gave before (miniSEED records that overlap)
    Fault,            // a miniSEED record that was not read: the line names the file, the byte and why
};

class TInputDecoder {
public:
    // Lines longer than this are refused without being decoded.
    static constexpr std::size_t MaxLineLength = 4096;

    // An input file begins: its first line tells its format.
    void Restart();
    // The next line of the input, in order.
    TDecodedLine Decode(std::string_view line, TSample& sample);

    TInputFormat Format() const { return FFormat; }
    // Whether a line decoded as a sample holds every column of a whole line: an
    // IAGA-2002 record has fixed columns (a cut one may still decode); the line
    // format has none, so any sample is whole.
    bool IsWholeLine(std::string_view line) const;
    // What the header records of an IAGA-2002 input have said so far.
    const TIaga2002InputHeader& Header() const { return FHeader; }
    // Bumped by every header or column-header record read.
    unsigned HeaderGeneration() const { return FHeaderGeneration; }

private:
    TDecodedLine DecodeIaga2002(std::string_view line, TSample& sample);
    TDecodedLine DecodeMiniSeedText(std::string_view line, TSample& sample);

    // Tells the format from a line (first: the input's first) while it is not known; true once it is.
    bool TellFormat(std::string_view line, bool first);

    bool FFirstLine = true;
    bool FFormatKnown = false;
    int FLinesBeforeTheFormat = 0;
    TInputFormat FFormat = TInputFormat::Lines;
    TIaga2002InputHeader FHeader;
    bool FMeasuredF = false;
    unsigned FHeaderGeneration = 0;
};
