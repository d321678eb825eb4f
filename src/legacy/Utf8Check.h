#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qv {

// Tells, of a text given piece by piece, whether it is all well-formed UTF-8 (the sequences the
// UTF-8 decoder turns into characters, never into U+FFFD) and holds at least one byte above
// 7F: text that an editor saved as UTF-8, not ASCII and practically never an ANSI script.
class Utf8Check {
public:
    void add(const char* data, std::size_t length) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data);
        std::size_t i = 0;
        while (i < length && !broken_) {
            if (pending_ == 0) {
                // Runs of ASCII, eight bytes at a time.
                for (std::uint64_t word = 0; i + sizeof word <= length; i += sizeof word) {
                    std::memcpy(&word, bytes + i, sizeof word);
                    if ((word & kHighBits) != 0) {
                        break;
                    }
                }
                if (i == length) {
                    break;
                }
            }
            take(bytes[i++]);
        }
    }

    // False as soon as the text is not well-formed: nothing later can change that.
    bool mayBeUtf8() const { return !broken_; }
    bool isWellFormed() const { return !broken_ && pending_ == 0; }
    bool isUtf8WithHighBytes() const { return isWellFormed() && highBytes_; }

private:
    static constexpr std::uint64_t kHighBits = 0x8080808080808080u;

    void take(unsigned char byte) {
        if (pending_ > 0) {
            if (byte < low_ || byte > high_) {
                broken_ = true;
                return;
            }
            --pending_;
            low_ = 0x80;
            high_ = 0xBF;
            return;
        }
        if (byte < 0x80) {
            return;
        }
        highBytes_ = true;
        if (byte >= 0xC2 && byte <= 0xDF) {
            pending_ = 1;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            pending_ = 2;
            low_ = byte == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            high_ = byte == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            pending_ = 3;
            low_ = byte == 0xF0 ? 0x90 : 0x80;
            high_ = byte == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
        } else {
            broken_ = true;
        }
    }

    int pending_ = 0; // trail bytes still due
    unsigned char low_ = 0x80;
    unsigned char high_ = 0xBF;
    bool highBytes_ = false;
    bool broken_ = false;
};

} // namespace qv
