// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// A filter file as the parameters dialog loads it: whole or not at all. A file
// that lacks its coefficients, leaves one out, or holds one that is no number
// is refused, with a text that names the file and what is wrong with it, so
// that the coefficients in the dialog are never silently emptied or cut short.
#include <QString>
#include <string>
#include <vector>

struct TFilterLoad {
    std::vector<std::string> Texts; // C0, C1, ... as the file writes them
    QString Refusal;                 // empty when the file was loaded whole
};

TFilterLoad LoadWholeFilterFile(const QString& fileName);
