#pragma once
// The input file as single-byte text: every byte is one character (Latin-1),
// so a file loads and saves back byte for byte.
#include <QByteArray>
#include <QString>

// Files beyond this size are not loaded into the pane.
constexpr qint64 MaxInputFileSize = qint64(1) << 30;

// Reads the whole file; false when it is not a readable file or too large.
bool ReadSingleByteText(const QString& fileName, QString& text);

// Writes bytes to a temporary file in the target's folder and renames it over the target,
// so a failed write leaves the old file as it was. False with the reason on failure.
bool WriteFileAtomically(const QString& fileName, const QByteArray& bytes, QString& reason);
