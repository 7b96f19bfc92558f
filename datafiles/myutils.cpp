/*
 * Splits a path into directory, name and extension by searching back for the last separator and
 * the last dot.
 */
#include "datafiles/myutils.h"

#include "datafiles/datetime.h"

TFileNameParts SplitFileName(const std::string& path)
{
    const std::size_t separator = path.rfind(PathDelim);
    const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    TFileNameParts parts;
    parts.Dir = path.substr(0, nameStart);
    const std::size_t dot = path.rfind('.');
    // A dot inside the directory part leaves the name without an extension.
    if (dot == std::string::npos || dot < nameStart) {
        parts.Name = path.substr(nameStart);
    } else {
        parts.Name = path.substr(nameStart, dot - nameStart);
        parts.Ext = path.substr(dot + 1);
    }
    return parts;
}
