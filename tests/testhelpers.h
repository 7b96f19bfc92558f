// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Shared test helpers: exact exception checks, temporary folders, file reading,
// the program's globals put back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

#include "datafiles/filter.h"
#include "settings/stationsettings.h"

// The settings (station, filter, IAGA-2002 values) and the filter's window as a
// program that has read nothing has them, so that no test leaves its station to the next.
inline void ResetSettingsAndFilter()
{
    ResetSettings();
    ClearFilterWindow();
}

// Runs statement and checks that it throws exactly ExceptionType; checks then
// runs with the caught exception named e.
#define EXPECT_THROW_CHECKED(statement, ExceptionType, checks)                                           \
    do {                                                                                                  \
        try {                                                                                             \
            statement;                                                                                    \
            ADD_FAILURE() << "no exception from " #statement;                                            \
        } catch (const ExceptionType& e) {                                                                \
            checks;                                                                                       \
        } catch (const std::exception& other) {                                                           \
            ADD_FAILURE() << "wrong exception type from " #statement ": " << other.what();               \
        }                                                                                                 \
    } while (false)

// Runs statement and checks that it throws exactly ExceptionType with message text.
#define EXPECT_THROW_MESSAGE(statement, ExceptionType, text)                                             \
    EXPECT_THROW_CHECKED(statement, ExceptionType, EXPECT_EQ(std::string(e.what()), std::string(text)))

// A fresh folder under the system's temporary folder, removed at the end of the test.
class TempDir {
public:
    TempDir()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "imf-";
        if (info)
            name += std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        FPath = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(FPath);
        std::filesystem::create_directories(FPath);
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(FPath, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    // The folder with a trailing separator, as base directories are given.
    std::string Dir() const { return FPath.string() + "/"; }

private:
    std::filesystem::path FPath;
};

inline std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
