// SPDX-License-Identifier: BSD-3-Clause
#include "util/pathtext.h"

// The dot is sought in the whole path and ignored when it lies before the name: /a.b/c gives Dir
// /a.b/, Name c and no Ext; a name ending in a dot gets an empty Ext.
TFileNameParts SplitFileName(const std::string& path)
{
    const std::size_t separator = path.rfind(PathDelim);
    const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    TFileNameParts parts;
    parts.Dir = path.substr(0, nameStart);
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart) {
        parts.Name = path.substr(nameStart);
    } else {
        parts.Name = path.substr(nameStart, dot - nameStart);
        parts.Ext = path.substr(dot + 1);
    }
    return parts;
}

std::string PopToken(std::string& text, char delimiter)
{
    const std::size_t position = text.find(delimiter);
    const std::size_t length = position == std::string::npos ? text.size() : position + 1;
    // The delimiter leaves with the token: "a,b" gives "a," and leaves "b".
    std::string token = text.substr(0, length);
    text.erase(0, length);
    return token;
}
