// SPDX-License-Identifier: BSD-3-Clause
#include "engine/miniseedrecord.h"

#include <libmseed.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

static_assert(LIBMSEED_VERSION[0] == '2' && LIBMSEED_VERSION[1] == '.', "the miniSEED input is written for libmseed 2.x");

namespace {

constexpr std::size_t FixedHeaderLength = 48;
// libmseed reads a blockette's type and next offset (4 bytes) at an offset it has only checked
// against the length it was given: it is given this much less than there is, and a record is
// parsed from a copy with this much zeroed behind it.
constexpr std::size_t ReadAhead = 8;

// The library logs to standard output unless told otherwise; the messages made here say what went wrong.
void Quiet(char*) {}

void SetUpLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ms_loginit(Quiet, nullptr, Quiet, nullptr);
        // Byte orders and encodings from the records alone, never from environment variables.
        MS_UNPACKHEADERBYTEORDER(-1);
        MS_UNPACKDATABYTEORDER(-1);
        MS_UNPACKENCODINGFORMAT(-1);
        MS_UNPACKENCODINGFALLBACK(-1);
    });
}

struct TRecordFree {
    void operator()(MSRecord* msr) const
    {
        msr->record = nullptr; // the bytes are ours
        msr_free(&msr);
    }
};
using TRecordPtr = std::unique_ptr<MSRecord, TRecordFree>;

bool IsDigitOrBlank(unsigned char c)
{
    return (c >= '0' && c <= '9') || c == ' ' || c == 0;
}

// The fixed header's signature (libmseed's MS_ISVALIDHEADER, on unsigned bytes): a sequence
// number of digits or blanks, a quality indicator, and an hour, minute and second in range.
bool PlausibleHeader(std::string_view bytes)
{
    if (bytes.size() < FixedHeaderLength)
        return false;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    for (int i = 0; i < 6; ++i)
        if (!IsDigitOrBlank(b[i]))
            return false;
    const char quality = static_cast<char>(b[6]);
    return (quality == 'D' || quality == 'R' || quality == 'Q' || quality == 'M') && (b[7] == ' ' || b[7] == 0) &&
           b[24] <= 23 && b[25] <= 59 && b[26] <= 60;
}

// A copy of the record with zeros behind it, for the library to read as it does.
class TPaddedRecord {
public:
    explicit TPaddedRecord(std::string_view record)
        : FBytes(record.size() + ReadAhead, '\0')
    {
        std::memcpy(FBytes.data(), record.data(), record.size());
    }
    char* Data() { return FBytes.data(); }
    int Length() const { return static_cast<int>(FBytes.size() - ReadAhead); }

private:
    std::vector<char> FBytes;
};

std::uint16_t Read16(const char* p, bool swap)
{
    std::uint16_t value = 0;
    std::memcpy(&value, p, 2);
    return swap ? static_cast<std::uint16_t>(value << 8 | value >> 8) : value;
}

// The header's byte order is not this machine's: its year and day of the year do not read
// as such, as the library decides it.
bool HeaderSwapped(const char* record)
{
    const std::uint16_t year = Read16(record + 20, false), day = Read16(record + 22, false);
    return !(year >= 1900 && year <= 2100 && day >= 1 && day <= 366);
}

// Whether the library's detection of a record over `seen` bytes could come out otherwise with
// more of them: its walk along the blockettes reaches past them before it finds a Blockette
// 1000 or a broken link. A record is then told only once more bytes have come, so that a file
// fed in pieces reads as the whole file does.
bool DetectionNeedsMore(std::string_view bytes, int seen)
{
    const bool swap = HeaderSwapped(bytes.data());
    std::uint32_t offset = Read16(bytes.data() + 46, swap);
    while (offset != 0) {
        if (static_cast<int>(offset) + 8 > seen)
            return true;
        const std::uint16_t type = Read16(bytes.data() + offset, swap);
        const std::uint16_t next = Read16(bytes.data() + offset + 2, swap);
        if (type == 1000 || (next != 0 && (next < 4 || static_cast<std::uint32_t>(next - 4) <= offset)))
            return false;
        offset = next; // a link always leads further on: the walk ends
    }
    return false;
}

// The library copies a Blockette 2000 of its stated length less 4 bytes: one that states 1 to 3
// would have it copy 64 KiB from a record of a few hundred bytes. Walks the blockettes as it does.
bool BlockettesSafe(const char* record, int length)
{
    const bool swap = HeaderSwapped(record);
    std::uint32_t offset = Read16(record + 46, swap);
    for (int guard = 0; offset != 0 && static_cast<int>(offset) < length && guard < length; ++guard) {
        const std::uint16_t type = Read16(record + offset, swap);
        const std::uint16_t next = Read16(record + offset + 2, swap);
        std::uint32_t blocketteLength = 0;
        switch (type) {
        case 100: case 1000: case 1001: case 500: case 395: case 400: case 200: case 201:
        case 300: case 310: case 320: case 390:
            blocketteLength = 4; // any length the chain check below accepts
            break;
        case 2000:
            blocketteLength = Read16(record + offset + 4, swap);
            if (blocketteLength >= 1 && blocketteLength <= 3)
                return false;
            break;
        default:
            break;
        }
        if (blocketteLength == 0 || static_cast<int>(offset + blocketteLength) > length)
            return true; // the library stops here too
        if (next != 0 && (next <= offset || next > length))
            return true;
        offset = next;
    }
    return true;
}

// The record's header (and blockettes), without its samples; null with why on failure.
TRecordPtr UnpackHead(TPaddedRecord& record, std::string& why)
{
    SetUpLibrary();
    if (!BlockettesSafe(record.Data(), record.Length())) {
        why = "it holds a Blockette 2000 shorter than its own header";
        return nullptr;
    }
    MSRecord* msr = nullptr;
    const int result = msr_unpack(record.Data(), record.Length(), &msr, 0, 0);
    TRecordPtr owned(msr);
    if (result != MS_NOERROR) {
        why = std::string("its header cannot be read (libmseed: ") + ms_errorstr(result) + ")";
        return nullptr;
    }
    if (owned->starttime == HPTERROR) {
        why = "its start time cannot be read";
        return nullptr;
    }
    return owned;
}

int SampleSize(int encoding)
{
    switch (encoding) {
    case DE_INT16:
        return 2;
    case DE_INT32:
    case DE_FLOAT32:
        return 4;
    case DE_FLOAT64:
        return 8;
    default:
        return 0; // Steim frames: the decoder keeps to the record
    }
}

std::uint32_t ReadWord(const unsigned char* p, bool bigEndian)
{
    return bigEndian ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3])
                     : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
}

// The samples of a record, times scale when given (integer encodings); checked alone without it.
bool DecodeSamples(std::string_view bytes, const TMiniSeedScale* scale, std::vector<double>& values, std::string& why);

constexpr double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int ExactPowers = 22;

} // namespace

std::string TMiniSeedHead::SourceName() const
{
    return Network + "." + Station + "." + Location + "." + Channel;
}

bool IsMiniSeed(std::string_view head)
{
    if (!PlausibleHeader(head))
        return false;
    SetUpLibrary();
    const std::size_t length = std::min<std::size_t>(head.size(), MAXRECLEN);
    return ms_detect(head.data(), static_cast<int>(length - ReadAhead)) > 0;
}

bool MayBeginMiniSeed(std::string_view head)
{
    const auto* b = reinterpret_cast<const unsigned char*>(head.data());
    for (std::size_t i = 0; i < std::min<std::size_t>(head.size(), 6); ++i)
        if (!IsDigitOrBlank(b[i]))
            return false;
    return head.size() < 7 || b[6] == 'D' || b[6] == 'R' || b[6] == 'Q' || b[6] == 'M';
}

std::size_t NextMiniSeedHeader(std::string_view bytes, std::size_t from)
{
    for (std::size_t at = from; at < bytes.size(); ++at) {
        // A sequence number's first byte is a digit, a blank or a zero: most bytes are passed at once.
        if (!IsDigitOrBlank(static_cast<unsigned char>(bytes[at])))
            continue;
        if (bytes.size() - at < FixedHeaderLength || PlausibleHeader(bytes.substr(at)))
            return at;
    }
    return bytes.size();
}

TMiniSeedRead ReadMiniSeedHead(std::string_view bytes, bool atEnd, TMiniSeedHead& head, std::string& why)
{
    if (bytes.size() < FixedHeaderLength + ReadAhead) {
        if (!atEnd)
            return TMiniSeedRead::NeedMore;
        why = "no record: the file ends with " + std::to_string(bytes.size()) + " bytes that cannot be one";
        return TMiniSeedRead::NotRecord;
    }
    if (!PlausibleHeader(bytes)) {
        why = "no record begins there";
        return TMiniSeedRead::NotRecord;
    }
    SetUpLibrary();
    const std::size_t seen = std::min<std::size_t>(bytes.size(), MAXRECLEN);
    if (!atEnd && bytes.size() < MAXRECLEN && DetectionNeedsMore(bytes, static_cast<int>(seen - ReadAhead)))
        return TMiniSeedRead::NeedMore;
    int length = ms_detect(bytes.data(), static_cast<int>(seen - ReadAhead));
    if (length < 0) {
        why = "its blockettes cannot be read";
        return TMiniSeedRead::NotRecord;
    }
    if (length == 0) {
        // No Blockette 1000 and no next header yet: the record reaches to the next one, or to the end.
        if (!atEnd && bytes.size() < MAXRECLEN)
            return TMiniSeedRead::NeedMore;
        if (!atEnd || bytes.size() < MINRECLEN || bytes.size() > MAXRECLEN) {
            why = "its length cannot be told (no Blockette 1000)";
            return TMiniSeedRead::NotRecord;
        }
        length = static_cast<int>(bytes.size());
    }
    if (length < MINRECLEN || length > MAXRECLEN) {
        why = "its length " + std::to_string(length) + " is out of range";
        return TMiniSeedRead::NotRecord;
    }
    const auto recordLength = static_cast<std::size_t>(length);
    if (recordLength > bytes.size()) {
        if (!atEnd)
            return TMiniSeedRead::NeedMore;
        why = "the file ends inside a record, at " + std::to_string(bytes.size()) + " of its " +
              std::to_string(recordLength) + " bytes";
        return TMiniSeedRead::NotRecord;
    }
    TPaddedRecord record(bytes.substr(0, recordLength));
    const TRecordPtr msr = UnpackHead(record, why);
    if (!msr)
        return TMiniSeedRead::NotRecord;
    head.Length = recordLength;
    head.Network = msr->network;
    head.Station = msr->station;
    head.Location = msr->location;
    head.Channel = msr->channel;
    head.StartMicroseconds = msr->starttime;
    head.SampleRate = msr->samprate;
    head.SampleCount = msr->samplecnt;
    head.Encoding = msr->Blkt1000 ? msr->encoding : -1;
    return TMiniSeedRead::Record;
}

bool IsReadableEncoding(int encoding)
{
    return IsIntegerEncoding(encoding) || encoding == DE_FLOAT32 || encoding == DE_FLOAT64;
}

bool IsIntegerEncoding(int encoding)
{
    return encoding == DE_INT16 || encoding == DE_INT32 || encoding == DE_STEIM1 || encoding == DE_STEIM2;
}

std::string EncodingName(int encoding)
{
    if (encoding < 0)
        return "none given (no Blockette 1000)";
    SetUpLibrary();
    return std::to_string(encoding) + " (" + ms_encodingstr(static_cast<char>(encoding)) + ")";
}

double ScaledCount(std::int32_t count, const TMiniSeedScale& scale)
{
    // The common scale, a power of ten: the count as it is, once multiplied or divided.
    if (scale.Mantissa == 1 && scale.Exponent >= -ExactPowers && scale.Exponent <= ExactPowers)
        return scale.Exponent < 0 ? count / PowersOfTen[-scale.Exponent] : count * PowersOfTen[scale.Exponent];
    const __int128 product = static_cast<__int128>(count) * scale.Mantissa;
    const __int128 magnitude = product < 0 ? -product : product;
    // Both factors exact in a double: one rounding, as a decimal text's reading rounds.
    if (magnitude <= (static_cast<__int128>(1) << 53) && scale.Exponent >= -ExactPowers &&
        scale.Exponent <= ExactPowers) {
        const double exact = static_cast<double>(product);
        return scale.Exponent < 0 ? exact / PowersOfTen[-scale.Exponent] : exact * PowersOfTen[scale.Exponent];
    }
    // Otherwise the decimal product read as a text, rounded once by the library.
    char text[64];
    char* end = text + sizeof text;
    char* digits = end;
    unsigned __int128 rest = static_cast<unsigned __int128>(magnitude);
    do {
        *--digits = static_cast<char>('0' + static_cast<int>(rest % 10));
        rest /= 10;
    } while (rest != 0);
    std::string number = (product < 0 ? "-" : "") + std::string(digits, end) + "e" + std::to_string(scale.Exponent);
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the doubles either way: too large is infinite (written as missing), too small is zero.
        const double magnitude = scale.Exponent > 0 ? HUGE_VAL : 0.0;
        return product < 0 ? -magnitude : magnitude;
    }
    return value;
}

bool DecodeMiniSeedValues(std::string_view bytes, const TMiniSeedScale& scale, std::vector<double>& values,
                          std::string& why)
{
    return DecodeSamples(bytes, &scale, values, why);
}

bool CheckMiniSeedSamples(std::string_view bytes, std::size_t& count, std::string& why)
{
    std::vector<double> none;
    if (!DecodeSamples(bytes, nullptr, none, why))
        return false;
    count = none.size();
    return true;
}

namespace {

bool DecodeSamples(std::string_view bytes, const TMiniSeedScale* scale, std::vector<double>& values, std::string& why)
{
    TPaddedRecord record(bytes);
    TRecordPtr msr = UnpackHead(record, why);
    if (!msr)
        return false;
    const int encoding = msr->Blkt1000 ? msr->encoding : -1;
    if (!IsReadableEncoding(encoding)) {
        why = "its encoding " + EncodingName(encoding) + " is not one that is read";
        return false;
    }
    // The library reads as many plain samples as the header counts, wherever the record ends.
    const int dataOffset = msr->fsdh->data_offset;
    const std::int64_t dataEnd = dataOffset + msr->samplecnt * SampleSize(encoding);
    if (dataOffset < static_cast<int>(FixedHeaderLength) || dataOffset >= record.Length() || dataEnd > record.Length()) {
        why = "its data (from byte " + std::to_string(dataOffset) + ", " + std::to_string(msr->samplecnt) +
              " samples) lie outside the record";
        return false;
    }
    MSRecord* unpacked = msr.release();
    const int result = msr_unpack(record.Data(), record.Length(), &unpacked, 1, 0);
    msr.reset(unpacked);
    if (result != MS_NOERROR || msr->numsamples != msr->samplecnt) {
        why = encoding == DE_STEIM1 || encoding == DE_STEIM2
                  ? "its Steim frames do not decode to the " + std::to_string(msr->samplecnt) + " samples it counts"
                  : "its samples do not decode";
        return false;
    }
    const auto count = static_cast<std::size_t>(msr->numsamples);
    values.resize(count);
    if (!scale && msr->sampletype != 'i')
        return true; // checked: floating-point samples always decode
    if (msr->sampletype == 'i') {
        const auto* counts = static_cast<const std::int32_t*>(msr->datasamples);
        if ((encoding == DE_STEIM1 || encoding == DE_STEIM2) && count > 0) {
            // The frames carry the last sample too (the reverse integration constant): a frame
            // damaged in between decodes to other differences, and the last sample shows it.
            const auto* data = reinterpret_cast<const unsigned char*>(record.Data()) + dataOffset;
            const auto last = static_cast<std::int32_t>(ReadWord(data + 8, msr->byteorder != 0));
            if (counts[count - 1] != last) {
                why = "its Steim frames do not decode: the last sample " + std::to_string(counts[count - 1]) +
                      " is not the record's reverse integration constant " + std::to_string(last);
                return false;
            }
        }
        if (scale && scale->Mantissa == 1 && scale->Exponent < 0 && scale->Exponent >= -ExactPowers) {
            // The common scale, 10^-k nT: each count divided once, as ScaledCount does.
            const double divisor = PowersOfTen[-scale->Exponent];
            for (std::size_t i = 0; i < count; ++i)
                values[i] = counts[i] / divisor;
        } else if (scale) {
            for (std::size_t i = 0; i < count; ++i)
                values[i] = ScaledCount(counts[i], *scale);
        }
    } else if (msr->sampletype == 'f') {
        const auto* floats = static_cast<const float*>(msr->datasamples);
        for (std::size_t i = 0; i < count; ++i)
            values[i] = std::isfinite(floats[i]) ? static_cast<double>(floats[i]) : std::nan("");
    } else if (msr->sampletype == 'd') {
        const auto* doubles = static_cast<const double*>(msr->datasamples);
        for (std::size_t i = 0; i < count; ++i)
            values[i] = std::isfinite(doubles[i]) ? doubles[i] : std::nan("");
    } else {
        why = "its samples are not numbers";
        return false;
    }
    return true;
}

} // namespace
