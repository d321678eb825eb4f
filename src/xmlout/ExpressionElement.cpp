#include "xmlout/DocumentSaver.h"
#include "xmlout/ElementWriters.h"
#include "xmlout/ScriptWriter.h"
#include "xmlout/XmlTree.h"

#include <array>
#include <charconv>

namespace qv {

namespace {

constexpr std::array<bool, 128> keptAsciiTable() {
    std::array<bool, 128> table{};
    for (char32_t c = 0x20; c < 128; ++c) {
        table[c] = c != '&';
    }
    table['\t'] = true;
    return table;
}

constexpr std::array<bool, 128> kKeptAscii = keptAsciiTable();

// Whether a code unit stands for itself in a search or replacement text. Surrogates are
// looked at as pairs, elsewhere.
bool keepsUnit(char32_t unit) {
    if (unit < 128) {
        return kKeptAscii[unit];
    }
    return unit < 0xD800 || (unit >= 0xE000 && unit <= 0xFFFD) ||
           (unit >= 0x10000 && unit <= 0x10FFFF);
}

void appendCharacterReference(wxString& text, char32_t c) {
    // The references every multi-line text needs, ready made.
    switch (c) {
    case '\r':
        text.append(L"&#13;", 5);
        return;
    case '\n':
        text.append(L"&#10;", 5);
        return;
    case '&':
        text.append(L"&#38;", 5);
        return;
    default:
        break;
    }
    char digits[16];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(c));
    wchar_t reference[20] = {L'&', L'#'};
    std::size_t length = 2;
    for (const char* digit = digits; digit != result.ptr; ++digit) {
        reference[length++] = static_cast<wchar_t>(*digit);
    }
    reference[length++] = L';';
    text.append(reference, length);
}

// Search and replacement texts carry "&", line breaks and the characters XML cannot hold as
// "&#<decimal>;". One pass, so the ampersands it inserts are never rewritten again; the runs
// between those characters are copied whole.
wxString substituteCharacters(const wxString& text) {
    const std::wstring_view units = unitsOf(text);
    wxString result;
    // Room for the references of the line breaks of a text of lines of a few dozen characters.
    result.reserve(units.size() + units.size() / 4);
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < units.size();) {
        if (keepsUnit(static_cast<char32_t>(units[i]))) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        const char32_t c = nextCodePoint(units, i);
        if (c == '&' || c == '\r' || c == '\n' || !isXmlCharacter(c)) {
            result.append(units.data() + runStart, start - runStart);
            appendCharacterReference(result, c);
            runStart = i;
        }
    }
    result.append(units.data() + runStart, units.size() - runStart);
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
    // Made once: a script may hold hundreds of thousands of expressions.
    static const wxString kElement = wxS("kt_qv_info");
    static const wxString kSearchString = makeElementName(wxS("Search_string"));
    static const wxString kReplaceString = makeElementName(wxS("Replace_string"));
    static const wxString kComment = wxS("comment");
    static const wxString kCaseSensitive = makeElementName(wxS("Case_sensitive"));
    static const wxString kWholeWord = makeElementName(wxS("Whole Word"));
    static const wxString kRegularExpression = makeElementName(wxS("Regular Expression"));
    static const wxString kIgnoreWhitespace = makeElementName(wxS("Ignore Whitespace"));
    static const wxString kHtmlMode = makeElementName(wxS("HTML Mode"));
    static const wxString kIgnored = wxS("ignored");
    static const wxString kRepeat = wxS("repeat");
    static const wxString kOperation = wxS("operation");
    static const wxString kZero = wxS("0");
    static const wxString kOne = wxS("1");

    wxXmlNode& element = *prependElement(parent, kElement);
    prependTextElement(element, kReplaceString, substituteCharacters(expression.replaceText));
    prependTextElement(element, kSearchString, substituteCharacters(expression.searchText));
    if (!expression.comment.empty()) {
        prependTextElement(element, kComment, expression.comment);
    }

    addAttributeIf(element, !expression.caseSensitive, kCaseSensitive, kZero);
    addAttributeIf(element, expression.wholeWord, kWholeWord, kOne);
    addAttributeIf(element, expression.regularExpression, kRegularExpression, kOne);
    addAttributeIf(element, expression.ignoreWhitespace, kIgnoreWhitespace, kOne);
    addAttributeIf(element, expression.htmlMode, kHtmlMode, kOne);
    addAttributeIf(element, expression.ignored, kIgnored, kOne);
    if (expression.repeatCount > 1) {
        element.AddAttribute(kRepeat, decimalText(expression.repeatCount));
    }
    if (expression.operation > 0) {
        element.AddAttribute(kOperation, decimalText(expression.operation));
    }
    return true;
}

} // namespace qv
