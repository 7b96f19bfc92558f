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
    for (; i < body.size(); ++i) {
        if (IsDigit(body[i]))
            ++digits;
        else if (body[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (digits == 0)
        return false;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < body.size() && IsDigit(body[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    if (i != body.size())
        return false;

    const std::string_view unsignedPart = body.substr(mantissa);
    double parsed = 0;
    const auto [ptr, ec] = std::from_chars(unsignedPart.data(), unsignedPart.data() + unsignedPart.size(), parsed,
                                           std::chars_format::general);
    if (ec != std::errc() || ptr != unsignedPart.data() + unsignedPart.size())
        return false;
    value = negative ? -parsed : parsed;
    return true;
}
