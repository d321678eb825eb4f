#pragma once

// Shared by the system forms of the decoder: gathering wide text, and the UTF-8 decoder that
// both forms use so that they give the same text for invalid bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <wx/string.h>

namespace qv {

inline constexpr wchar_t kReplacementCharacter = 0xFFFD;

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
    void putCodePoint(unsigned codePoint) {
        if constexpr (sizeof(wchar_t) == 2) {
            if (codePoint > 0xFFFF) {
                codePoint -= 0x10000;
                put(static_cast<wchar_t>(0xD800 + (codePoint >> 10)));
                put(static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF)));
                return;
            }
        }
        put(static_cast<wchar_t>(codePoint));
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

// Appends the code point `c` (at most U+10FFFF) as UTF-8.
void appendUtf8(std::string& bytes, std::uint32_t c);

// Calls `visit` with each code point of `text`, whatever the width of wchar_t: a UTF-16 pair
// (Windows) is one character, and a surrogate without its partner, which a Windows file name may
// hold, is U+FFFD.
template <typename Visit> void forEachCodePoint(const wxString& text, Visit visit) {
    const wchar_t* units = text.wc_str();
    const std::size_t length = text.length();
    for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<std::uint32_t>(units[i]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length &&
            static_cast<std::uint32_t>(units[i + 1]) >= 0xDC00 &&
            static_cast<std::uint32_t>(units[i + 1]) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) +
                (static_cast<std::uint32_t>(units[i + 1]) - 0xDC00);
            ++i;
        } else if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
            c = 0xFFFD;
        }
        visit(c);
    }
}

} // namespace qv
