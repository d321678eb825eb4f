#pragma once

#include <cstddef>
#include <string>
#include <wx/string.h>
#include <wx/xml/xml.h>

namespace qv {

// The bytes of an XML script file holding the tree under `root`: the declaration line, the
// elements indented by four spaces per level, one line feed at the end, UTF-8 without a
// byte-order mark. In text and attribute values "<" and ">" are escaped and "&" is escaped
// unless "amp;" follows it; attribute values also escape the double quotation mark; every other
// character, line breaks included, is written as it is, except the characters an XML file
// cannot carry, which become U+FFFD.
std::string renderDocument(const wxXmlNode& root);

// The character at `index`, a surrogate pair counting as one; moves `index` past it. A
// surrogate without its partner is returned as it is.
char32_t nextCodePoint(const wxString& text, std::size_t& index);

// Whether an XML 1.0 document can hold `c`.
bool isXmlCharacter(char32_t c);

} // namespace qv
