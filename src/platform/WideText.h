#pragma once

// Shared by the system forms of the decoder: gathering wide text, and the UTF-8 decoder that
// both forms use so that they give the same text for invalid bytes.

#include "platform/TextCodec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <wx/string.h>

namespace qv {

// The texts of a script all ask for the same code page's table: the last answer is kept at hand
// instead of being looked up again for each text.
template <class Table, const Table* (*find)(unsigned codePage)>
const Table* lastOrFind(unsigned codePage) {
    static bool known = false;
    static unsigned lastCodePage = 0;
    static const Table* last = nullptr;
    if (!known || codePage != lastCodePage) {
        last = find(codePage);
        lastCodePage = codePage;
        known = true;
    }
    return last;
}

// Decoded text is gathered in a chunk on the stack and appended to the target a chunk at a
// time, so decoding allocates nothing of its own.
class WideAppender {
public:
    static constexpr std::size_t kChunkUnits = 2048;

    // A text longer than one chunk gets its room at once: `mostUnits` is what it can grow to.
    WideAppender(wxString& target, std::size_t mostUnits) : target_(target) {
        if (mostUnits > kChunkUnits) {
            target_.reserve(target_.length() + mostUnits);
        }
    }

    void put(wchar_t unit) {
        if (used_ == kChunkUnits) {
            flush();
        }
        chunk_[used_++] = unit;
    }

    // A code point beyond the 16 bits of a Windows wchar_t takes two units there.
    void putCodePoint(char32_t codePoint) {
        wchar_t units[2];
        const std::size_t count = encodeWide(codePoint, units);
        for (std::size_t i = 0; i < count; ++i) {
            put(units[i]);
        }
    }

    // Puts `map` of each byte.
    template <typename Map> void putEach(const unsigned char* bytes, std::size_t count, Map map) {
        while (count > 0) {
            if (used_ == kChunkUnits) {
                flush();
            }
            const std::size_t piece = std::min(count, kChunkUnits - used_);
            wchar_t* out = chunk_ + used_;
            for (std::size_t i = 0; i < piece; ++i) {
                out[i] = map(bytes[i]);
            }
            used_ += piece;
            bytes += piece;
            count -= piece;
        }
    }

    void putUnits(const wchar_t* units, std::size_t count) {
        flush();
        target_.append(units, count);
    }

    void flush() {
        target_.append(chunk_, used_);
        used_ = 0;
    }

private:
    wxString& target_;
    wchar_t chunk_[kChunkUnits];
    std::size_t used_ = 0;
};

// Appends the UTF-8 text, each maximal ill-formed subsequence becoming one U+FFFD, as the
// Unicode standard recommends; valid text around it is kept.
void decodeUtf8(const unsigned char* data, std::size_t length, WideAppender& out);

// The text decodeUtf8 gives, as UTF-8: valid runs are copied as they are and each maximal
// ill-formed subsequence becomes U+FFFD.
void appendCheckedUtf8(const unsigned char* data, std::size_t length, std::string& target);

// Takes the wide units a system conversion gives and appends them to a UTF-8 text, with the
// interface of WideAppender so that one conversion routine serves both targets. A UTF-16 pair is
// one character, also when its halves come in two calls. A surrogate without its partner, which
// only a Windows conversion can give (code page 65000, UTF-7, spells one out), keeps its
// three-byte form (ED A0 80 for U+D800) rather than becoming U+FFFD: the saved form then gives it
// the character reference or the U+FFFD the wide text gets, and it does not count as a byte the
// code page does not define.
class Utf8Appender {
public:
    explicit Utf8Appender(std::string& target) : target_(target) {}

    void put(wchar_t unit) {
        const auto c = static_cast<char32_t>(unit);
        if (pendingHigh_ != 0) {
            const char32_t high = pendingHigh_;
            pendingHigh_ = 0;
            if (isLowSurrogate(c)) {
                emit(composeSurrogates(high, c));
                return;
            }
            emit(high);
        }
        if (isHighSurrogate(c)) {
            pendingHigh_ = c;
            return;
        }
        emit(c);
    }

    void putCodePoint(char32_t codePoint) {
        flush();
        emit(codePoint);
    }

    template <typename Map> void putEach(const unsigned char* bytes, std::size_t count, Map map) {
        for (std::size_t i = 0; i < count; ++i) {
            put(map(bytes[i]));
        }
    }

    void putUnits(const wchar_t* units, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            put(units[i]);
        }
    }

    // Ends the text: a high surrogate still waiting for its partner stands alone.
    void flush() {
        if (pendingHigh_ != 0) {
            const char32_t high = pendingHigh_;
            pendingHigh_ = 0;
            emit(high);
        }
    }

private:
    // Nothing decodes to more than U+10FFFF: the decoders give Unicode scalar values and byte
    // values only, so the U+FFFD here is never reached.
    void emit(char32_t codePoint) {
        appendUtf8(target_, codePoint > kLastCodePoint ? kReplacementCharacter : codePoint);
    }

    std::string& target_;
    char32_t pendingHigh_ = 0;
};

// The UTF-8 form of each byte of a single-byte code page, so that decoding is a look-up a byte.
struct Utf8ByteTable {
    std::uint8_t length[256];
    char bytes[256][4];
    // Whether bytes 00 to 7F stand for themselves, so runs of them are copied as they are.
    bool keepsAscii;
};

// The table of a single-byte code page, made from what appendDecodedBytes gives for each byte.
// Null when a byte gives more than one character, or when the text of some pair of bytes is not
// the text of one byte followed by that of the other: the table would not give the same text.
std::unique_ptr<Utf8ByteTable> makeUtf8ByteTable(unsigned codePage);

// Appends the UTF-8 form of each byte through `table`.
void appendThroughTable(const unsigned char* data, std::size_t length, const Utf8ByteTable& table,
                        std::string& target);

// Calls `visit` with each code point of `text`, whatever the width of wchar_t: a UTF-16 pair
// (Windows) is one character, and a surrogate without its partner, which a Windows file name may
// hold, is U+FFFD.
template <typename Visit> void forEachCodePoint(const wxString& text, Visit visit) {
    const wchar_t* units = text.wc_str();
    const std::size_t length = text.length();
    for (std::size_t i = 0; i < length;) {
        const char32_t c = nextUtf16CodePoint(units, length, i);
        visit(isSurrogate(c) || c > kLastCodePoint ? kReplacementCharacter : c);
    }
}

// The UTF-8 form of `text`: a UTF-16 pair is its character, a surrogate without its partner
// U+FFFD.
inline std::string utf8Of(const wxString& text) {
    std::string bytes;
    forEachCodePoint(text, [&bytes](std::uint32_t c) { appendUtf8(bytes, c); });
    return bytes;
}

// The UTF-8 form of `text` that wideOfUtf8Units gives back exactly: a UTF-16 pair is its
// character, and a surrogate without its partner keeps its three-byte form (ED A0 80 for U+D800),
// as appendDecodedUtf8 writes it.
std::string utf8OfUnits(const wxString& text);

// The wide text of UTF-8 as appendDecodedUtf8 and utf8OfUnits give it: whole characters, a
// surrogate in its three-byte form coming back as that unit. A character beyond U+FFFF is a
// UTF-16 pair on Windows.
wxString wideOfUtf8Units(std::string_view utf8);

} // namespace qv
