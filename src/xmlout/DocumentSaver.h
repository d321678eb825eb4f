#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <wx/string.h>
#include <wx/xml/xml.h>

namespace qv {

// Takes the next piece of a document's bytes; false stops the saving.
using ChunkWriter = std::function<bool(const char* data, std::size_t length)>;

// Writes the bytes of an XML script file holding the tree under `root` to `write`, in pieces of
// a fixed buffer's size: the declaration line, the elements indented by four spaces per level,
// one line feed at the end, UTF-8 without a byte-order mark. In text and attribute values "<"
// and ">" are escaped and "&" is escaped unless "amp;" follows it; attribute values also escape
// the double quotation mark; every other character, line breaks included, is written as it is,
// except the characters an XML file cannot carry, which become U+FFFD. Returns false when
// `write` failed.
bool renderDocument(const wxXmlNode& root, const ChunkWriter& write);

// The same bytes as one string.
std::string renderDocument(const wxXmlNode& root);

// The code units of `text`, without a copy.
inline std::wstring_view unitsOf(const wxString& text) {
    return std::wstring_view(text.wc_str(), text.length());
}

// The character at `index`, a surrogate pair counting as one; moves `index` past it. A
// surrogate without its partner is returned as it is.
char32_t nextCodePoint(std::wstring_view text, std::size_t& index);

// Whether an XML 1.0 document can hold `c`.
bool isXmlCharacter(char32_t c);

} // namespace qv
