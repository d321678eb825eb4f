#pragma once

// The rules of the program's text forms, each kept once: the replacement character, UTF-16
// surrogates, the sequences of UTF-8 and how an ill-formed one is told, the encodings of a code
// point, and the words of eight bytes that find runs of ASCII. Every reader and writer of text
// (the decoders, the checks, the saved form, the report, the console) walks text through these.
// Inline, as they sit in the per-byte paths.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qv {

// What stands for text that is no character.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;
inline constexpr char32_t kLastCodePoint = 0x10FFFF;
// The first code point beyond the 16 bits of one UTF-16 unit.
inline constexpr char32_t kFirstSupplementary = 0x10000;

// UTF-16 surrogates: a high one followed by a low one is one character beyond U+FFFF; what a
// surrogate without its partner becomes is each reader's own choice.
inline constexpr char32_t kFirstHighSurrogate = 0xD800;
inline constexpr char32_t kFirstLowSurrogate = 0xDC00;
inline constexpr char32_t kLastSurrogate = 0xDFFF;

constexpr bool isHighSurrogate(char32_t c) {
    return c >= kFirstHighSurrogate && c < kFirstLowSurrogate;
}
constexpr bool isLowSurrogate(char32_t c) {
    return c >= kFirstLowSurrogate && c <= kLastSurrogate;
}
constexpr bool isSurrogate(char32_t c) {
    return c >= kFirstHighSurrogate && c <= kLastSurrogate;
}
constexpr char32_t composeSurrogates(char32_t high, char32_t low) {
    return kFirstSupplementary + ((high - kFirstHighSurrogate) << 10) + (low - kFirstLowSurrogate);
}

// The character of the units at `units[index]` (`index` below `length`), a surrogate pair
// counting as one; moves `index` past it. A surrogate without its partner comes back as it is.
template <class Unit>
constexpr char32_t nextUtf16CodePoint(const Unit* units, std::size_t length, std::size_t& index) {
    const auto c = static_cast<char32_t>(units[index++]);
    if (isHighSurrogate(c) && index < length &&
        isLowSurrogate(static_cast<char32_t>(units[index]))) {
        return composeSurrogates(c, static_cast<char32_t>(units[index++]));
    }
    return c;
}

// Writes `c` as wide units and returns how many: one, or a UTF-16 pair where wchar_t has 16 bits
// and `c` lies beyond U+FFFF.
constexpr std::size_t encodeWide(char32_t c, wchar_t* out) {
    if constexpr (sizeof(wchar_t) == 2) {
        if (c >= kFirstSupplementary) {
            c -= kFirstSupplementary;
            out[0] = static_cast<wchar_t>(kFirstHighSurrogate + (c >> 10));
            out[1] = static_cast<wchar_t>(kFirstLowSurrogate + (c & 0x3FF));
            return 2;
        }
    }
    out[0] = static_cast<wchar_t>(c);
    return 1;
}

// Trail bytes of UTF-8 run from 80 to BF and carry six bits each.
constexpr bool isUtf8Trail(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// What a byte above 7F asks of the bytes after it, as the Unicode standard has it: how many trail
// bytes, and the range of the first one (the later ones always take 80 to BF). A byte that
// starts no character asks for none. With `surrogateForms`, ED also leads the three-byte forms
// of the surrogates, which only the program's own texts hold (see appendDecodedUtf8).
struct Utf8Lead {
    int trailCount = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

constexpr Utf8Lead utf8Lead(unsigned char lead, bool surrogateForms = false) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {1, 0x80, 0xBF};
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        // No overlong forms, no surrogates.
        return {2, static_cast<unsigned char>(lead == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(lead == 0xED && !surrogateForms ? 0x9F : 0xBF)};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // No overlong forms, nothing above U+10FFFF.
        return {3, static_cast<unsigned char>(lead == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(lead == 0xF4 ? 0x8F : 0xBF)};
    }
    return {};
}

// The bits of the code point that a lead byte with `trailCount` trail bytes holds.
constexpr char32_t utf8LeadBits(unsigned char lead, int trailCount) {
    return lead & (0x7Fu >> (trailCount + 1));
}

// The sequence at `data[at]` (`at` below `length`): a well-formed character, its length and code
// point, or else the maximal ill-formed subsequence there, which a reader that replaces ill-formed
// text turns into one U+FFFD, as the Unicode standard recommends. A sequence the end of the data
// cuts off is ill-formed.
struct Utf8Sequence {
    std::size_t length = 0;
    char32_t codePoint = 0;
    bool wellFormed = false;
};

// The same for a byte above 7F at `data[at]`: the readers of runs of ASCII call this after one.
constexpr Utf8Sequence utf8SequenceAtHighByte(const unsigned char* data, std::size_t length,
                                              std::size_t at, bool surrogateForms = false) {
    const Utf8Lead lead = utf8Lead(data[at], surrogateForms);
    const auto trailCount = static_cast<std::size_t>(lead.trailCount);
    char32_t codePoint = utf8LeadBits(data[at], lead.trailCount);
    unsigned char low = lead.low;
    unsigned char high = lead.high;
    std::size_t next = at + 1;
    std::size_t read = 0;
    for (; read < trailCount && next < length; ++read, ++next) {
        if (data[next] < low || data[next] > high) {
            break;
        }
        codePoint = (codePoint << 6) | (data[next] & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    const bool wellFormed = trailCount > 0 && read == trailCount;
    return {next - at, wellFormed ? codePoint : kReplacementCharacter, wellFormed};
}

constexpr Utf8Sequence utf8SequenceAt(const unsigned char* data, std::size_t length, std::size_t at,
                                      bool surrogateForms = false) {
    if (data[at] < 0x80) {
        return {1, data[at], true};
    }
    return utf8SequenceAtHighByte(data, length, at, surrogateForms);
}

inline Utf8Sequence utf8SequenceAt(std::string_view text, std::size_t at) {
    return utf8SequenceAt(reinterpret_cast<const unsigned char*>(text.data()), text.size(), at);
}

// Writes the UTF-8 form of `c` (at most U+10FFFF) to `out` and returns its length, 1 to 4. A
// surrogate gets the three-byte form UTF-8 would give it.
constexpr std::size_t encodeUtf8(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < kFirstSupplementary) {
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

// The UTF-8 bytes of one code point.
struct Utf8Form {
    char bytes[4] = {};
    std::size_t length = 0;

    constexpr std::string_view view() const { return std::string_view(bytes, length); }
};

constexpr Utf8Form utf8Form(char32_t c) {
    Utf8Form form;
    form.length = encodeUtf8(c, form.bytes);
    return form;
}

inline constexpr Utf8Form kReplacementUtf8 = utf8Form(kReplacementCharacter);

// Appends the code point `c` (at most U+10FFFF) as UTF-8.
inline void appendUtf8(std::string& bytes, char32_t c) {
    char encoded[4];
    bytes.append(encoded, encodeUtf8(c, encoded));
}

// Eight bytes at a time: the high bit of each byte, set in a word for a byte above 7F.
inline constexpr std::uint64_t kWordHighBits = 0x8080808080808080u;
static_assert(std::endian::native == std::endian::little,
              "a word's first byte is taken to be its lowest");

inline std::uint64_t loadWord(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The end of the run of bytes below 80 that starts at `at`, eight bytes at a time.
inline std::size_t asciiRunEnd(const unsigned char* data, std::size_t at, std::size_t length) {
    for (; at + 8 <= length; at += 8) {
        if (const std::uint64_t high = loadWord(data + at) & kWordHighBits) {
            return at + static_cast<std::size_t>(std::countr_zero(high)) / 8;
        }
    }
    while (at < length && data[at] < 0x80) {
        ++at;
    }
    return at;
}

} // namespace qv
