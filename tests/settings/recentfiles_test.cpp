// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/profilefile.h"
#include "settings/recentfiles.h"
#include "testhelpers.h"

namespace {

using TNames = std::vector<std::string>;

// One operation on the list, applied in order by RunSteps.
struct TStep {
    enum TKind { Add, Remove } Kind;
    std::string Name;
};

// Starts from an empty list, so each case depends only on its own steps.
TRecentFiles RunSteps(const std::vector<TStep>& steps)
{
    TRecentFiles list;
    for (const TStep& step : steps) {
        if (step.Kind == TStep::Add)
            list.Add(step.Name);
        else
            list.Remove(step.Name);
    }
    return list;
}

// Inclusive range in adding order; AddEach(1, 3) adds /d/f1, /d/f2 and /d/f3.
std::vector<TStep> AddEach(int from, int to)
{
    std::vector<TStep> steps;
    for (int i = from; i <= to; ++i)
        steps.push_back({TStep::Add, "/d/f" + std::to_string(i)});
    return steps;
}

// Inclusive and descending, which is the newest-first order of the list; Names(11, 2) gives the
// ten names /d/f11 to /d/f2.
TNames Names(int from, int downTo)
{
    TNames names;
    for (int i = from; i >= downTo; --i)
        names.push_back("/d/f" + std::to_string(i));
    return names;
}

} // namespace

TEST(RecentFiles, KeepsTenMostRecentFirst)
{
    struct Case {
        const char* Name;
        std::vector<TStep> Steps;
        TNames Expected;
    };
    // Adding f11 pushes out f1. Adding f1 again puts it on top and pushes out f2, the oldest
    // remaining name.
    std::vector<TStep> elevenThenOld = AddEach(1, 11);
    elevenThenOld.push_back({TStep::Add, "/d/f1"});
    // f5 is already in the list, so it only moves to the top and the list stays at ten.
    std::vector<TStep> tenThenMiddle = AddEach(1, 10);
    tenThenMiddle.push_back({TStep::Add, "/d/f5"});
    const Case cases[] = {
        {"empty", {}, {}},
        {"newest first", AddEach(1, 3), Names(3, 1)},
        {"ten fit", AddEach(1, 10), Names(10, 1)},
        {"an eleventh drops the oldest", AddEach(1, 11), Names(11, 2)},
        {"a dropped name comes back as new", elevenThenOld,
         {"/d/f1", "/d/f11", "/d/f10", "/d/f9", "/d/f8", "/d/f7", "/d/f6", "/d/f5", "/d/f4", "/d/f3"}},
        {"a present name moves to the top, nothing drops", tenThenMiddle,
         {"/d/f5", "/d/f10", "/d/f9", "/d/f8", "/d/f7", "/d/f6", "/d/f4", "/d/f3", "/d/f2", "/d/f1"}},
        {"remove a present name", {{TStep::Add, "/a"}, {TStep::Add, "/b"}, {TStep::Remove, "/a"}}, {"/b"}},
        {"remove an absent name does nothing", {{TStep::Add, "/a"}, {TStep::Remove, "/c"}, {TStep::Remove, "/c"}},
         {"/a"}},
        {"names compared exactly", {{TStep::Add, "/d/A.txt"}, {TStep::Add, "/d/a.txt"}, {TStep::Remove, "/D/a.txt"}},
         {"/d/a.txt", "/d/A.txt"}},
    };
    for (const Case& c : cases) {
        const TRecentFiles list = RunSteps(c.Steps);
        EXPECT_EQ(list.Items(), c.Expected) << c.Name;
        // UserData runs parallel to Items and has the same length in every case.
        EXPECT_EQ(list.UserData().size(), list.Items().size()) << c.Name;
    }
}

TEST(RecentFiles, SaveErasesTheSectionAndWritesItAnew)
{
    TempDir dir;
    const std::filesystem::path path = dir.Path() / "imfencoder.ini";
    // The old section sits between two other sections and holds a User_2 value that must not
    // survive the save.
    WriteFileBytes(path, "[TIntermagnetMainForm]\r\nFlags=0\r\n\r\n[TIntermagnetMainForm.MRU_Data]\r\n"
                         "Item_0=/old/a\r\nItem_1=/old/b\r\nItem_2=/old/c\r\nUser_2=5\r\n\r\n"
                         "[Intermagnet]\r\nIDC=ESK\r\n");
    TRecentFiles list;
    list.Add("/data/b.txt", 3);
    list.Add("/data/a b.txt");
    TProfileFile ini(path.string());
    list.Save(ini);
    ini.UpdateFile();
    // The section is removed from its old place and written again at the end. Only a non-zero user
    // value gets a User_ line, so /data/a b.txt has none. The space in that name is kept unquoted.
    EXPECT_EQ(ReadFileBytes(path), "[TIntermagnetMainForm]\r\nFlags=0\r\n\r\n[Intermagnet]\r\nIDC=ESK\r\n\r\n"
                                   "[TIntermagnetMainForm.MRU_Data]\r\nItem_0=/data/a b.txt\r\n"
                                   "Item_1=/data/b.txt\r\nUser_1=3\r\n");

    TRecentFiles empty;
    TProfileFile again(path.string());
    empty.Save(again);
    EXPECT_FALSE(again.SectionExists(RecentFilesSection));
    // Saving an empty list removes the section entirely. Text() shows the in-memory file, so no
    // UpdateFile is needed for this check.
    EXPECT_EQ(again.Text(), "[TIntermagnetMainForm]\r\nFlags=0\r\n\r\n[Intermagnet]\r\nIDC=ESK\r\n\r\n");
}

TEST(RecentFiles, LoadReadsItemsAndUserData)
{
    struct Case {
        const char* Name;
        const char* File;
        TNames Items;
        std::vector<int> UserData;
    };
    // Items are loaded by index, not by the order of lines in the file, and section and key names
    // ignore case. Empty and repeated items are skipped, a gap does not stop loading, Item_10 is
    // beyond ten and is not read, and a User_ value that is not a number reads as 0.
    const Case cases[] = {
        {"no section", "[Other]\r\nItem_0=/x\r\n", {}, {}},
        {"in order with user data", "[TIntermagnetMainForm.MRU_Data]\r\nItem_1=/b\r\nItem_0=/a\r\nUser_1=7\r\n",
         {"/a", "/b"}, {0, 7}},
        {"names without regard to case",
         "[tintermagnetmainform.mru_data]\r\nITEM_0=/a\r\nitem_1=/b\r\nuser_0=-2\r\n", {"/a", "/b"}, {-2, 0}},
        {"gaps, empty and repeated items skipped, user data not an integer is 0",
         "[TIntermagnetMainForm.MRU_Data]\r\nItem_0=/a\r\nItem_2=\r\nItem_3=/a\r\nItem_4=/c\r\nUser_4=x\r\n"
         "Item_9=/j\r\nItem_10=/k\r\n",
         {"/a", "/c", "/j"}, {0, 0, 0}},
    };
    TempDir dir;
    const std::filesystem::path path = dir.Path() / "imfencoder.ini";
    for (const Case& c : cases) {
        WriteFileBytes(path, c.File);
        TRecentFiles list;
        list.Add("/before");
        // Load replaces "/before" even when the file has no section, so the list ends up empty in
        // that case.
        list.Load(TProfileFile(path.string()));
        EXPECT_EQ(list.Items(), c.Items) << c.Name;
        EXPECT_EQ(list.UserData(), c.UserData) << c.Name;
    }
}

TEST(RecentFiles, SaveAndLoadGiveTheSameList)
{
    TRecentFiles list;
    // Only the last ten of the twelve are kept. The user values 0, 1 and 2 include 0, which is
    // stored by leaving out its User_ line.
    for (int i = 0; i < 12; ++i)
        list.Add("/data/sec" + std::to_string(i) + ".txt", i % 3);
    list.Add("/data/with\nbreak.txt"); // cannot be stored in a line: left out
    TempDir dir;
    const std::string name = (dir.Path() / "imfencoder.ini").string();
    TProfileFile ini(name);
    list.Save(ini);
    ini.UpdateFile();
    TRecentFiles loaded;
    loaded.Load(TProfileFile(name));
    // The name with a line break is on top in memory but is never saved, so the loaded list
    // matches the other nine.
    TNames expected(list.Items().begin() + 1, list.Items().end());
    std::vector<int> expectedData(list.UserData().begin() + 1, list.UserData().end());
    EXPECT_EQ(loaded.Items(), expected);
    EXPECT_EQ(loaded.UserData(), expectedData);
    EXPECT_EQ(loaded.Items().size(), 9u);
}
