// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Small file helpers for the window tests.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

inline QByteArray ReadBytes(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline bool WriteBytes(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The names in a folder, sorted, without "." and "..".
inline QStringList FolderEntries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A file that exists and that the system refuses to read (permission denied): one made
// unreadable in folder, or, where the tests run as root (who reads every plain file), a
// kernel setting that may only be written. Empty when there is none.
inline QString UnreadableFile(const QString& folder)
{
    const QString candidates[] = {QDir(folder).filePath(QStringLiteral("unreadable.txt")),
                                  QStringLiteral("/proc/sys/vm/drop_caches")};
    for (const QString& fileName : candidates) {
        if (fileName.startsWith(folder)) {
            QFile file(fileName);
            if (!file.open(QIODevice::WriteOnly) || file.write("1\r\n") != 3)
                continue;
            file.close();
            file.setPermissions(QFileDevice::WriteOwner);
        }
        QFile probe(fileName);
        if (probe.exists() && !probe.open(QIODevice::ReadOnly) && probe.error() == QFileDevice::OpenError &&
            probe.errorString().contains(QStringLiteral("Permission denied")))
            return fileName;
    }
    return {};
}
