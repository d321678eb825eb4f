#include "platform/Console.h"

#include "platform/TextCodec.h"

namespace qv {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void appendHex(std::string& line, std::uint32_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        line += kHexDigits[(value >> shift) & 0xF];
    }
}

} // namespace

void appendEscapedCharacter(std::string& line, std::uint32_t c) {
    switch (c) {
    case '\t':
        line += "\\t";
        return;
    case '\n':
        line += "\\n";
        return;
    case '\r':
        line += "\\r";
        return;
    default:
        break;
    }
    if (c < 0x80) {
        line += "\\x";
        appendHex(line, c, 2);
    } else {
        line += "\\u";
        appendHex(line, c, 4);
    }
}

void appendEscapedByte(std::string& line, unsigned char byte) {
    line += "\\x";
    appendHex(line, byte, 2);
}

void appendShownBytes(std::string& line, std::string_view bytes) {
    line.reserve(line.size() + bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Sequence character = utf8SequenceAt(bytes, at);
        if (!character.wellFormed) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            if (byte <= 0x9F) {
                appendEscapedByte(line, byte);
            } else {
                line += bytes[at];
            }
            ++at;
            continue;
        }
        if (isShownEscaped(character.codePoint)) {
            appendEscapedCharacter(line, character.codePoint);
        } else {
            line.append(bytes, at, character.length);
        }
        at += character.length;
    }
}

} // namespace qv
