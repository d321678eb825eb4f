#include "xmlout/XmlTree.h"

#include <charconv>
#include <memory>

namespace qv {

namespace {

// Decimal digits with a minus sign when negative, zero-padded to at least `width` characters
// sign included.
wxString paddedDecimal(std::int64_t value, std::size_t width) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const std::size_t length = static_cast<std::size_t>(result.ptr - digits);
    const std::size_t sign = value < 0 ? 1 : 0;
    const std::size_t zeros = length < width ? width - length : 0;
    wchar_t text[48];
    std::size_t at = 0;
    if (sign != 0) {
        text[at++] = L'-';
    }
    for (std::size_t i = 0; i < zeros; ++i) {
        text[at++] = L'0';
    }
    for (std::size_t i = sign; i < length; ++i) {
        text[at++] = static_cast<wchar_t>(digits[i]);
    }
    return wxString(text, at);
}

} // namespace

wxXmlNode* prependElement(wxXmlNode& parent, const wxString& name) {
    auto element = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, name);
    parent.InsertChild(element.get(), parent.GetChildren());
    return element.release();
}

void prependTextElement(wxXmlNode& parent, const wxString& name, const wxString& text) {
    wxXmlNode* element = prependElement(parent, name);
    static const wxString kTextNodeName = wxS("text");
    auto textNode = std::make_unique<wxXmlNode>(wxXML_TEXT_NODE, kTextNodeName, text);
    element->InsertChild(textNode.get(), element->GetChildren());
    textNode.release();
}

wxString decimalText(std::int64_t value) {
    return paddedDecimal(value, 0);
}

wxString sizeText(std::int64_t size) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(size),
                                      std::chars_format::fixed, 6);
    return wxString::FromAscii(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

wxString dateText(const wxDateTime& date) {
    const wxDateTime::Tm tm = date.GetTm(wxDateTime::Local);
    return paddedDecimal(tm.year, 4) + wxS("-") + paddedDecimal(tm.mon + 1, 2) + wxS("-") +
           paddedDecimal(tm.mday, 2);
}

} // namespace qv
