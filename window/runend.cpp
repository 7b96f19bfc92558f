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
               Count(figures.ComponentsMissing, "component written as missing", "components written as missing");
    case TRunEnd::Cancelled:
        return QStringLiteral("Cancelled at line ") + QString::number(figures.LinesDone) +
               (figures.Files.isEmpty() ? QString() : QStringLiteral(", ") + files) + PartsNote(figures);
    case TRunEnd::Stopped:
        return QStringLiteral("Stopped at line ") + QString::number(figures.LinesDone) +
               (figures.Files.isEmpty() ? QString() : QStringLiteral(", ") + files) + PartsNote(figures);
    case TRunEnd::Failed:
        return QStringLiteral("Failed: ") + failure;
    case TRunEnd::NotEnded:
        break;
    }
    return {};
}
