/*
 * Formats integers, sizes and calendar days with std::to_chars, which takes no notice of the
 * locale.
 */
#include "xmlout/ValueText.h"

#include <charconv>
#include <wx/datetime.h>

namespace qv {

namespace {

// Decimal digits with a minus sign when negative, zero-padded to at least `width` characters
// sign included.
std::string paddedDecimal(std::int64_t value, std::size_t width) {
    // The longest 64-bit value takes 20 characters, sign included.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    std::string text(digits, result.ptr);
    // Zeros go in after the sign: -5 at width 4 gives "-005".
    const std::size_t sign = value < 0 ? 1 : 0;
    if (text.size() < width) {
        text.insert(sign, width - text.size(), '0');
    }
    return text;
}

} // namespace

std::string decimalText(std::int64_t value) {
    return paddedDecimal(value, 0);
}

std::string sizeText(std::int64_t size) {
    char buffer[64];
    // The conversion to double rounds sizes beyond 2^53 that it cannot hold exactly.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(size),
                                      std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

std::string dateText(const wxDateTime& date) {
    const wxDateTime::Tm tm = date.GetTm(wxDateTime::Local);
    // wxDateTime counts months from 0, so March is 2 and gives "03".
    return paddedDecimal(tm.year, 4) + "-" + paddedDecimal(tm.mon + 1, 2) + "-" +
           paddedDecimal(tm.mday, 2);
}

} // namespace qv
