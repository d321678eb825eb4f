#pragma once

// The escaped forms of texts in a saved document: which characters a text keeps as they are, the
// escape of each other one, and the saved form of a wide text and of attribute values.

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace qv {

// How a text becomes the bytes of a text node. Both escape "<" and ">", and "&" unless "amp;"
// follows it.
enum class TextForm {
    // Every character as it is; the characters an XML file cannot carry become U+FFFD.
    AsIs,
    // Search and replacement texts: "&", CR, LF and the characters XML cannot carry become
    // "&#<decimal>;", in one pass so that the ampersands it inserts are not rewritten again;
    // saved, each of these is escaped once more ("&amp;#13;").
    CharacterReferences,
};

// Whether an XML 1.0 document can hold `c`.
constexpr bool isXmlCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// An ampersand is saved as it is when "amp;" follows it: the text is taken as escaped already.
template <class Text> bool isEscapedAmpersand(const Text& text, std::size_t afterAmpersand) {
    return afterAmpersand + 4 <= text.size() && text[afterAmpersand] == 'a' &&
           text[afterAmpersand + 1] == 'm' && text[afterAmpersand + 2] == 'p' &&
           text[afterAmpersand + 3] == ';';
}

// Writes saved bytes into room its caller made for them.
class ByteWriter {
public:
    explicit ByteWriter(char* out) : start_(out), out_(out) {}
    void put(std::string_view bytes) {
        std::memcpy(out_, bytes.data(), bytes.size());
        out_ += bytes.size();
    }
    void putAscii(const wchar_t* units, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) {
            out_[i] = static_cast<char>(units[i]);
        }
        out_ += length;
    }
    std::size_t count() const { return static_cast<std::size_t>(out_ - start_); }

private:
    char* start_;
    char* out_;
};

// The saved form of `c`, a character a text in `form` does not keep as it is; `after` is where
// `text` goes on after it, to tell an escaped ampersand.
void putEscaped(ByteWriter& out, char32_t c, TextForm form, std::wstring_view text,
                std::size_t after);

// What the saver writes for an ASCII character: the character itself when the form keeps it, or
// else its escape. Sixteen bytes, so that one store writes any of them.
struct SavedAscii {
    char bytes[15];
    // Zero for the ampersand of the form that keeps escaped text: "&amp;" or "&", by what follows
    // it.
    unsigned char length;
};
static_assert(sizeof(SavedAscii) == 16);

using SavedAsciiTable = std::array<SavedAscii, 128>;

// Made once from putEscaped, so that the saved forms are written down in one place.
const SavedAsciiTable& savedAsciiTable(TextForm form);

// The most bytes the saved form of a wide text takes for each of its code units.
constexpr std::size_t mostSavedBytesPerUnit(TextForm form) {
    // "&amp;" as is, "&amp;#4294967295;" as a reference.
    return form == TextForm::AsIs ? 5 : 17;
}

// Writes the saved form of the wide text `units` in `form`, in room for mostSavedBytesPerUnit
// bytes a unit. A UTF-16 pair is one character; a surrogate without its partner is a character
// an XML file cannot carry.
void putSavedUnits(std::wstring_view units, TextForm form, ByteWriter& out);

// The most bytes escaping takes for each byte: "&quot;".
inline constexpr std::size_t kMostEscapedBytesPerByte = 6;

// Writes UTF-8 bytes an XML file can carry with "<", ">" and "&" escaped (an ampersand that
// "amp;" follows kept), and for an attribute value its double quotation marks too.
void putEscapedBytes(std::string_view bytes, bool attribute, ByteWriter& out);

} // namespace qv
