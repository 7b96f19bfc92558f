// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The input file as single-byte text: every byte is one character (Latin-1),
// so a file loads and saves back byte for byte.
#include <QString>
#include <functional>
#include <string>

// Files beyond this size are not loaded into the pane.
constexpr qint64 MaxInputFileSize = qint64(1) << 30;

// Why a file was not read in.
struct TFileReadError {
    enum class TKind {
        None,
        Missing,    // no file of that name (the system says so)
        Folder,     // a folder, or another thing that is no plain file
        TooBig,     // larger than MaxInputFileSize, or than memory allows
        CannotOpen, // the system refused it (permissions, a file where a folder should be, ...)
        CannotRead, // it opened, and reading it failed
        Stopped,    // the progress asked to stop
    };
    TKind Kind = TKind::None;
    QString SystemText; // the system's message, where it gave one
};

// Reads the whole file in pieces of step bytes, telling progress the part read (0 to 1) after
// each piece; progress gives false to stop there. False when it is not a readable file, too
// large, or stopped; error (when given) then says why.
bool ReadSingleByteFile(const QString& fileName, std::string& bytes, qint64 step,
                        const std::function<bool(double)>& progress, TFileReadError* error = nullptr);

// True when no file of that name exists, as the system says it (a name in a folder that
// may not be searched is not missing: the system refuses to say).
bool FileIsMissing(const QString& fileName);

// The operator's text for a file that could not be loaded: the file, the reason, what to do.
QString LoadFailureText(const QString& fileName, const TFileReadError& error);
