#pragma once

#include <cstddef>
#include <wx/string.h>

namespace qv {

// Case folding for the ASCII letters A to Z only: legacy scripts compare their keywords this
// way, whatever the user's locale.
template <typename Char> constexpr Char lowerAscii(Char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

inline bool sameIgnoringAsciiCase(const wxString& text, const wxString& other) {
    if (text.length() != other.length()) {
        return false;
    }
    for (std::size_t i = 0; i < text.length(); ++i) {
        if (lowerAscii(text[i].GetValue()) != lowerAscii(other[i].GetValue())) {
            return false;
        }
    }
    return true;
}

} // namespace qv
