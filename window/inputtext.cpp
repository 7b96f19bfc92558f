#include "window/inputtext.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <new>

bool ReadSingleByteFile(const QString& fileName, std::string& bytes, qint64 step,
                        const std::function<void(double)>& progress)
{
    const QFileInfo info(fileName);
    if (!info.isFile() || info.size() > MaxInputFileSize)
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    try {
        // Reserved, not filled: the memory is touched piece by piece as the file comes in.
        bytes.clear();
        bytes.reserve(static_cast<std::size_t>(info.size()));
        std::string piece(static_cast<std::size_t>(std::max<qint64>(step, 1)), '\0');
        for (;;) {
            const qint64 got = file.read(piece.data(), static_cast<qint64>(piece.size()));
            if (got < 0)
                return false;
            if (got == 0)
                break;
            // The size may have changed since it was asked.
            if (static_cast<qint64>(bytes.size()) + got > MaxInputFileSize)
                return false;
            bytes.append(piece.data(), static_cast<std::size_t>(got));
            if (progress && info.size() > 0)
                progress(std::min(1.0, static_cast<double>(bytes.size()) / static_cast<double>(info.size())));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
