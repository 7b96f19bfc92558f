// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// IAGA-2002 files as input: what the header says about the station and the
// columns, the data records as one-second samples, and the checks of a file's
// station against the settings before a run.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "datafiles/gridvalue.h"

// What an input file's header records say, as far as a run needs it.
struct TIaga2002InputHeader {
    std::string IagaCode; // "IAGA Code", trimmed; empty when the file gives none
    std::string Reported; // "Reported" as written, trimmed
    std::string Columns;  // the element letter of each data column, from the column-header record

    // The element letters of the four columns, upper case: the column header's,
    // else Reported's (four letters, or groups of equal length such as SVHSVESVZSSF).
    std::string Elements() const;
    // The fourth element is F, the total field as measured.
    bool MeasuredF() const;
};

// A header record that names the format: " Format   IAGA-2002  |", any case.
bool IsIaga2002FormatRecord(std::string_view line);
// A line that only an IAGA-2002 file holds before its data: a header record of
// one of the format's labels (any case), a comment record (" # ...") or the
// column-header record ("DATE       TIME         DOY ..."). An input with one
// before its first sample is an IAGA-2002 file.
bool IsIaga2002HeaderLine(std::string_view line);
// The format of an input is told from its first lines: at most these many
// before a line that tells it (a header line, or a sample of the line format);
// then it is the line format.
constexpr int MaxLinesBeforeTheFormat = 1000;

enum class TIaga2002Line {
    Data,         // a data record
    HeaderRecord, // a header record (it begins with a space)
    Comment,      // a comment record (" # ...")
    ColumnHeader, // "DATE       TIME         DOY   ..."
    Other,        // none of these: an empty line, or text that fits no record
};
TIaga2002Line ClassifyIaga2002Line(std::string_view line);

// Takes what a header or column-header record says into header.
void ReadIaga2002HeaderLine(std::string_view line, TIaga2002InputHeader& header);

// How a data record decodes.
enum class TIaga2002Record {
    Sample,           // a one-second sample
    FractionOfSecond, // its time is not on a whole second
    Undecodable,
};

// Decodes a data record "DATE TIME DOY" and four values into sample: the
// values in the order of the columns; 99999.00 (and any value from 88888 on,
// which the format reserves for missing and not recorded) leaves its component
// without a value; the fourth is F, recorded, when measuredF, and dropped
// otherwise or where the record marks it not recorded (88888.00).
// The day of the year must agree with the date. Never throws.
TIaga2002Record DecodeIaga2002Record(std::string_view line, bool measuredF, TSample& sample) noexcept;

// The header of an input read from its first lines (nextLine gives them, false
// at the end), told as the run tells it (a byte-order mark, any header record
// first), and read whole, whatever its length: nothing for an input in the line format.
std::optional<TIaga2002InputHeader> ReadIaga2002InputHeader(const std::function<bool(std::string_view&)>& nextLine);

// The refusal of an input whose station is not the settings' observatory:
// a message naming the input, both codes, or empty when they agree (any
// case) or the file names no station.
std::string StationMismatch(const TIaga2002InputHeader& header, const std::string& idc, const std::string& inputName);
// A warning when the columns' elements differ from the settings' components
// (COMP, any case), or empty.
std::string ReportedMismatch(const TIaga2002InputHeader& header, const std::string& comp,
                             const std::string& inputName);
