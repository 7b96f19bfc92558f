// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <string>

#include "util/pathtext.h"

TEST(SplitFileName, SplitsAtTheLastSeparatorAndTheLastDot)
{
    struct Case {
        std::string path, dir, name, ext;
    };
    // Dir keeps its trailing separator, a dot inside the folder part does not start an extension,
    // and the last dot splits the name from the extension. So ".cfg" gives an empty name, "name."
    // gives an empty extension, and "dir/" gives only a folder.
    const Case cases[] = {
        {"/out/Jan0105.ABC", "/out/", "Jan0105", "ABC"},
        {"a.b.c", "", "a.b", "c"},
        {"/x/readme", "/x/", "readme", ""},
        {"/x/.cfg", "/x/", "", "cfg"},
        {"/x.d/readme", "/x.d/", "readme", ""},
        {"/a/b.c.d", "/a/", "b.c", "d"},
        {"dir/", "dir/", "", ""},
        {"name.", "", "name", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const TFileNameParts parts = SplitFileName(c.path);
        EXPECT_EQ(parts.Dir, c.dir) << c.path;
        EXPECT_EQ(parts.Name, c.name) << c.path;
        EXPECT_EQ(parts.Ext, c.ext) << c.path;
    }
}

TEST(PopToken, TakesUpToAndIncludingTheFirstDelimiter)
{
    struct Case {
        std::string text, token, rest;
    };
    // The returned token includes its delimiter and is removed from the text. With no delimiter,
    // the whole text is taken and the text is left empty; "//" gives up one "/" and keeps the
    // other.
    const Case cases[] = {
        {"/base/INTERMAGNET/", "/", "base/INTERMAGNET/"},
        {"base/INTERMAGNET/", "base/", "INTERMAGNET/"},
        {"tail", "tail", ""},
        {"", "", ""},
        {"//", "/", "/"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(PopToken(text, '/'), c.token) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}
