// SPDX-License-Identifier: BSD-3-Clause
#include "engine/inputdecoder.h"

#include "datafiles/iaga2002datafile.h"
#include "engine/miniseedtext.h"
#include "engine/parseline.h"
#include "util/asciitext.h"

// Puts every field back as a new decoder has it, except FHeaderGeneration. That is bumped instead,
// so a reader that compares HeaderGeneration() sees that the header, now empty, belongs to another
// file.
void TInputDecoder::Restart()
{
    FFirstLine = true;
    FFormatKnown = false;
    FLinesBeforeTheFormat = 0;
    FFormat = TInputFormat::Lines;
    FHeader = {};
    FMeasuredF = false;
    ++FHeaderGeneration;
}

TDecodedLine TInputDecoder::Decode(std::string_view line, TSample& sample)
{
    // Taken before it is cleared because TellFormat needs it: a miniSEED text header tells the
    // format only as the input's first line. The byte-order mark is dropped from that line alone.
    const bool first = FFirstLine;
    if (FFirstLine) {
        FFirstLine = false;
        line = WithoutByteOrderMark(line);
    }
    if (line.size() > MaxLineLength)
        return TDecodedLine::Undecodable;
    // While the format is unknown, a line that does not tell it is undecodable. The line that
    // tells it is decoded below in that format, so an IAGA-2002 header line that told the format
    // is also read into FHeader.
    if (!FFormatKnown && !TellFormat(line, first))
        return TDecodedLine::Undecodable;
    if (FFormat == TInputFormat::Iaga2002)
        return DecodeIaga2002(line, sample);
    if (FFormat == TInputFormat::MiniSeedText)
        return DecodeMiniSeedText(line, sample);

    // Line format: three components and no F, so Present sets bits 0 to 2 only.
    std::array<double, 3> values;
    if (!ParseLineSeconds(line, sample.Second, values))
        return TDecodedLine::Undecodable;
    sample.Values = {values[0], values[1], values[2], 0.0};
    sample.Present = 0b0111;
    sample.FRecorded = false;
    return TDecodedLine::Sample;
}

bool TInputDecoder::TellFormat(std::string_view line, bool first)
{
    std::int64_t second = 0;
    std::array<double, 3> values{};
    // The text records of a miniSEED input are written with their header line first.
    if (first && IsMiniSeedTextHeader(line))
        FFormat = TInputFormat::MiniSeedText;
    else if (IsIaga2002HeaderLine(line))
        FFormat = TInputFormat::Iaga2002;
    else if (ParseLineSeconds(line, second, values) || ++FLinesBeforeTheFormat == MaxLinesBeforeTheFormat)
        FFormat = TInputFormat::Lines;
    else
        return false; // a line before the one that tells: it cannot be decoded
    FFormatKnown = true;
    return true;
}

TDecodedLine TInputDecoder::DecodeIaga2002(std::string_view line, TSample& sample)
{
    switch (ClassifyIaga2002Line(line)) {
    case TIaga2002Line::Data:
        switch (DecodeIaga2002Record(line, FMeasuredF, sample)) {
        case TIaga2002Record::Sample:
            return TDecodedLine::Sample;
        case TIaga2002Record::FractionOfSecond:
            return TDecodedLine::FractionOfSecond;
        case TIaga2002Record::Undecodable:
            break;
        }
        return TDecodedLine::Undecodable;
    case TIaga2002Line::HeaderRecord:
    case TIaga2002Line::ColumnHeader:
        ReadIaga2002HeaderLine(line, FHeader);
        // Recomputed after each header line, because a later Reported or column header can change
        // what the fourth column is; the data records that follow decode with it.
        FMeasuredF = FHeader.MeasuredF();
        ++FHeaderGeneration;
        return TDecodedLine::Record;
    case TIaga2002Line::Comment:
        return TDecodedLine::Record;
    case TIaga2002Line::Other:
        break;
    }
    return TDecodedLine::Undecodable;
}

// Only IAGA-2002 records have a fixed length to check against.
bool TInputDecoder::IsWholeLine(std::string_view line) const
{
    return FFormat != TInputFormat::Iaga2002 || line.size() == Iaga2002RecordLength;
}

TDecodedLine TInputDecoder::DecodeMiniSeedText(std::string_view line, TSample& sample)
{
    switch (DecodeMiniSeedTextLine(line, sample)) {
    case TMiniSeedTextLine::Sample:
        return TDecodedLine::Sample;
    case TMiniSeedTextLine::Repeat:
        return TDecodedLine::Repeat;
    case TMiniSeedTextLine::Fault:
        return TDecodedLine::Fault;
    case TMiniSeedTextLine::Comment:
        return TDecodedLine::Record;
    case TMiniSeedTextLine::Undecodable:
        break;
    }
    return TDecodedLine::Undecodable;
}
