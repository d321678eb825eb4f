#include "platform/WideText.h"

namespace qv {

// Runs of ASCII are copied without looking further at each byte.
void decodeUtf8(const unsigned char* data, std::size_t length, WideAppender& out) {
    std::size_t i = 0;
    while (i < length) {
        std::size_t run = i;
        while (run < length && data[run] < 0x80) {
            ++run;
        }
        out.putEach(data + i, run - i,
                    [](unsigned char byte) { return static_cast<wchar_t>(byte); });
        i = run;
        if (i == length) {
            break;
        }
        unsigned char lead = data[i];
        int trailCount = 0;
        unsigned codePoint = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trailCount = 1;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trailCount = 2;
            codePoint = lead & 0x0F;
            if (lead == 0xE0) {
                low = 0xA0; // no overlong forms
            } else if (lead == 0xED) {
                high = 0x9F; // no surrogates
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trailCount = 3;
            codePoint = lead & 0x07;
            if (lead == 0xF0) {
                low = 0x90;
            } else if (lead == 0xF4) {
                high = 0x8F; // nothing above U+10FFFF
            }
        } else {
            out.put(kReplacementCharacter);
            ++i;
            continue;
        }
        std::size_t next = i + 1;
        int read = 0;
        for (; read < trailCount && next < length; ++read, ++next) {
            unsigned char trail = data[next];
            if (trail < low || trail > high) {
                break;
            }
            codePoint = (codePoint << 6) | (trail & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        if (read == trailCount) {
            out.putCodePoint(codePoint);
        } else {
            out.put(kReplacementCharacter);
        }
        i = next;
    }
}

void appendUtf8(std::string& bytes, std::uint32_t c) {
    if (c < 0x80) {
        bytes += static_cast<char>(c);
    } else if (c < 0x800) {
        bytes += static_cast<char>(0xC0 | (c >> 6));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes += static_cast<char>(0xE0 | (c >> 12));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (c >> 18));
        bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace qv
