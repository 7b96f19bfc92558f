#pragma once
// The recent input files: at most ten names, most recent first.
#include <string>
#include <vector>

class TProfileFile;

inline constexpr const char* RecentFilesSection = "TIntermagnetMainForm.MRU_Data";

class TRecentFiles {
public:
    static constexpr std::size_t MaxItems = 10;

    void Add(const std::string& fileName);    // to the top; an eleventh drops the oldest
    void Remove(const std::string& fileName); // an absent name does nothing
    const std::vector<std::string>& Items() const { return FItems; }

    void Load(const TProfileFile& ini, const std::string& section = RecentFilesSection);
    void Save(TProfileFile& ini, const std::string& section = RecentFilesSection) const;

private:
    std::vector<std::string> FItems;
    std::vector<int> FUserData; // kept beside the names for "User_%d"
};
