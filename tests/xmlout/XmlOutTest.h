#pragma once

#include "support/SavedForms.h"
#include "support/TestSupport.h"
#include "support/TestUtf8.h"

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

} // namespace qv::test
