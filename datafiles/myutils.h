#pragma once
// Small text helpers for file names.
#include <string>

struct TFileNameParts {
    std::string Dir;  // up to and including the last separator; empty when there is none
    std::string Name; // between the directory and the last dot
    std::string Ext;  // after the last dot, without it; empty when the name has no dot
};

// Splits a path at its last directory separator ('/' here) and the name at its
// last dot: /out/Jan0105.ABC gives /out/, Jan0105 and ABC; a.b.c gives "", a.b and c.
TFileNameParts SplitFileName(const std::string& path);
