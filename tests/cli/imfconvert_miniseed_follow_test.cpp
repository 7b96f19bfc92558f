// SPDX-License-Identifier: BSD-3-Clause
// imfconvert --follow on a miniSEED file that a logger appends whole records
// to, each channel's record as it fills: every hour is published once every
// channel's records have reached its last sample, as for text, and the day ends
// as a batch run over the whole file writes it. The test waits for what the
// program says, never on time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "childprocess.h"
#include "miniseed/miniseedfixture.h"
#include "testhelpers.h"

namespace fs = std::filesystem;
using namespace miniseedfixture;

namespace {

const std::string Filter = IMF_SOURCE_DIR "/examples/filters/intermagnet-gaussian-1min-91.filter";
constexpr std::int64_t Midnight = 1535760000; // 2018-09-01 00:00:00 UT
constexpr std::size_t ImfBlockBytes = 31 * 64;

const std::string Settings = "[Intermagnet]\nIDC=BOU\nCOMP=HEZF\nGIN=GIN\nCOLA=0499\nLONG=2548\nDECBAS=005527\n"
                             "[MiniSEED]\nStation=BOU\nChannels=LFH,LFE,LFZ,LFF\nScales=0.01,0.01,0.01,0.01\n";

// Three hours of four channels, each record in the order a logger writes it: when it is full.
std::vector<TRecord> LoggedRecords()
{
    TSeries series;
    series.StartUnixSecond = Midnight;
    const double base[] = {20800, -50, 47000, 52000};
    const char* const codes[] = {"LFH", "LFE", "LFZ", "LFF"};
    for (int c = 0; c < 4; ++c) {
        TChannel channel{codes[c], {}};
        for (int s = 0; s < 3 * 3600; ++s)
            channel.Values.push_back(std::round((base[c] + 20 * std::sin(s / (600.0 + 97 * c))) * 100) / 100);
        series.Channels.push_back(channel);
    }
    std::vector<TRecord> records = Records(series, {});
    std::stable_sort(records.begin(), records.end(), [](const TRecord& a, const TRecord& b) {
        return a.FirstUnixSecond + a.Count < b.FirstUnixSecond + b.Count;
    });
    return records;
}

void Append(const fs::path& file, const std::string& bytes)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

std::vector<std::string> Args(const fs::path& ini, const std::vector<std::string>& more)
{
    std::vector<std::string> args = {IMFCONVERT_PATH, "--ini", ini.string(), "--filter", Filter, "--on-error", "skip"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

} // namespace

TEST(ImfConvertMiniSeedFollow, EachHourIsPublishedWhenEveryChannelHasReachedItAndTheDayEndsAsTheBatchRunWrites)
{
    TempDir dir;
    const fs::path ini = dir.Path() / "bou.ini", raw = dir.Path() / "raw.mseed";
    WriteFileBytes(ini, Settings);
    const std::vector<TRecord> records = LoggedRecords();

    // The batch run over the whole file.
    WriteFile((dir.Path() / "day.mseed").string(), Bytes(records));
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    {
        TChildProcess batch(Args(ini, {"--out", (dir.Path() / "batch").string(), (dir.Path() / "day.mseed").string()}),
                            {.Out = devNull, .Err = devNull});
        TChildProcess::Close(batch.In);
        ASSERT_EQ(batch.Wait(), 0);
    }
    const std::string batchImf = ReadFileBytes(dir.Path() / "batch/INTERMAGNET/2018/09/Sep0118.BOU");
    ASSERT_EQ(batchImf.size(), 3 * ImfBlockBytes);

    const fs::path out = dir.Path() / "out";
    const std::string imf = (out / "INTERMAGNET/2018/09/Sep0118.BOU").string();
    Append(raw, records.front().Bytes);
    TChildProcess follower(Args(ini, {"--follow", "--out", out.string(), "--days", "2018-09-01", raw.string()}),
                           {.Out = devNull});
    TChildProcess::Close(follower.In);
    std::string said;
    std::size_t next = 1;
    for (int hour = 0; hour < 3; ++hour) {
        // Every channel's records up to the one that holds hh:59:45, the last sample hour hh's values need.
        const std::int64_t deciding = Midnight + hour * 3600 + 59 * 60 + 45;
        std::vector<bool> reached(4, false);
        while (next < records.size() && std::count(reached.begin(), reached.end(), true) < 4) {
            const TRecord& record = records[next++];
            Append(raw, record.Bytes);
            if (record.FirstUnixSecond + record.Count > deciding)
                reached[record.Channel == "LFH" ? 0 : record.Channel == "LFE" ? 1 : record.Channel == "LFZ" ? 2 : 3] =
                    true;
        }
        const std::string published = "imfconvert: published " + imf + " up to hour 0" + std::to_string(hour) + "\n";
        ASSERT_TRUE(TChildProcess::ReadUntil(follower.Err, said, published)) << said;
        EXPECT_EQ(ReadFileBytes(imf), batchImf.substr(0, (hour + 1) * ImfBlockBytes)) << hour;
    }
    ::kill(follower.Pid, SIGTERM);
    said += TChildProcess::ReadAll(follower.Err);
    EXPECT_EQ(follower.Wait(), 3) << said;
    EXPECT_EQ(ReadFileBytes(imf), batchImf) << "the three hours, as the batch run wrote them";
    ::close(devNull);
}
