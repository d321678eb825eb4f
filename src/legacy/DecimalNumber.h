#pragma once

#include <cstdint>
#include <limits>

namespace qv {

// A decimal number as the C library's base-10 conversions read it in the "C" locale: ASCII
// white space, then an optional sign, then digits. The readers below clamp it as a system whose
// `long` has 32 bits does, whatever this system's `long` is.
template <typename Char> struct DecimalNumber {
    bool negative = false;
    bool tooLarge = false;       // the magnitude does not fit into 64 bits
    std::uint64_t magnitude = 0; // valid unless tooLarge
    const Char* end = nullptr;   // after the last digit; the text's start when there are none
    bool hasDigits = false;

    static DecimalNumber scan(const Char* begin, const Char* limit) {
        DecimalNumber number;
        number.end = begin;
        const Char* p = begin;
        while (p < limit && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) {
            ++p;
        }
        if (p < limit && (*p == '+' || *p == '-')) {
            number.negative = *p == '-';
            ++p;
        }
        const Char* digits = p;
        constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
        for (; p < limit && *p >= '0' && *p <= '9'; ++p) {
            const auto digit = static_cast<std::uint64_t>(*p - '0');
            if (number.magnitude > (kMax - digit) / 10) {
                number.tooLarge = true;
            } else {
                number.magnitude = number.magnitude * 10 + digit;
            }
        }
        if (p != digits) {
            number.end = p;
            number.hasDigits = true;
        }
        return number;
    }

    // Whether the readers below give the number as written (no clamp, no wrap).
    bool fitsSigned32() const { return fits(std::numeric_limits<std::int32_t>::max()); }
    bool fitsSigned64() const { return fits(std::numeric_limits<std::int64_t>::max()); }
    bool fitsUnsigned32() const {
        return !tooLarge && magnitude <= std::numeric_limits<std::uint32_t>::max() &&
               !(negative && magnitude != 0);
    }

    // As strtol and wcstol read it: clamped to the 32-bit limits.
    std::int32_t toSigned32() const {
        constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int32_t>::max();
        if (negative) {
            return tooLarge || magnitude > kMaxPositive + 1
                       ? std::numeric_limits<std::int32_t>::min()
                       : static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
        }
        return tooLarge || magnitude > kMaxPositive ? std::numeric_limits<std::int32_t>::max()
                                                    : static_cast<std::int32_t>(magnitude);
    }

    // As wcstoul reads it: an out-of-range magnitude gives the largest value, whatever the sign;
    // otherwise a minus sign negates modulo 2 to the 32nd.
    std::uint32_t toUnsigned32() const {
        constexpr std::uint64_t kMaxValue = std::numeric_limits<std::uint32_t>::max();
        if (tooLarge || magnitude > kMaxValue) {
            return std::numeric_limits<std::uint32_t>::max();
        }
        const auto value = static_cast<std::uint32_t>(magnitude);
        return negative ? static_cast<std::uint32_t>(0u - value) : value;
    }

    // As wcstoll reads it: clamped to the 64-bit limits.
    std::int64_t toSigned64() const {
        constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
        if (negative) {
            return tooLarge || magnitude > kMaxPositive ? std::numeric_limits<std::int64_t>::min()
                                                        : -static_cast<std::int64_t>(magnitude);
        }
        return tooLarge || magnitude > kMaxPositive ? std::numeric_limits<std::int64_t>::max()
                                                    : static_cast<std::int64_t>(magnitude);
    }

private:
    bool fits(std::uint64_t maxPositive) const {
        return !tooLarge && magnitude <= (negative ? maxPositive + 1 : maxPositive);
    }
};

} // namespace qv
