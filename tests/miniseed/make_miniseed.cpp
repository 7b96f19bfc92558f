// SPDX-License-Identifier: BSD-3-Clause
// make_miniseed: writes an IAGA-2002 one-second file's samples as miniSEED, one
// channel a column, as the tests do: a fixture for trying the miniSEED input by
// hand, and the fuzz target's seeds.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "miniseed/miniseedfixture.h"

namespace {

// Printed with exit code 2 when there are fewer than two paths, when an option is unknown, or when
// an option that takes a value comes last.
const char* const Usage =
    "usage: make_miniseed IAGA2002-SEC-FILE OUT [--float64] [--scale NT-PER-COUNT] [--length BYTES]\n"
    "                     [--channels LFH,LFE,LFZ,LFF] [--first N] [--shuffle SEED] [--files N]\n"
    "  Steim-2 counts of 0.01 nT by default; --first keeps the first N samples; --files N writes\n"
    "  OUT.1 ... OUT.N with the records dealt among them.\n";

// Splits at every comma without trimming: "LFH,,LFZ" gives "LFH", "" and "LFZ", and text without a
// comma gives one code.
std::vector<std::string> Codes(const std::string& text)
{
    std::vector<std::string> codes;
    std::size_t start = 0;
    for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        codes.push_back(text.substr(start, comma - start));
    codes.push_back(text.substr(start));
    return codes;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace miniseedfixture;
    if (argc < 3) {
        std::fputs(Usage, stderr);
        return 2;
    }
    try {
        TRecordSpec spec;
        std::vector<std::string> channels = {"LFH", "LFE", "LFZ", "LFF"};
        std::size_t first = 0, files = 1;
        long shuffle = -1;
        // Options start after the two paths; hasValue keeps a valued option from reading past the
        // end of argv.
        for (int i = 3; i < argc; ++i) {
            const std::string option = argv[i];
            const bool hasValue = i + 1 < argc;
            if (option == "--float64")
                spec.Encoding = TEncoding::Float64;
            else if (option == "--scale" && hasValue)
                spec.Scale = std::atof(argv[++i]);
            else if (option == "--length" && hasValue)
                spec.Length = std::atoi(argv[++i]);
            else if (option == "--channels" && hasValue)
                channels = Codes(argv[++i]);
            else if (option == "--first" && hasValue)
                first = static_cast<std::size_t>(std::atol(argv[++i]));
            else if (option == "--shuffle" && hasValue)
                shuffle = std::atol(argv[++i]);
            else if (option == "--files" && hasValue)
                files = static_cast<std::size_t>(std::atol(argv[++i]));
            else {
                std::fputs(Usage, stderr);
                return 2;
            }
        }
        TSeries series = ReadIaga2002Seconds(argv[1], channels);
        // The default of 0 keeps every sample; channels no longer than N are left as they are.
        if (first > 0)
            for (TChannel& channel : series.Channels)
                if (channel.Values.size() > first)
                    channel.Values.resize(first);
        std::vector<TRecord> records = Records(series, spec);
        // A negative seed, the default -1, keeps the records in channel order and, within a
        // channel, in time order.
        if (shuffle >= 0)
            records = Shuffled(std::move(records), static_cast<unsigned>(shuffle));
        const std::string out = argv[2];
        // With 0 or 1 files, a single file is written at OUT; with N files, records are dealt out,
        // so 5 records over 2 files put the 1st, 3rd and 5th in OUT.1 and the 2nd and 4th in
        // OUT.2.
        if (files <= 1) {
            WriteFile(out, Bytes(records));
        } else {
            const std::vector<std::string> parts = Split(records, files);
            for (std::size_t i = 0; i < parts.size(); ++i)
                WriteFile(out + "." + std::to_string(i + 1), parts[i]);
        }
        std::fprintf(stderr, "make_miniseed: %zu records\n", records.size());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_miniseed: %s\n", e.what());
        return 1;
    }
}
