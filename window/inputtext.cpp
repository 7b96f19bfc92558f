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
        // The size may change while it is read: read to the end, whatever it says now.
        bytes.resize(static_cast<std::size_t>(info.size()));
        qint64 done = 0;
        for (;;) {
            if (done == static_cast<qint64>(bytes.size())) {
                // The end, unless the file has grown since.
                char more[4096];
                const qint64 got = file.read(more, sizeof more);
                if (got < 0 || done + got > MaxInputFileSize)
                    return false;
                if (got == 0)
                    break;
                bytes.append(more, static_cast<std::size_t>(got));
                done += got;
                continue;
            }
            const qint64 want = std::min<qint64>(step, static_cast<qint64>(bytes.size()) - done);
            const qint64 got = file.read(bytes.data() + done, want);
            if (got < 0)
                return false;
            if (got == 0)
                break;
            done += got;
            if (progress && info.size() > 0)
                progress(std::min(1.0, static_cast<double>(done) / static_cast<double>(info.size())));
        }
        bytes.resize(static_cast<std::size_t>(done));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
