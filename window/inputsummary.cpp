// SPDX-License-Identifier: BSD-3-Clause
#include "window/inputsummary.h"

#include <QStringList>

#include "window/plotdata.h"

namespace {

// The count and the noun in the form that count takes: 1 gives "1 sample", while 0 and 2 give "0
// samples" and "2 samples".
QString Count(std::int64_t count, const char* one, const char* many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

// Header texts are single-byte, one character a byte; the result is trimmed, so blanks around a
// field do not show.
QString Latin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).trimmed();
}

} // namespace

QString InputSummaryText(const TInputSummary& summary, const std::string& idc, const std::string& comp)
{
    const bool iaga2002 = summary.Format == TInputFormat::Iaga2002;
    // Only counts above zero are named, so a text with neither header records nor lines that are
    // no sample gets no parenthesis at all.
    QStringList others;
    if (summary.Records > 0)
        others << Count(summary.Records, "header record", "header records");
    if (summary.Undecodable > 0)
        others << Count(summary.Undecodable, "line that is no sample", "lines that are no sample");
    QString text = (iaga2002 ? QStringLiteral("IAGA-2002: ") : QStringLiteral("Line format: ")) +
                   Count(summary.Samples, "sample", "samples") + QStringLiteral(" in ") +
                   Count(summary.Lines, "line", "lines") +
                   (others.isEmpty() ? QString() : QStringLiteral(" (") + others.join(QStringLiteral(", ")) + QLatin1Char(')'));
    if (iaga2002) {
        const QString station = Latin1(summary.Header.IagaCode);
        text += QStringLiteral(", station ") + (station.isEmpty() ? QStringLiteral("not named") : station) +
                QStringLiteral(", elements ") + Latin1(summary.Header.Elements());
    } else {
        // The line format names neither station nor elements, so the settings' code is shown
        // instead, with only the first three characters of their components.
        text += QStringLiteral(", station ") + Latin1(idc) + QStringLiteral(" and components ") +
                Latin1(comp).left(3) + QStringLiteral(" as the settings name them");
    }
    return text;
}
