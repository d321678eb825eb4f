#include "platform/Utf8.h"

#include "platform/Host.h"
#include "platform/Utf8Blocks.h"
#include "platform/WideText.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qv {

// Runs of ASCII are copied without looking further at each byte; an ill-formed sequence gives
// U+FFFD as its code point.
void decodeUtf8(const unsigned char* data, std::size_t length, WideAppender& out) {
    std::size_t i = 0;
    while (i < length) {
        const std::size_t run = asciiRunEnd(data, i, length);
        out.putEach(data + i, run - i,
                    [](unsigned char byte) { return static_cast<wchar_t>(byte); });
        i = run;
        if (i == length) {
            break;
        }
        const Utf8Sequence sequence = utf8SequenceAtHighByte(data, length, i);
        out.putCodePoint(sequence.codePoint);
        i += sequence.length;
    }
}

std::size_t wellFormedUtf8End(const unsigned char* data, std::size_t length) {
    std::size_t at = 0;
    while (true) {
        at = asciiRunEnd(data, commonUtf8BlocksEnd(data, at, length), length);
        if (at == length) {
            return at;
        }
        // The characters most common beyond ASCII need no more than this.
        if (const std::size_t common = commonUtf8SequenceAt(data + at, data + length)) {
            at += common;
            continue;
        }
        const Utf8Sequence sequence = utf8SequenceAtHighByte(data, length, at);
        if (!sequence.wellFormed) {
            return at;
        }
        at += sequence.length;
    }
}

void appendCheckedUtf8(const unsigned char* data, std::size_t length, std::string& target) {
    target.reserve(target.size() + length);
    std::size_t at = 0;
    while (true) {
        const std::size_t end = at + wellFormedUtf8End(data + at, length - at);
        target.append(reinterpret_cast<const char*>(data) + at, end - at);
        if (end == length) {
            return;
        }
        target.append(kReplacementUtf8.view());
        at = end + utf8SequenceAtHighByte(data, length, end).length;
    }
}

// Its UTF-8 form in valid UTF-8 is always the character itself, as no byte of it can start or
// end another character.
std::size_t countReplacementCharacters(std::string_view utf8) {
    const std::string_view replacement = kReplacementUtf8.view();
    std::size_t count = 0;
    const char* at = utf8.data();
    const char* const end = at + utf8.size();
    while (static_cast<std::size_t>(end - at) >= replacement.size()) {
        const void* found = std::memchr(
            at, replacement.front(), static_cast<std::size_t>(end - at) - replacement.size() + 1);
        if (found == nullptr) {
            break;
        }
        at = static_cast<const char*>(found);
        if (std::string_view(at, replacement.size()) == replacement) {
            ++count;
            at += replacement.size();
        } else {
            ++at;
        }
    }
    return count;
}

std::size_t replacementsMade(std::string_view bytes, unsigned codePage, std::string_view decoded) {
    const std::size_t spelled = codePage == kCodePageUtf8 ? countReplacementCharacters(bytes) : 0;
    return countReplacementCharacters(decoded) - spelled;
}

std::unique_ptr<Utf8ByteTable> makeUtf8ByteTable(unsigned codePage) {
    auto table = std::make_unique<Utf8ByteTable>();
    table->keepsAscii = true;
    std::string expected;
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        wxString wide;
        appendDecodedBytes(&in, 1, codePage, wide);
        if (wide.length() != 1 && !(wide.length() == 2 && sizeof(wchar_t) == 2)) {
            return nullptr;
        }
        std::string utf8;
        Utf8Appender out(utf8);
        out.putUnits(wide.wc_str(), wide.length());
        out.flush();
        if (utf8.size() > 4 || (wide.length() == 2 && utf8.size() != 4)) {
            return nullptr;
        }
        table->length[byte] = static_cast<std::uint8_t>(utf8.size());
        std::memcpy(table->bytes[byte], utf8.data(), utf8.size());
        if (byte < 0x80 && utf8 != std::string(1, in)) {
            table->keepsAscii = false;
        }
    }
    // A conversion that looks at the bytes around each one would show it in some pair.
    std::string pairs;
    pairs.reserve(2 * 256 * 256);
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            pairs += static_cast<char>(first);
            pairs += static_cast<char>(second);
        }
    }
    wxString wide;
    appendDecodedBytes(pairs.data(), pairs.size(), codePage, wide);
    Utf8Appender out(expected);
    out.putUnits(wide.wc_str(), wide.length());
    out.flush();
    std::string tabled;
    appendThroughTable(reinterpret_cast<const unsigned char*>(pairs.data()), pairs.size(), *table,
                       tabled);
    return tabled == expected ? std::move(table) : nullptr;
}

namespace {

// Room for the most a block of 16 bytes makes (four bytes each), and for a copy of 16 bytes that
// starts at its end.
constexpr std::size_t kBlockRoom = 16 * 4 + 16;

#if defined(__SSE2__)
// Sixteen bytes of a table that keeps ASCII: the ASCII between the bytes above 7F goes over as it
// is, in copies of 16 bytes of which only the run counts; each byte above 7F goes through the
// table. Returns the bytes that count, of the kBlockRoom written to `out`.
std::size_t putBlockThroughTable(const unsigned char* data, const Utf8ByteTable& table, char* out) {
    alignas(16) unsigned char block[32] = {};
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
    _mm_store_si128(reinterpret_cast<__m128i*>(block), bytes);
    std::size_t used = 0;
    unsigned start = 0;
    for (auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes)); high != 0; high &= high - 1) {
        const auto offset = static_cast<unsigned>(std::countr_zero(high));
        std::memcpy(out + used, block + start, 16);
        used += offset - start;
        std::memcpy(out + used, table.bytes[block[offset]], 4);
        used += table.length[block[offset]];
        start = offset + 1;
    }
    std::memcpy(out + used, block + start, 16);
    return used + 16 - start;
}
#endif

// Up to eight bytes: a word of ASCII goes over as it is when the table keeps it, each other byte
// through the table. Returns the bytes written.
std::size_t putWordThroughTable(const unsigned char* data, std::size_t count,
                                const Utf8ByteTable& table, char* out) {
    if (table.keepsAscii && count == 8 && (loadWord(data) & kWordHighBits) == 0) {
        std::memcpy(out, data, 8);
        return 8;
    }
    std::size_t used = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(out + used, table.bytes[data[i]], 4);
        used += table.length[data[i]];
    }
    return used;
}

} // namespace

// Gathers the text in a buffer on the stack, so each byte costs a copy of four bytes and no
// call.
void appendThroughTable(const unsigned char* data, std::size_t length, const Utf8ByteTable& table,
                        std::string& target) {
    constexpr std::size_t kBufferSize = 8192;
    char buffer[kBufferSize];
    std::size_t used = 0;
    target.reserve(target.size() + length);
    std::size_t at = 0;
    while (at < length) {
        if (used + kBlockRoom > kBufferSize) {
            target.append(buffer, used);
            used = 0;
        }
#if defined(__SSE2__)
        if (table.keepsAscii && length - at >= 16) {
            used += putBlockThroughTable(data + at, table, buffer + used);
            at += 16;
            continue;
        }
#endif
        const std::size_t count = std::min<std::size_t>(length - at, 8);
        used += putWordThroughTable(data + at, count, table, buffer + used);
        at += count;
    }
    target.append(buffer, used);
}

std::string utf8OfUnits(const wxString& text) {
    std::string bytes;
    bytes.reserve(text.length());
    const wchar_t* units = text.wc_str();
    const std::size_t length = text.length();
    for (std::size_t i = 0; i < length;) {
        if constexpr (sizeof(wchar_t) == 2) {
            appendUtf8(bytes, nextUtf16CodePoint(units, length, i));
        } else {
            appendUtf8(bytes, static_cast<char32_t>(units[i++]));
        }
    }
    return bytes;
}

// Reads back what utf8OfUnits writes for any unit, so that the lead alone tells the length.
wxString wideOfUtf8Units(std::string_view utf8) {
    std::wstring units;
    units.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const int trailCount = lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t c = trailCount == 0 ? lead : utf8LeadBits(lead, trailCount);
        for (int trail = 1;
             trail <= trailCount && at + static_cast<std::size_t>(trail) < utf8.size(); ++trail) {
            c = (c << 6) |
                (static_cast<unsigned char>(utf8[at + static_cast<std::size_t>(trail)]) & 0x3Fu);
        }
        at += 1 + static_cast<std::size_t>(trailCount);
        wchar_t encoded[2];
        units.append(encoded, encodeWide(c, encoded));
    }
    return wxString(units);
}

} // namespace qv
