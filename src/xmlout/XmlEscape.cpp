/*
 * Escapes text for XML in two forms, as is or with character references. A table for each form
 * tells which ASCII characters stand for themselves: putSavedUnits() copies runs of these and
 * hands the rest to putEscaped(). The same tables and function fill the saved ASCII tables used
 * for UTF-8 text, which keeps wide and UTF-8 texts alike. putEscapedBytes() uses no form and
 * changes just the markup characters.
 */
#include "xmlout/XmlEscape.h"

#include "platform/TextCodec.h"

#include <charconv>
#include <cstdint>

namespace qv {

namespace {

// The ASCII characters each form copies as they are: those an XML file can carry, less the
// ones the saved form escapes.
constexpr std::array<bool, 128> keptAsciiTable(TextForm form) {
    std::array<bool, 128> table{};
    for (char32_t c = 0x20; c < 128; ++c) {
        table[c] = true;
    }
    table['\t'] = true;
    table['<'] = table['>'] = table['&'] = false;
    if (form == TextForm::AsIs) {
        // Line ends are plain text in this form; the other one turns them into references.
        table['\r'] = table['\n'] = true;
    }
    return table;
}

constexpr std::array<bool, 128> kKeptAsIs = keptAsciiTable(TextForm::AsIs);
constexpr std::array<bool, 128> kKeptWithReferences = keptAsciiTable(TextForm::CharacterReferences);

const std::array<bool, 128>& keptAscii(TextForm form) {
    return form == TextForm::AsIs ? kKeptAsIs : kKeptWithReferences;
}

// "&#<decimal>;" as it is saved, its ampersand escaped.
void putCharacterReference(ByteWriter& out, char32_t c) {
    // These cases give the same bytes as the general way below, without converting a number.
    switch (c) {
    case '\r':
        out.put("&amp;#13;");
        return;
    case '\n':
        out.put("&amp;#10;");
        return;
    case '&':
        out.put("&amp;#38;");
        return;
    default:
        break;
    }
    // The digits start at index 6, after "&amp;#", and one byte is held back for the semicolon: 31
    // gives "&amp;#31;".
    char reference[24] = {'&', 'a', 'm', 'p', ';', '#'};
    const auto result = std::to_chars(reference + 6, reference + sizeof reference - 1,
                                      static_cast<std::uint32_t>(c));
    *result.ptr = ';';
    out.put(std::string_view(reference, static_cast<std::size_t>(result.ptr + 1 - reference)));
}

SavedAsciiTable makeSavedAsciiTable(TextForm form) {
    SavedAsciiTable table{};
    for (char32_t c = 0; c < 128; ++c) {
        char saved[24];
        ByteWriter out(saved);
        if (keptAscii(form)[c]) {
            const char kept = static_cast<char>(c);
            out.put(std::string_view(&kept, 1));
        } else {
            putEscaped(out, c, form, std::wstring_view(), 1);
        }
        std::memcpy(table[c].bytes, saved, out.count());
        table[c].length = static_cast<unsigned char>(out.count());
    }
    if (form == TextForm::AsIs) {
        // Length 0 is a mark, not an empty text: what an ampersand becomes depends on the
        // characters after it, so the UTF-8 saver checks these itself and counts 1 or 5 bytes.
        table['&'].length = 0;
    }
    return table;
}

const SavedAsciiTable kSavedAsciiAsIs = makeSavedAsciiTable(TextForm::AsIs);
const SavedAsciiTable kSavedAsciiWithReferences =
    makeSavedAsciiTable(TextForm::CharacterReferences);

} // namespace

// `text` and `after`, the position just past `c`, matter just for an ampersand in the as-is form.
// Character 31 shows how the forms differ: a reference keeps its number, while as is it becomes
// the replacement character.
void putEscaped(ByteWriter& out, char32_t c, TextForm form, std::wstring_view text,
                std::size_t after) {
    if (c == '<') {
        out.put("&lt;");
    } else if (c == '>') {
        out.put("&gt;");
    } else if (form == TextForm::CharacterReferences &&
               (c == '&' || c == '\r' || c == '\n' || !isXmlCharacter(c))) {
        putCharacterReference(out, c);
    } else if (c == '&') {
        out.put(isEscapedAmpersand(text, after) ? "&" : "&amp;");
    } else {
        out.put(utf8Form(isXmlCharacter(c) ? c : kReplacementCharacter).view());
    }
}

const SavedAsciiTable& savedAsciiTable(TextForm form) {
    return form == TextForm::AsIs ? kSavedAsciiAsIs : kSavedAsciiWithReferences;
}

void putSavedUnits(std::wstring_view units, TextForm form, ByteWriter& out) {
    const std::array<bool, 128>& kept = keptAscii(form);
    const auto keeps = [&kept](wchar_t unit) {
        // Where wchar_t is signed, a negative unit would pass the comparison without the cast and
        // index before the table.
        return static_cast<char32_t>(unit) < 128 && kept[static_cast<char32_t>(unit)];
    };
    for (std::size_t i = 0; i < units.size();) {
        // Most of a text is runs of ASCII that stand for themselves.
        const std::size_t runStart = i;
        while (i < units.size() && keeps(units[i])) {
            ++i;
        }
        out.putAscii(units.data() + runStart, i - runStart);
        if (i == units.size()) {
            break;
        }
        // This moves i past the character, both units of a surrogate pair included, so
        // putEscaped() sees the text that follows.
        const char32_t c = nextUtf16CodePoint(units.data(), units.size(), i);
        putEscaped(out, c, form, units, i);
    }
}

// Bytes other than the markup characters, control characters and UTF-8 sequences included, are
// copied unchanged. A double quote is escaped just in an attribute, where it would end the value.
void putEscapedBytes(std::string_view bytes, bool attribute, ByteWriter& out) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t runStart = i;
        while (i < bytes.size() && bytes[i] != '<' && bytes[i] != '>' && bytes[i] != '&' &&
               (bytes[i] != '"' || !attribute)) {
            ++i;
        }
        out.put(bytes.substr(runStart, i - runStart));
        if (i == bytes.size()) {
            break;
        }
        // The increment comes before the ampersand check, which has to start at the byte after it.
        switch (bytes[i++]) {
        case '<':
            out.put("&lt;");
            break;
        case '>':
            out.put("&gt;");
            break;
        case '&':
            out.put(isEscapedAmpersand(bytes, i) ? "&" : "&amp;");
            break;
        // Just a double quote in an attribute gets here, as the scan above stops at nothing else.
        default:
            out.put("&quot;");
            break;
        }
    }
}

} // namespace qv
