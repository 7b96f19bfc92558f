// SPDX-License-Identifier: BSD-3-Clause
#include "window/runend.h"

#include <QFileInfo>

namespace {

QString Count(std::int64_t count, const char* one, const char* many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

// " (NAME)" or " (the last NAME)" after the count of files; nothing without a file.
QString LastFileNote(const TRunFigures& figures)
{
    if (figures.Files.isEmpty())
        return {};
    return (figures.Files.size() > 1 ? QStringLiteral(" (the last ") : QStringLiteral(" (")) +
           QFileInfo(figures.Files.constLast()).fileName() + QLatin1Char(')');
}

// ", the day it was at kept beside its name as Jan0105_0.TST", for a run cut short.
QString PartsNote(const TRunFigures& figures)
{
    QStringList names;
    for (const QString& part : figures.PartsBeside)
        names << QFileInfo(part).fileName();
    if (names.isEmpty())
        return {};
    return (names.size() == 1 ? QStringLiteral(", the day it was at kept beside its name as ")
                              : QStringLiteral(", the days it was at kept beside their names as ")) +
           names.join(QStringLiteral(", "));
}

// "; Jan0105.TST (1440 values) not replaced: the new day lacks values that it holds, and is beside it as
// Jan0105_0.TST (725 values)", for each day file a replacing run left as it was.
QString NotReplacedNote(const TRunFigures& figures)
{
    QString note;
    for (const TNotReplaced& day : figures.NotReplaced) {
        const QString kept = QFileInfo(day.Kept).fileName(), part = QFileInfo(day.Part).fileName();
        note += QStringLiteral("; ") + kept +
                (day.KeptHolds ? QStringLiteral(" (%1 values) not replaced: the new day lacks values that it holds")
                                     .arg(day.KeptValues)
                               : QStringLiteral(" not replaced: it does not read as a day file (see imfcheck), so "
                                                "the new day cannot be checked against it")) +
                QStringLiteral(", and is beside it as %1 (%2 values)").arg(part).arg(day.PartValues);
    }
    return note;
}

} // namespace

QString RunEndText(TRunEnd end, const TRunFigures& figures, const QString& failure)
{
    const QString files = Count(figures.FilesWritten, "file written", "files written") + LastFileNote(figures);
    switch (end) {
    case TRunEnd::AllLines:
        // Samples apart from the header records of an IAGA-2002 input, which are read and not converted.
        return QStringLiteral("Finished: ") + Count(figures.Samples, "sample converted", "samples converted") +
               (figures.Records > 0
                    ? QStringLiteral(" (") + Count(figures.Records, "header record read", "header records read") +
                          QLatin1Char(')')
                    : QString()) +
               QStringLiteral(", ") + files + QStringLiteral(", ") +
               Count(figures.GridTimesMissing, "grid time missing", "grid times missing") + QStringLiteral(", ") +
               Count(figures.ComponentsMissing, "component written as missing", "components written as missing") +
               NotReplacedNote(figures);
    case TRunEnd::Cancelled:
        return QStringLiteral("Cancelled at line ") + QString::number(figures.LinesDone) +
               (figures.Files.isEmpty() ? QString() : QStringLiteral(", ") + files) + PartsNote(figures) +
               NotReplacedNote(figures);
    case TRunEnd::Stopped:
        return QStringLiteral("Stopped at line ") + QString::number(figures.LinesDone) +
               (figures.Files.isEmpty() ? QString() : QStringLiteral(", ") + files) + PartsNote(figures) +
               NotReplacedNote(figures);
    case TRunEnd::Failed:
        return QStringLiteral("Failed: ") + failure;
    case TRunEnd::NotEnded:
        break;
    }
    return {};
}
