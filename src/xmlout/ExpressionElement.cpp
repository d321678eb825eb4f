#include "xmlout/DocumentSaver.h"
#include "xmlout/ElementWriters.h"
#include "xmlout/ScriptWriter.h"
#include "xmlout/XmlTree.h"

namespace qv {

namespace {

// Search and replacement texts carry "&", line breaks and the characters XML cannot hold as
// "&#<decimal>;". One pass, so the ampersands it inserts are never rewritten again.
wxString substituteCharacters(const wxString& text) {
    wxString result;
    result.reserve(text.length());
    for (std::size_t i = 0; i < text.length();) {
        const std::size_t start = i;
        const char32_t c = nextCodePoint(text, i);
        if (c == '&' || c == '\r' || c == '\n' || !isXmlCharacter(c)) {
            result += "&#" + decimalText(c) + ";";
        } else {
            result += text.substr(start, i - start);
        }
    }
    return result;
}

void addAttributeIf(wxXmlNode& element, bool condition, const wxString& name,
                    const wxString& value) {
    if (condition) {
        element.AddAttribute(name, value);
    }
}

} // namespace

bool writeExpressionElement(const Expression& expression, wxXmlNode& parent) {
    wxXmlNode& element = *prependElement(parent, "kt_qv_info");
    prependTextElement(element, makeElementName("Replace_string"),
                       substituteCharacters(expression.replaceText));
    prependTextElement(element, makeElementName("Search_string"),
                       substituteCharacters(expression.searchText));
    if (!expression.comment.empty()) {
        prependTextElement(element, "comment", expression.comment);
    }

    addAttributeIf(element, !expression.caseSensitive, makeElementName("Case_sensitive"), "0");
    addAttributeIf(element, expression.wholeWord, makeElementName("Whole Word"), "1");
    addAttributeIf(element, expression.regularExpression, makeElementName("Regular Expression"),
                   "1");
    addAttributeIf(element, expression.ignoreWhitespace, makeElementName("Ignore Whitespace"), "1");
    addAttributeIf(element, expression.htmlMode, makeElementName("HTML Mode"), "1");
    addAttributeIf(element, expression.ignored, "ignored", "1");
    addAttributeIf(element, expression.repeatCount > 1, "repeat",
                   decimalText(expression.repeatCount));
    addAttributeIf(element, expression.operation > 0, "operation",
                   decimalText(expression.operation));
    return true;
}

} // namespace qv
