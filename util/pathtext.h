// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Small text helpers for paths and file names (the units myutils and DataFileU
// of the original design: SplitFileName and PopToken).
#include <string>

constexpr char PathDelim = '/';

struct TFileNameParts {
    std::string Dir;  // up to and including the last separator; empty when there is none
    std::string Name; // between the directory and the last dot
    std::string Ext;  // after the last dot, without it; empty when the name has no dot
};

// Splits a path at its last directory separator ('/' here) and the name at its
// last dot: /out/Jan0105.ABC gives /out/, Jan0105 and ABC; a.b.c gives "", a.b and c.
TFileNameParts SplitFileName(const std::string& path);

// Takes the first p characters off text, p being the position of the first
// delimiter (delimiter included) or the whole text when there is none.
std::string PopToken(std::string& text, char delimiter);
