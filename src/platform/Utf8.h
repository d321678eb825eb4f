#pragma once

// Well-formed UTF-8 and its encoding, for everything that reads, checks or writes UTF-8: the
// decoder, the check of a script's encoding and the saved form of a document. Mostly inline, as
// they sit in the per-byte paths.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace qv {

// What a byte above 7F asks of the bytes after it, as the Unicode standard has it: how many trail
// bytes, and the range of the first one (the later ones always take 80 to BF). A byte that
// starts no character asks for none.
struct Utf8Lead {
    int trailCount = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

constexpr Utf8Lead utf8Lead(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {1, 0x80, 0xBF};
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        // No overlong forms, no surrogates.
        return {2, static_cast<unsigned char>(lead == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(lead == 0xED ? 0x9F : 0xBF)};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // No overlong forms, nothing above U+10FFFF.
        return {3, static_cast<unsigned char>(lead == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(lead == 0xF4 ? 0x8F : 0xBF)};
    }
    return {};
}

// The bits of the code point that a lead byte with `trailCount` trail bytes holds.
constexpr unsigned utf8LeadBits(unsigned char lead, int trailCount) {
    return lead & (0x7Fu >> (trailCount + 1));
}

// The well-formed UTF-8 character at `data[at]` (`at` below `length`): its length in bytes and
// its code point. The length is 0 when the byte there starts none (a stray trail byte, an overlong
// form, a surrogate, beyond U+10FFFF, cut short by `length`).
struct Utf8Character {
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
};

constexpr Utf8Character utf8CharacterAt(const char* data, std::size_t length, std::size_t at) {
    const auto byte = [data](std::size_t i) { return static_cast<unsigned char>(data[i]); };
    if (byte(at) < 0x80) {
        return {1, byte(at)};
    }
    const Utf8Lead lead = utf8Lead(byte(at));
    const std::size_t size = 1 + static_cast<std::size_t>(lead.trailCount);
    if (lead.trailCount == 0 || size > length - at) {
        return {};
    }
    std::uint32_t codePoint = utf8LeadBits(byte(at), lead.trailCount);
    for (std::size_t i = 1; i < size; ++i) {
        const unsigned char next = byte(at + i);
        if (next < (i == 1 ? lead.low : 0x80) || next > (i == 1 ? lead.high : 0xBF)) {
            return {};
        }
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    return {size, codePoint};
}

// Writes the UTF-8 form of `c` (at most U+10FFFF) to `out` and returns its length, 1 to 4. A
// surrogate gets the three-byte form UTF-8 would give it.
inline std::size_t encodeUtf8(std::uint32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// Appends the code point `c` (at most U+10FFFF) as UTF-8.
inline void appendUtf8(std::string& bytes, std::uint32_t c) {
    char encoded[4];
    bytes.append(encoded, encodeUtf8(c, encoded));
}

// The end of the run of bytes below 80 that starts at `at`, eight bytes at a time.
inline std::size_t asciiRunEnd(const unsigned char* data, std::size_t at, std::size_t length) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    static_assert(std::endian::native == std::endian::little,
                  "a word's first byte is taken to be its lowest");
    for (; at + 8 <= length; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + at, sizeof word);
        if (const std::uint64_t high = word & kHighBits) {
            return at + static_cast<std::size_t>(std::countr_zero(high)) / 8;
        }
    }
    while (at < length && data[at] < 0x80) {
        ++at;
    }
    return at;
}

// How far `data` holds only whole well-formed sequences, which the UTF-8 decoder turns into
// characters and appendCheckedUtf8 copies as they are: up to the first byte that begins no
// well-formed sequence, or to a sequence that the end of the data cuts off; `length` when there
// is neither. Looks at 16 bytes at a time where it can.
std::size_t wellFormedUtf8End(const unsigned char* data, std::size_t length);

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
                // Whole well-formed characters change nothing but whether a byte above 7F came.
                const std::size_t end = i + wellFormedUtf8End(bytes + i, length - i);
                highBytes_ = highBytes_ || asciiRunEnd(bytes, i, end) < end;
                i = end;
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
        const Utf8Lead lead = utf8Lead(byte);
        if (lead.trailCount == 0) {
            broken_ = true;
            return;
        }
        pending_ = lead.trailCount;
        low_ = lead.low;
        high_ = lead.high;
    }

    int pending_ = 0; // trail bytes still due
    unsigned char low_ = 0x80;
    unsigned char high_ = 0xBF;
    bool highBytes_ = false;
    bool broken_ = false;
};

} // namespace qv
