// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// What the targets that run imfconvert share: samples made from fuzz bytes,
// written as the line format or as an IAGA-2002 one-second file, a settings
// file of the test station, and a run of imfconvert in this process whose
// output files are read back.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/imfconvert_app.h"
#include "datafiles/filter.h"
#include "fuzzcheck.h"
#include "settings/stationsettings.h"
#include "util/datetime.h"

namespace fuzzrun {

namespace fs = std::filesystem;

// One second of three field components, in hundredths of nT.
struct TFuzzSample {
    std::int64_t Second = 0; // of 2024-03-15, from 00:00:00
    std::array<int, 3> Hundredths{};
};

// Samples in time order from the bytes, four a sample: a step forward of one
// second (now and then a few more, a gap) and three values near a station's
// field that both formats hold.
inline std::vector<TFuzzSample> SamplesOf(const std::uint8_t* data, std::size_t size, std::size_t maxSamples)
{
    std::vector<TFuzzSample> samples;
    if (size == 0)
        return samples;
    std::int64_t second = 10 * 3600 + data[0] * 7;
    for (std::size_t at = 1; at + 4 <= size && samples.size() < maxSamples; at += 4) {
        const std::uint8_t step = data[at];
        second += (step & 7) == 0 ? 1 + step / 8 % 90 : 1;
        if (second >= 86400)
            break;
        TFuzzSample sample;
        sample.Second = second;
        const int base[3] = {1731000, -41500, 4647800};
        for (int j = 0; j < 3; ++j) {
            const int swing = static_cast<std::int8_t>(data[at + 1 + j]);
            sample.Hundredths[j] = base[j] + swing * (step & 0x80 ? 997 : 3);
        }
        samples.push_back(sample);
    }
    return samples;
}

inline std::string Hundredths(int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s%d.%02d", value < 0 ? "-" : "", std::abs(value) / 100, std::abs(value) % 100);
    return text;
}

inline std::string LineFormat(const std::vector<TFuzzSample>& samples)
{
    std::string text;
    for (const TFuzzSample& s : samples) {
        char line[96];
        std::snprintf(line, sizeof line, "2024 03 15 %02d %02d %02d ", static_cast<int>(s.Second / 3600),
                      static_cast<int>(s.Second / 60 % 60), static_cast<int>(s.Second % 60));
        text += line + Hundredths(s.Hundredths[0]) + " " + Hundredths(s.Hundredths[1]) + " " +
                Hundredths(s.Hundredths[2]) + "\n";
    }
    return text;
}

// An IAGA-2002 one-second file of station TST, F not recorded; crlf: CR LF line ends.
inline std::string Iaga2002Format(const std::vector<TFuzzSample>& samples, bool crlf)
{
    const char* const header[] = {
        " Format                 IAGA-2002                                    |",
        " Source of Data         Test Institute                               |",
        " Station Name           Teststation                                  |",
        " IAGA CODE              TST                                          |",
        " Geodetic Latitude      56.100                                       |",
        " Geodetic Longitude     356.700                                      |",
        " Elevation              120                                          |",
        " Reported               XYZF                                         |",
        " Sensor Orientation     XYZF                                         |",
        " Digital Sampling       0.1 second                                   |",
        " Data Interval Type     Average 1-Second                             |",
        " Data Type              variation                                    |",
        "DATE       TIME         DOY     TSTX      TSTY      TSTZ      TSTF   |",
    };
    const char* const end = crlf ? "\r\n" : "\n";
    std::string text;
    for (const char* line : header)
        text += std::string(line) + end;
    for (const TFuzzSample& s : samples) {
        char line[96];
        std::snprintf(line, sizeof line, "2024-03-15 %02d:%02d:%02d.000 075    %10s%10s%10s  88888.00%s",
                      static_cast<int>(s.Second / 3600), static_cast<int>(s.Second / 60 % 60),
                      static_cast<int>(s.Second % 60), Hundredths(s.Hundredths[0]).c_str(),
                      Hundredths(s.Hundredths[1]).c_str(), Hundredths(s.Hundredths[2]).c_str(), end);
        text += line;
    }
    return text;
}

inline const char* const StationIni = "[Intermagnet]\n"
                                      "minuteor5seconds=0\n"
                                      "IDC=TST\n"
                                      "COMP=XYZF\n"
                                      "GIN=EDI\n"
                                      "COLA=0339\n"
                                      "LONG=3567\n"
                                      "DECBAS=000000\n"
                                      "[IAGA2002]\n"
                                      "SourceOfData=Test Institute\n"
                                      "StationName=Teststation\n"
                                      "Elevation=120\n"
                                      "SensorOrientation=XYZF\n"
                                      "DigitalSampling=0.1 second\n"
                                      "DataType=Variation\n"
                                      "[Filter]\n"
                                      "C0=0.1\nC1=0.2\nC2=0.4\nC3=0.2\nC4=0.1\n";

inline void WriteText(const fs::path& path, const std::string& text)
{
    WriteScratchFile(path, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

struct TRunResult {
    int Status = 0;
    std::string Err;
    std::map<std::string, std::string> Files; // path under the output folder, bytes
};

// imfconvert with the arguments and --out out (emptied first), prompts answered skip.
inline TRunResult Convert(std::vector<std::string> args, const fs::path& out)
{
    fs::remove_all(out);
    args.insert(args.begin(), {"--out", out.string() + "/", "--on-error", "skip"});
    std::istringstream in;
    std::ostringstream stdOut, stdErr;
    const TConsoleStreams streams{in, stdOut, stdErr, false, false, false};
    TRunResult result;
    result.Status = RunImfConvert(args, ScratchDir().string(), streams);
    result.Err = stdErr.str();
    ResetSettings();
    ClearFilterWindow();
    if (fs::exists(out))
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream file(entry.path(), std::ios::binary);
            result.Files[fs::relative(entry.path(), out).string()] =
                std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        }
    return result;
}

} // namespace fuzzrun
