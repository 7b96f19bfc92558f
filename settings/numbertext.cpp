// SPDX-License-Identifier: BSD-3-Clause
#include "settings/numbertext.h"

#include <charconv>
#include <string>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool TryTextToNumber(std::string_view text, double& value)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    const std::string_view body = text.substr(begin, end - begin);

    // Check the syntax by hand: from_chars alone would take "inf", "nan" and a
    // prefix such as "0.5" of "0.5x".
    std::size_t i = 0;
    bool negative = false;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
        negative = body[i] == '-';
        ++i;
    }
    const std::size_t mantissa = i;
    std::size_t digits = 0;
    bool point = false;
    long long integerDigits = 0;
    long long firstNonZero = -1; // count of digits before the first one that is not 0
    for (; i < body.size(); ++i) {
        if (IsDigit(body[i])) {
            if (firstNonZero < 0 && body[i] != '0')
                firstNonZero = static_cast<long long>(digits);
            ++digits;
            integerDigits += point ? 0 : 1;
        } else if (body[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return false;
    long long exponent = 0; // saturated far beyond any double's range
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        bool exponentNegative = false;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
            exponentNegative = body[i] == '-';
            ++i;
        }
        std::size_t exponentDigits = 0;
        while (i < body.size() && IsDigit(body[i])) {
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (body[i] - '0');
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
        if (exponentNegative)
            exponent = -exponent;
    }
    if (i != body.size())
        return false;

    const std::string_view unsignedPart = body.substr(mantissa);
    double parsed = 0;
    const auto [ptr, ec] = std::from_chars(unsignedPart.data(), unsignedPart.data() + unsignedPart.size(), parsed,
                                           std::chars_format::general);
    // Out of range only below the smallest subnormal or beyond the largest double;
    // the power of ten of the first digit that is not 0 tells which.
    if (ec == std::errc::result_out_of_range && firstNonZero >= 0 && integerDigits - 1 - firstNonZero + exponent < 0) {
        parsed = 0; // too small for even the smallest subnormal: it rounds to zero
    } else if (ec != std::errc() || ptr != unsignedPart.data() + unsignedPart.size()) {
        return false; // beyond the largest double
    }
    value = negative ? -parsed : parsed;
    return true;
}
