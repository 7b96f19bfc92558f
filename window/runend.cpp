#include "window/runend.h"

namespace {

QString Count(std::int64_t count, const char* one, const char* many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

} // namespace

QString RunEndText(TRunEnd end, const TRunFigures& figures, const QString& failure)
{
    switch (end) {
    case TRunEnd::AllLines:
        return QStringLiteral("Finished: ") + Count(figures.LinesDone, "line converted", "lines converted") +
               QStringLiteral(", ") + Count(figures.FilesWritten, "file written", "files written") +
               QStringLiteral(", ") + Count(figures.GridTimesMissing, "grid time missing", "grid times missing") +
               QStringLiteral(", ") +
               Count(figures.ComponentsMissing, "component written as missing", "components written as missing");
    case TRunEnd::Cancelled:
        return QStringLiteral("Cancelled at line ") + QString::number(figures.LinesDone);
    case TRunEnd::Stopped:
        return QStringLiteral("Stopped at line ") + QString::number(figures.LinesDone);
    case TRunEnd::Failed:
        return QStringLiteral("Failed: ") + failure;
    case TRunEnd::NotEnded:
        break;
    }
    return {};
}
