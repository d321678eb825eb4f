#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace qv {

// The byte-order mark of UTF-8.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

inline bool startsWithUtf8Mark(const char* data, std::size_t length) {
    return length >= kUtf8Mark.size() && std::memcmp(data, kUtf8Mark.data(), kUtf8Mark.size()) == 0;
}

// The Unicode forms besides UTF-8 that a byte-order mark announces.
enum class WideForm {
    None,
    Utf16Le,
    Utf16Be,
    Utf32Le,
    Utf32Be,
};

// The form whose mark begins the data (the longer UTF-32 marks before UTF-16's); None for any
// other data, UTF-8 with its mark included.
WideForm wideFormOf(const char* data, std::size_t length);

// Appends the UTF-8 form of the units at the start of `data` (no mark) to `out`, and returns
// how many bytes it converted: a unit that is no character (a lone surrogate, a value beyond
// U+10FFFF, bytes left over at the end) becomes U+FFFD. Unless `final` says the
// data ends the file, a unit cut off at the end, and a high surrogate whose partner may follow,
// are left for the next piece. Adds to `replaced` (when given) how many U+FFFD it made.
std::size_t appendWideAsUtf8(const char* data, std::size_t length, WideForm form, bool final,
                             std::string& out, std::size_t* replaced = nullptr);

// The stable name of the form: "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE".
const char* wideFormName(WideForm form);

// Whether data without a mark is UTF-16 text: nearly every other byte is zero, in one byte
// order, as ASCII text is in UTF-16. `whole` tells that the data is the whole file.
bool looksLikeUnmarkedUtf16(const char* data, std::size_t length, bool whole);

// Whether the text begins, after a UTF-8 mark and blanks, with "<?xml": an XML file.
bool startsAsXml(const char* data, std::size_t length);

} // namespace qv
