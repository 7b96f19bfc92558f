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

} // namespace

QString RunEndText(TRunEnd end, const TRunFigures& figures, const QString& failure)
{
    const QString files = Count(figures.FilesWritten, "file written", "files written") + LastFileNote(figures);
    switch (end) {
    case TRunEnd::AllLines:
        return QStringLiteral("Finished: ") + Count(figures.LinesDone, "line converted", "lines converted") +
               QStringLiteral(", ") + files + QStringLiteral(", ") +
               Count(figures.GridTimesMissing, "grid time missing", "grid times missing") + QStringLiteral(", ") +
               Count(figures.ComponentsMissing, "component written as missing", "components written as missing");
    case TRunEnd::Cancelled:
        return QStringLiteral("Cancelled at line ") + QString::number(figures.LinesDone) +
               (figures.Files.isEmpty() ? QString() : QStringLiteral(", ") + files);
    case TRunEnd::Stopped:
        return QStringLiteral("Stopped at line ") + QString::number(figures.LinesDone) +
               (figures.Files.isEmpty() ? QString() : QStringLiteral(", ") + files);
    case TRunEnd::Failed:
        return QStringLiteral("Failed: ") + failure;
    case TRunEnd::NotEnded:
        break;
    }
    return {};
}
