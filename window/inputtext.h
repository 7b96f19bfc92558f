// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The input file as single-byte text: every byte is one character (Latin-1),
// so a file loads and saves back byte for byte.
#include <QString>
#include <functional>
#include <string>

// Files beyond this size are not loaded into the pane.
constexpr qint64 MaxInputFileSize = qint64(1) << 30;

// Reads the whole file in pieces of step bytes, telling progress the part read (0 to 1) after
// each piece; progress gives false to stop there. False when it is not a readable file, too
// large, or stopped.
bool ReadSingleByteFile(const QString& fileName, std::string& bytes, qint64 step,
                        const std::function<bool(double)>& progress);
