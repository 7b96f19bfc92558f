#pragma once
// The input file as single-byte text: every byte is one character (Latin-1),
// so a file loads and saves back byte for byte.
#include <QByteArray>
#include <QString>

// Files beyond this size are not loaded into the pane.
constexpr qint64 MaxInputFileSize = qint64(1) << 30;

// Reads the whole file; false when it is not a readable file or too large.
bool ReadSingleByteText(const QString& fileName, QString& text);
