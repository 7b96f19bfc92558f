// SPDX-License-Identifier: BSD-3-Clause
#include "window/inputtext.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <new>

namespace {

// Fills error with the reason only when the caller passed one, and always gives false, so each
// failure path ends in a single return Fail(...).
bool Fail(TFileReadError* error, TFileReadError::TKind kind, const QString& systemText = QString())
{
    if (error)
        *error = {kind, systemText};
    return false;
}

// The system's message for an error number, as the file classes give it.
QString SystemText(int code)
{
    return qt_error_string(code);
}

} // namespace

// A name that does not exist by QFileInfo may still be one the system refuses to look up; only an
// open that fails with the system's own text for ENOENT counts as missing.
bool FileIsMissing(const QString& fileName)
{
    if (QFileInfo::exists(fileName))
        return false;
    QFile probe(fileName);
    return !probe.open(QIODevice::ReadOnly) && probe.errorString() == SystemText(ENOENT);
}

bool ReadSingleByteFile(const QString& fileName, std::string& bytes, qint64 step,
                        const std::function<bool(double)>& progress, TFileReadError* error)
{
    using TKind = TFileReadError::TKind;
    const QFileInfo info(fileName);
    // A name that exists but is no regular file (a folder, a device) is refused before any open; a
    // name that does not exist falls through to the open, which says why.
    if (info.exists() && !info.isFile())
        return Fail(error, TKind::Folder);
    // QFileInfo gives size 0 for a name that does not exist, so a missing file passes here and is
    // reported by the open below.
    if (info.size() > MaxInputFileSize)
        return Fail(error, TKind::TooBig);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(error, FileIsMissing(fileName) ? TKind::Missing : TKind::CannotOpen, file.errorString());
    try {
        // Read straight into the text, piece by piece, so no second copy of a piece is ever held;
        // past the size asked (a file that grew meanwhile) through a small buffer, so that the
        // end of the file never costs a larger text.
        bytes.clear();
        // Reserving the size first seen lets the loop read each piece straight into spare
        // capacity; any capacity beyond what was asked is filled the same way.
        bytes.reserve(static_cast<std::size_t>(info.size()));
        // A step of zero or less would read nothing a round; it is raised to 1.
        const std::size_t piece = static_cast<std::size_t>(std::max<qint64>(step, 1));
        std::string beyond;
        for (;;) {
            const std::size_t at = bytes.size();
            const std::size_t room = bytes.capacity() - at;
            qint64 got = 0;
            // Example: a 10 MiB file with a 4 MiB step and no spare capacity reads 4, 4 and 2 MiB
            // into the reserved room, then finds room 0 and tries 64 KiB through beyond, which
            // returns 0 and ends the loop.
            if (room > 0) {
                const std::size_t want = std::min(piece, room);
                bytes.resize(at + want);
                got = file.read(bytes.data() + at, static_cast<qint64>(want));
                // A failed read (-1) shrinks the text back to what it held before, so no unread
                // tail is left in bytes.
                bytes.resize(at + static_cast<std::size_t>(std::max<qint64>(got, 0)));
            } else {
                beyond.resize(std::size_t(1) << 16);
                got = file.read(beyond.data(), static_cast<qint64>(beyond.size()));
                if (got > 0)
                    bytes.append(beyond.data(), static_cast<std::size_t>(got));
            }
            if (got < 0)
                return Fail(error, TKind::CannotRead, file.errorString());
            // Zero bytes read is the end of the file, an empty file included.
            if (got == 0)
                break;
            if (static_cast<qint64>(bytes.size()) > MaxInputFileSize)
                return Fail(error, TKind::TooBig);
            // The part is capped at 1, as a file that grew may pass the size first seen; a file
            // first seen empty reports no progress.
            if (progress && info.size() > 0 &&
                !progress(std::min(1.0, static_cast<double>(bytes.size()) / static_cast<double>(info.size()))))
                return Fail(error, TKind::Stopped);
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory while the text grows counts as too big, not as a read error.
        return Fail(error, TKind::TooBig);
    }
    return true;
}

QString LoadFailureText(const QString& fileName, const TFileReadError& error)
{
    using TKind = TFileReadError::TKind;
    // Every message but TooBig's has this frame: the file, the reason after a colon, then the
    // advice on a line of its own.
    const auto notLoaded = [&fileName](const QString& reason, const QString& advice) {
        return QStringLiteral("File ") + fileName + QStringLiteral(" could not be loaded: ") + reason +
               QStringLiteral(".\r\n") + advice;
    };
    const QString checkName = QStringLiteral("Check its name and its folder, or choose it again with File, Open.");
    switch (error.Kind) {
    case TKind::TooBig:
        return QStringLiteral("File ") + fileName + QStringLiteral(" is too big to be loaded:") +
               QStringLiteral("\r\n") + QStringLiteral("probably you using Windows98.") + QStringLiteral("\r\n") +
               QStringLiteral("Upgrade your operating system to process this file");
    case TKind::Missing:
        return notLoaded(error.SystemText, checkName);
    case TKind::Folder:
        return QFileInfo(fileName).isDir()
                   ? notLoaded(QStringLiteral("it is a folder, not a file"),
                               QStringLiteral("Choose a file in it with File, Open."))
                   : notLoaded(QStringLiteral("it is not a plain file"), checkName);
    case TKind::CannotOpen:
        // A name that runs through a file names no file at all; anything else the system refused.
        return error.SystemText == SystemText(ENOTDIR)
                   ? notLoaded(error.SystemText, checkName)
                   : notLoaded(error.SystemText, QStringLiteral("Check that it may be read (its permissions and its "
                                                                "folder's), or open a copy of it."));
    case TKind::CannotRead:
        return notLoaded(error.SystemText, QStringLiteral("Check the disk or the network share that holds it, or "
                                                          "open a copy of it."));
    // None and Stopped carry no reason of their own and fall to the general text after the switch.
    case TKind::None:
    case TKind::Stopped:
        break;
    }
    return notLoaded(QStringLiteral("it could not be read whole"), checkName);
}
