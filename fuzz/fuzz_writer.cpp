// SPDX-License-Identifier: BSD-3-Clause
// The day-file writer: input lines in, day files out. The first bytes choose
// the rate, the filter length, whether files are replaced and whether the run
// is cut short at its end; the rest are input lines. Every file under a final
// name is whole (complete hour blocks of headers and two-record lines), named
// after the day its headers give, and no temporary file stays behind, whether
// the run ended well or failed; the writer's counts are those of the files.
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/filter.h"
#include "datafiles/intermagnetdatafile.h"
#include "engine/parseline.h"
#include "fuzzcheck.h"
#include "util/asciitext.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MaxLines = 4000;

// "%7d %7d %7d 999999": three integers right-aligned in seven characters, or wider.
bool IsRecord(std::string_view text)
{
    long long values[3];
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (long long& value : values) {
        while (at < end && *at == ' ')
            ++at;
        const auto [ptr, ec] = std::from_chars(at, end, value);
        if (ec != std::errc())
            return false;
        at = ptr;
    }
    char rebuilt[96];
    std::snprintf(rebuilt, sizeof rebuilt, "%7lld %7lld %7lld 999999", values[0], values[1], values[2]);
    return text == rebuilt;
}


struct TRecordCounts {
    std::int64_t Values = 0;
    std::int64_t Missing = 0;
};

// A whole day file of this writer: hour blocks, each a header and every position
// of the hour. Adds its records to counts.
void CheckDayFile(const fs::path& path, int period, TRecordCounts& counts)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FUZZ_CHECK(!bytes.empty());
    FUZZ_CHECK(bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0);
    std::vector<std::string_view> lines;
    for (std::string_view rest = bytes; !rest.empty();) {
        const std::size_t end = rest.find("\r\n");
        FUZZ_CHECK(end != std::string_view::npos);
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 2);
    }
    const std::size_t linesPerBlock = 1 + 3600 / static_cast<std::size_t>(period) / 2;
    FUZZ_CHECK(lines.size() % linesPerBlock == 0);
    const std::string name = path.filename().string();
    const std::string day = AsciiUpper(name.substr(0, 7));
    int lastHour = -1;
    for (std::size_t block = 0; block < lines.size(); block += linesPerBlock) {
        const std::string_view header = lines[block];
        FUZZ_CHECK(header.size() == 62);
        FUZZ_CHECK(header.substr(0, 4) == "OBS " && header.substr(4, 7) == day);
        FUZZ_CHECK(header.substr(18) == " XYZF R GIN COLALONG DECBAS RRRRRRRRRRRRRRRR");
        const int hour = (header[16] - '0') * 10 + (header[17] - '0');
        FUZZ_CHECK(hour >= 0 && hour < 24 && hour > lastHour); // a file only moves forward
        lastHour = hour;
        for (std::size_t i = block + 1; i < block + linesPerBlock; ++i) {
            const std::string_view line = lines[i];
            const std::size_t total = line.find(" 999999  ");
            FUZZ_CHECK(total != std::string_view::npos);
            const std::size_t gap = total + 7;
            FUZZ_CHECK(IsRecord(line.substr(0, gap)) && IsRecord(line.substr(gap + 2)));
            for (const std::string_view record : {line.substr(0, gap), line.substr(gap + 2)})
                ++(record == MissingRecord ? counts.Missing : counts.Values);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const int period = data[0] % 2 ? 5 : 60;
    const std::size_t taps = data[1] % 7 + 1;
    const bool replace = data[2] % 2 != 0;
    const bool cutShort = data[2] / 2 % 2 != 0;
    FilterCoefs.assign(taps, 1.0 / static_cast<double>(taps));
    FilterCoefTexts.assign(taps, "x");
    ClearFilterWindow();

    const fs::path out = ScratchDir() / "out";
    fs::remove_all(out);
    std::vector<std::string> opened;
    bool failed = false;
    TWriteSummary summary;
    {
        TIntermagnetDataFile writer(period, "OBS", "XYZF", "GIN", "COLA", "LONG", "DECBAS");
        writer.FExt = "OBS";
        writer.SetBaseDir(out.string());
        writer.SetReplace(replace);
        writer.OnOpenFile = [&](TDataFile&, const std::string& name) { opened.push_back(name); };
        std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
        try {
            std::string record;
            for (std::size_t count = 0; !rest.empty() && count < MaxLines; ++count) {
                const std::size_t end = rest.find('\n');
                const std::string_view line = rest.substr(0, end);
                rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
                TDateTime time = 0;
                std::array<double, 3> values{};
                if (ParseLine(line, time, values))
                    writer.WriteData(values, time, record);
            }
            if (cutShort)
                writer.SetCutShort();
            writer.Finish();
        } catch (const std::exception&) {
            failed = true; // the writer gives its file up
        }
        summary = writer.Summary();
    }

    std::set<std::string> finals;
    TRecordCounts counts;
    if (fs::exists(out))
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out)) {
            if (entry.is_directory())
                continue;
            const std::string name = entry.path().filename().string();
            FUZZ_CHECK(name.front() != '.'); // no temporary file stays
            CheckDayFile(entry.path(), period, counts);
            finals.insert(entry.path().string());
        }
    // Every file opened is there under its final name, but the one a failure gave
    // up; a run never opens a name twice, nor puts a part beside its own file.
    const std::set<std::string> names(opened.begin(), opened.end());
    FUZZ_CHECK(names.size() == opened.size());
    FUZZ_CHECK(summary.KeptBeside.empty());
    FUZZ_CHECK(summary.FilesWritten == static_cast<int>(finals.size()));
    FUZZ_CHECK(summary.ValuesWritten == counts.Values && summary.GridTimesMissing == counts.Missing);
    for (std::size_t i = 0; i < opened.size(); ++i)
        FUZZ_CHECK(finals.count(opened[i]) == 1 || (failed && i + 1 == opened.size()));
    FUZZ_CHECK(finals.size() <= names.size());
    FilterCoefs.clear();
    FilterCoefTexts.clear();
    ClearFilterWindow();
    return 0;
}
