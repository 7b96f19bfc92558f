// SPDX-License-Identifier: BSD-3-Clause
#include "window/inputtext.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <new>

bool ReadSingleByteFile(const QString& fileName, std::string& bytes, qint64 step,
                        const std::function<bool(double)>& progress)
{
    const QFileInfo info(fileName);
    if (!info.isFile() || info.size() > MaxInputFileSize)
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    try {
        // Read straight into the text, piece by piece, so no second copy of a piece is ever held;
        // past the size asked (a file that grew meanwhile) through a small buffer, so that the
        // end of the file never costs a larger text.
        bytes.clear();
        bytes.reserve(static_cast<std::size_t>(info.size()));
        const std::size_t piece = static_cast<std::size_t>(std::max<qint64>(step, 1));
        std::string beyond;
        for (;;) {
            const std::size_t at = bytes.size();
            const std::size_t room = bytes.capacity() - at;
            qint64 got = 0;
            if (room > 0) {
                const std::size_t want = std::min(piece, room);
                bytes.resize(at + want);
                got = file.read(bytes.data() + at, static_cast<qint64>(want));
                bytes.resize(at + static_cast<std::size_t>(std::max<qint64>(got, 0)));
            } else {
                beyond.resize(std::size_t(1) << 16);
                got = file.read(beyond.data(), static_cast<qint64>(beyond.size()));
                if (got > 0)
                    bytes.append(beyond.data(), static_cast<std::size_t>(got));
            }
            if (got < 0)
                return false;
            if (got == 0)
                break;
            if (static_cast<qint64>(bytes.size()) > MaxInputFileSize)
                return false;
            if (progress && info.size() > 0 &&
                !progress(std::min(1.0, static_cast<double>(bytes.size()) / static_cast<double>(info.size()))))
                return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
