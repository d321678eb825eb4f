#pragma once

#include "support/TestSupport.h"
#include "xmlout/DocumentSaver.h"

#include <string>
#include <string_view>
#include <wx/string.h>

namespace qv::test {

inline const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// The saved bytes of a root element after `build` has added its children.
template <class Build> std::string renderRootWith(Build build) {
    XmlTree tree("kt_qv_script");
    build(tree, tree.root());
    return renderDocument(tree.root());
}

// A whole document whose root holds `body` (its lines, each starting with a line feed).
inline std::string documentWith(const std::string& body) {
    return kDeclaration + "<kt_qv_script>" + body + "\n</kt_qv_script>\n";
}

inline std::string golden(const std::string& name) {
    return readBytes(fixturePath("xmlout/" + name));
}

// A text made of these code units, so tests can hold lone surrogates and other odd units.
inline wxString units(std::u32string_view text) {
    wxString result;
    for (const char32_t c : text) {
        result += wxUniChar(static_cast<wxUint32>(c));
    }
    return result;
}

// The same units as UTF-8 as the decoders give it: a high and a low surrogate side by side are
// one character, a surrogate without its partner keeps its three-byte form.
inline std::string utf8Units(std::u32string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (c < 0x80) {
            result += static_cast<char>(c);
        } else if (c < 0x800) {
            result += static_cast<char>(0xC0 | (c >> 6));
            result += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            result += static_cast<char>(0xE0 | (c >> 12));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            result += static_cast<char>(0xF0 | (c >> 18));
            result += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return result;
}

} // namespace qv::test
