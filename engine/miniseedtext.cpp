// SPDX-License-Identifier: BSD-3-Clause
#include "engine/miniseedtext.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/parseline.h"
#include "util/datetime.h"

namespace {

// A field that is exactly "-" marks a component the sample lacks: the writer puts it for a value
// absent from Present, and the reader leaves that value 0 with its bit clear.
constexpr std::string_view NoValue = "-";
// Both marks carry their trailing space, so the prefix tests need it too: a line beginning "=2018"
// is no repeat.
constexpr std::string_view RepeatMark = "= ";
constexpr std::string_view FaultMark = "! ";

std::string CodeOrElse(const std::string& code, const char* otherwise)
{
    return code.empty() ? otherwise : code;
}

// "YYYY MM DD " of the last day written: the samples of a day share it.
struct TDayText {
    std::int64_t Day = -1;
    std::string Text;
};
// Kept per thread, so that threads writing text at once each keep their own date.
thread_local TDayText LastDay;

bool InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// "YYYY MM DD hh mm ss", after "= " for a repeat.
void AppendTime(const TSample& sample, bool repeat, std::string& text)
{
    const std::int64_t day = DayOfSeconds(sample.Second);
    // The date is formatted only when the day changes; every other sample reuses the cached text.
    if (day != LastDay.Day) {
        const TDateParts date = DecodeDate(static_cast<int>(day));
        char digits[16];
        std::snprintf(digits, sizeof digits, "%04d %02d %02d ", date.Year, date.Month, date.Day);
        LastDay = {day, digits};
    }
    // One append of the whole: a line is written for every second of the input.
    char time[40];
    char* p = time;
    if (repeat)
        p = std::copy(RepeatMark.begin(), RepeatMark.end(), p);
    p = std::copy(LastDay.Text.begin(), LastDay.Text.end(), p);
    const int second = SecondOfDayOfSeconds(sample.Second);
    // For example, second 45555 of the day gives 12, 759 % 60 = 39 and 15, written as "12 39 15 ".
    for (const int part : {second / 3600, second / 60 % 60, second % 60}) {
        *p++ = static_cast<char>('0' + part / 10);
        *p++ = static_cast<char>('0' + part % 10);
        *p++ = ' ';
    }
    // The final minus one drops the space written after the seconds.
    text.append(time, static_cast<std::size_t>(p - time - 1));
}

} // namespace

bool IsMiniSeedTextHeader(std::string_view line)
{
    return line.starts_with(MiniSeedTextMark);
}

std::string MiniSeedTextHeader(const std::vector<std::string>& fileNames, const TMiniSeedMapping& mapping,
                               const std::string& comp)
{
    std::string text(MiniSeedTextMark);
    for (std::size_t i = 0; i < fileNames.size(); ++i)
        text += (i == 0 ? "" : ", ") + fileNames[i];
    text += ": network " + CodeOrElse(mapping.Network, "any") + ", station " + CodeOrElse(mapping.Station, "any") +
            ", location " + CodeOrElse(mapping.Location, "blank") + "; channels";
    std::string columns;
    for (std::size_t i = 0; i < mapping.Channels.size(); ++i) {
        text += " " + mapping.Channels[i];
        columns += ' ';
        // The channel at index FComponent is always headed F; the others take the letter of comp
        // at their index, or '?' once comp runs out.
        columns += i == FComponent ? 'F' : i < comp.size() ? comp[i] : '?';
    }
    return text + " in nT: YYYY MM DD hh mm ss" + columns + "; - no sample, = a repeated time (skipped), ! not read";
}

void AppendMiniSeedSampleText(const TSample& sample, bool repeat, std::string& text)
{
    AppendTime(sample, repeat, text);
    // A sample with a measured F gets its extra column; the reader sets FRecorded again from that
    // count.
    const std::size_t components = sample.FRecorded ? SampleComponents : FieldComponents;
    for (std::size_t c = 0; c < components; ++c) {
        text += ' ';
        if (!sample.Has(c)) {
            text += NoValue;
            continue;
        }
        // The shortest text that reads back to the same double, without an exponent where one is not needed.
        const double value = sample.Values[c];
        const double magnitude = std::fabs(value);
        // Zero and magnitudes from 1e-4 below 1e16 take fixed notation; to_chars without a
        // precision still gives the shortest round-trip digits, so 20828.9 is written "20828.9".
        // Other values get to_chars' own shortest choice, which may use an exponent.
        const bool fixed = value == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
        char digits[64];
        const auto result = fixed ? std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed)
                                  : std::to_chars(digits, digits + sizeof digits, value);
        text.append(digits, result.ptr);
    }
}


std::string MiniSeedFaultText(std::string_view message)
{
    return std::string(FaultMark) + std::string(message);
}

std::string_view MiniSeedFaultMessage(std::string_view line)
{
    // A line without the mark is given back whole.
    return line.starts_with(FaultMark) ? line.substr(FaultMark.size()) : line;
}

TMiniSeedTextLine DecodeMiniSeedTextLine(std::string_view line, TSample& sample)
{
    // A header line begins with '#', so it reads as a comment; the fault mark is tested before the
    // repeat mark.
    if (line.starts_with('#'))
        return TMiniSeedTextLine::Comment;
    if (line.starts_with(FaultMark))
        return TMiniSeedTextLine::Fault;
    const bool repeat = line.starts_with(RepeatMark);
    std::string_view rest = repeat ? line.substr(RepeatMark.size()) : line;
    // Each of the six date fields goes through TryFieldToInt, so its hexadecimal forms are read
    // too.
    int fields[6];
    for (int& field : fields)
        if (!TryFieldToInt(PopField(rest), field))
            return TMiniSeedTextLine::Undecodable;
    const auto [year, month, day, hour, minute, second] = fields;
    // The day is checked against its month, so "2019 02 29" is undecodable.
    if (!InRange(year, 1, 9999) || !InRange(month, 1, 12) || !InRange(day, 1, DaysInMonth(year, month)) ||
        !InRange(hour, 0, 23) || !InRange(minute, 0, 59) || !InRange(second, 0, 59))
        return TMiniSeedTextLine::Undecodable;
    std::array<double, SampleComponents> values{};
    std::uint8_t present = 0;
    std::size_t count = 0;
    while (!rest.empty()) {
        // A column beyond SampleComponents makes the whole line undecodable.
        if (count == SampleComponents)
            return TMiniSeedTextLine::Undecodable;
        const std::string_view field = PopField(rest);
        if (field != NoValue) {
            if (!TryFieldToNumber(field, values[count]))
                return TMiniSeedTextLine::Undecodable;
            // Bit count records that column count holds a value.
            present |= static_cast<std::uint8_t>(1u << count);
        }
        ++count;
    }
    // Fewer than FieldComponents value columns is undecodable.
    if (count < FieldComponents)
        return TMiniSeedTextLine::Undecodable;
    // sample is written only here, after every check has passed; a rejected line leaves it
    // untouched.
    sample.Second = EncodeSeconds(year, month, day, hour, minute, second);
    sample.Values = values;
    sample.Present = present;
    // F counts as measured only when every SampleComponents column is given.
    sample.FRecorded = count == SampleComponents;
    return repeat ? TMiniSeedTextLine::Repeat : TMiniSeedTextLine::Sample;
}
