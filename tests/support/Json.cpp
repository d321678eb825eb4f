/*
 * Reads one JSON text into a tree of JsonValue by recursive descent, with a single read position
 * that only moves forward. The first byte of a value decides how it is read, and objects and
 * arrays call back into the value parser for what they hold. The first thing that is not allowed
 * makes a step return false, which travels up until the caller gets no value, so a half-filled
 * tree does not get out. White space around a value is skipped by whoever asks for the value, not
 * by the value parser.
 */
#include "support/Json.h"

#include "support/TestUtf8.h"

#include <cstdint>

namespace qv::test {

namespace {

// Serves one text: the position is not reset, and the text is held by reference, so it has to
// outlive the parser.
class Parser {
public:
    explicit Parser(const std::string& text) : text_(text) {}

    std::optional<JsonValue> document() {
        JsonValue value;
        skipSpace();
        if (!parseValue(value, 0)) {
            return std::nullopt;
        }
        skipSpace();
        // Whatever is left after the value makes the text invalid: "1 2" stops at position 2 of 3
        // and gives nothing.
        return at_ == text_.size() ? std::optional<JsonValue>(value) : std::nullopt;
    }

private:
    bool parseValue(JsonValue& value, int depth) {
        // The outermost value has depth 0, so 65 nested arrays are accepted when the innermost is
        // empty, and a value inside that one is refused. The limit bounds the recursion.
        if (depth > 64 || at_ >= text_.size()) {
            return false;
        }
        switch (text_[at_]) {
        case '{':
            return parseObject(value, depth);
        case '[':
            return parseArray(value, depth);
        case '"':
            value.kind = JsonValue::Kind::String;
            return parseString(value.text);
        case 't':
            value.kind = JsonValue::Kind::Boolean;
            value.boolean = true;
            return literal("true");
        // The boolean is left alone here: callers pass a fresh value, whose default is false.
        case 'f':
            value.kind = JsonValue::Kind::Boolean;
            return literal("false");
        case 'n':
            value.kind = JsonValue::Kind::Null;
            return literal("null");
        // Any other byte is tried as a number, which refuses it unless it is a minus sign or a
        // digit.
        default:
            value.kind = JsonValue::Kind::Number;
            return parseNumber(value.text);
        }
    }

    bool parseObject(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::Object;
        ++at_;
        skipSpace();
        // The empty object is settled before the loop, because the loop demands a name on each
        // pass; that is also why a comma before the brace fails.
        if (consume('}')) {
            return true;
        }
        do {
            skipSpace();
            std::string name;
            // parseString steps over the opening quote without looking at it, so the quote is
            // checked here.
            if (at_ >= text_.size() || text_[at_] != '"' || !parseString(name)) {
                return false;
            }
            skipSpace();
            if (!consume(':')) {
                return false;
            }
            skipSpace();
            JsonValue member;
            if (!parseValue(member, depth + 1) || value.members.count(name) != 0) {
                return false;
            }
            value.members.emplace(name, std::move(member));
            // The map sorts by name; this list keeps the order of the text.
            value.memberOrder.push_back(name);
            skipSpace();
        } while (consume(','));
        return consume('}');
    }

    bool parseArray(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::Array;
        ++at_;
        skipSpace();
        if (consume(']')) {
            return true;
        }
        do {
            skipSpace();
            JsonValue item;
            // After a comma a value must follow: in "[1,]" the bracket is tried as a number and
            // fails.
            if (!parseValue(item, depth + 1)) {
                return false;
            }
            value.items.push_back(std::move(item));
            skipSpace();
        } while (consume(','));
        return consume(']');
    }

    bool parseString(std::string& out) {
        ++at_; // the opening quote
        while (at_ < text_.size()) {
            // Unsigned, so that bytes from 0x80 up are not negative and mistaken for control
            // characters below.
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c < 0x20) {
                return false;
            }
            if (c == '\\') {
                if (!parseEscape(out)) {
                    return false;
                }
                continue;
            }
            const std::size_t length = utf8Length();
            if (length == 0) {
                return false;
            }
            out.append(text_, at_, length);
            at_ += length;
        }
        return false;
    }

    bool parseEscape(std::string& out) {
        if (++at_ >= text_.size()) {
            return false;
        }
        // Leaves the position just after the escape letter, where hex4 expects its digits.
        const char c = text_[at_++];
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        std::uint32_t codePoint = 0;
        if (!hex4(codePoint)) {
            return false;
        }
        if (codePoint >= 0xD800 && codePoint < 0xDC00) {
            std::uint32_t low = 0;
            if (text_.compare(at_, 2, "\\u") != 0) {
                return false;
            }
            at_ += 2;
            if (!hex4(low) || low < 0xDC00 || low >= 0xE000) {
                return false;
            }
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
        } else if (codePoint >= 0xDC00 && codePoint < 0xE000) {
            return false; // a lone surrogate names no character
        }
        appendTestUtf8(out, codePoint);
        return true;
    }

    // Shifts four digits into `value`, which must be 0 on entry or its old bits would stay above
    // them.
    bool hex4(std::uint32_t& value) {
        if (at_ + 4 > text_.size()) {
            return false;
        }
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    }

    // The length of the well-formed UTF-8 sequence here, 0 when there is none.
    std::size_t utf8Length() const {
        const auto byte = [this](std::size_t i) { return static_cast<unsigned char>(text_[i]); };
        const unsigned lead = byte(at_);
        std::size_t length = 0;
        // These bounds apply to the second byte only. They shut out overlong forms (after E0 and
        // F0), surrogates (after ED) and values above 0x10FFFF (after F4).
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (lead < 0x80) {
            return 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return 0;
        }
        if (at_ + length > text_.size()) {
            return 0;
        }
        for (std::size_t i = 1; i < length; ++i) {
            const unsigned next = byte(at_ + i);
            if (next < (i == 1 ? low : 0x80u) || next > (i == 1 ? high : 0xBFu)) {
                return 0;
            }
        }
        return length;
    }

    bool parseNumber(std::string& out) {
        const std::size_t start = at_;
        consume('-');
        // A leading zero stands alone: in "01" the number ends after the 0, and the caller then
        // refuses the 1.
        if (!consume('0') && !digits()) {
            return false;
        }
        if (consume('.') && !digits()) {
            return false;
        }
        if (consume('e') || consume('E')) {
            // At most one sign is taken, so "1e+-2" finds no digits and fails.
            if (!consume('+')) {
                consume('-');
            }
            if (!digits()) {
                return false;
            }
        }
        out = text_.substr(start, at_ - start);
        return true;
    }

    bool digits() {
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            ++at_;
        }
        return at_ > start;
    }

    // Compares only as many bytes as the word has; in "trueish" the rest is left for the caller to
    // refuse.
    bool literal(const char* word) {
        const std::string expected = word;
        if (text_.compare(at_, expected.size(), expected) != 0) {
            return false;
        }
        at_ += expected.size();
        return true;
    }

    bool consume(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    void skipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }

    const std::string& text_;
    // Stays at or below text_.size(); std::string::compare would throw beyond it.
    std::size_t at_ = 0;
};

} // namespace

const JsonValue& JsonValue::operator[](const std::string& name) const {
    // One shared null stands for each missing member, so lookups can be chained. A value that is
    // not an object has no members and gives it too.
    static const JsonValue kMissing;
    const auto found = members.find(name);
    return found == members.end() ? kMissing : found->second;
}

std::optional<JsonValue> parseJson(const std::string& text) {
    return Parser(text).document();
}

} // namespace qv::test
