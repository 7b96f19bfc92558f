#include "window/inputtext.h"

#include <QFile>
#include <QFileInfo>
#include <new>

bool ReadSingleByteText(const QString& fileName, QString& text)
{
    const QFileInfo info(fileName);
    if (!info.isFile() || info.size() > MaxInputFileSize)
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    try {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return false;
        text = QString::fromLatin1(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
