// SPDX-License-Identifier: BSD-3-Clause
#include "window/prompttext.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "engine/iaga2002input.h"
#include "engine/inputdecoder.h"
#include "util/datetime.h"
#include "window/linetext.h"

namespace {

// Lines looked at before a break for the sample before it.
constexpr int LookBackLines = 100000;

const char* const LineNumberText = "Error in line number ";
const char* const TimeErrorText = "Time error in string:";
const char* const PressText = "Press OK to continue";

// The second of input line line when it reads as a sample (IAGA-2002 data records in an
// IAGA-2002 text, the line format otherwise).
std::optional<std::int64_t> SecondOf(const TLineText& text, int line, bool iaga2002)
{
    std::string bytes;
    text.AppendLatin1(line, bytes);
    TSample sample;
    if (iaga2002) {
        if (DecodeIaga2002Record(bytes, false, sample) != TIaga2002Record::Sample)
            return std::nullopt;
        return sample.Second;
    }
    TInputDecoder decoder;
    decoder.Restart();
    if (IsIaga2002FormatRecord(bytes) || decoder.Decode(bytes, sample) != TDecodedLine::Sample)
        return std::nullopt;
    return sample.Second;
}

QString ClockText(std::int64_t second, bool withDate)
{
    const int ofDay = SecondOfDayOfSeconds(second);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", ofDay / 3600, ofDay / 60 % 60, ofDay % 60);
    if (!withDate)
        return QString::fromLatin1(clock);
    const TDateParts date = DecodeDate(static_cast<int>(DayOfSeconds(second)));
    char day[16];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d ", date.Year, date.Month, date.Day);
    return QString::fromLatin1(day) + QString::fromLatin1(clock);
}

QString Seconds(std::int64_t count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" second") : QStringLiteral(" seconds"));
}

// How the samples go on at line: from the last sample before it (the run's last one, as the
// lines between could not be read) to the line's own time; empty when either is not found.
QString BreakText(const TLineText& text, int line)
{
    std::string first;
    text.AppendLatin1(0, first);
    const bool iaga2002 = IsIaga2002FormatRecord(first);
    const std::optional<std::int64_t> now = SecondOf(text, line, iaga2002);
    if (!now)
        return {};
    std::optional<std::int64_t> before;
    for (int i = line - 1; i >= std::max(0, line - LookBackLines) && !before; --i)
        before = SecondOf(text, i, iaga2002);
    if (!before)
        return {};
    const bool dates = DayOfSeconds(*before) != DayOfSeconds(*now);
    const QString from = ClockText(*before, dates), to = ClockText(*now, dates);
    if (*now > *before)
        return QStringLiteral("After ") + from + QStringLiteral(" the samples go on at ") + to +
               QStringLiteral(": a gap of ") + Seconds(*now - *before - 1) + QLatin1Char('.');
    if (*now == *before)
        return QStringLiteral("The line repeats the time ") + to + QStringLiteral(" of the sample before it.");
    return QStringLiteral("After ") + from + QStringLiteral(" the samples go back to ") + to + QStringLiteral(", ") +
           Seconds(*before - *now) + QStringLiteral(" earlier.");
}

} // namespace

QString PromptText(const std::string& message, const TLineText& text, int lineIndex)
{
    // The message carries the input line as its single-byte text.
    QString shown = QString::fromLatin1(message.data(), static_cast<qsizetype>(message.size()));
    const qsizetype number = shown.lastIndexOf(QLatin1String(LineNumberText));
    if (number >= 0) {
        qsizetype end = number + qsizetype(std::char_traits<char>::length(LineNumberText));
        while (end < shown.size() && shown[end].isDigit())
            ++end;
        shown.insert(end, QStringLiteral(" (counting from 0)"));
    }
    const qsizetype press = shown.lastIndexOf(QLatin1String(PressText));
    if (shown.startsWith(QLatin1String(TimeErrorText)) && press > 0 && lineIndex >= 0 && lineIndex < text.LineCount()) {
        const QString jump = BreakText(text, lineIndex);
        if (!jump.isEmpty())
            shown.insert(press, jump + QStringLiteral("\r\n"));
    }
    return shown;
}
