#pragma once

// The UTF-8 encoder of the tests and the fuzz targets, written out on its own so that what they
// expect does not come from the codec they check. Header only: the fuzz targets, which have no
// test library, use it too.

#include <string>
#include <string_view>
#include <wx/string.h>

namespace qv::test {

// Appends the UTF-8 form of `c` (at most U+10FFFF); a surrogate gets its three-byte form.
inline void appendTestUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The UTF-8 form of code units as the decoders give it: a high and a low surrogate side by side
// are one character, any other unit (a surrogate without its partner too) its own.
template <class Unit> std::string testUtf8OfUnits(const Unit* units, std::size_t length) {
    std::string result;
    for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<char32_t>(units[i]);
        const auto next = i + 1 < length ? static_cast<char32_t>(units[i + 1]) : 0;
        if (c >= 0xD800 && c <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
            ++i;
        }
        appendTestUtf8(result, c);
    }
    return result;
}

inline std::string testUtf8OfUnits(std::u32string_view units) {
    return testUtf8OfUnits(units.data(), units.size());
}

inline std::string testUtf8OfUnits(const wxString& text) {
    return testUtf8OfUnits(text.wc_str(), text.length());
}

} // namespace qv::test
