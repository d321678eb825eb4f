#include "platform/Utf8.h"

#include "platform/Host.h"
#include "platform/Utf8Blocks.h"
#include "platform/WideText.h"

#include <bit>
#include <cstring>

namespace qv {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080u;
static_assert(std::endian::native == std::endian::little,
              "a word's first byte is taken to be its lowest");

std::uint64_t loadWord(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The length of the well-formed sequence that starts with the byte above 7F at `at`, or, as a
// negative number, that of the maximal ill-formed subsequence there: the rules of decodeUtf8.
std::ptrdiff_t sequenceAt(const unsigned char* data, std::size_t at, std::size_t length) {
    const Utf8Lead lead = utf8Lead(data[at]);
    if (lead.trailCount == 0) {
        return -1;
    }
    unsigned char low = lead.low;
    unsigned char high = lead.high;
    const auto trailCount = static_cast<std::size_t>(lead.trailCount);
    std::size_t next = at + 1;
    std::size_t read = 0;
    for (; read < trailCount && next < length; ++read, ++next) {
        if (data[next] < low || data[next] > high) {
            break;
        }
        low = 0x80;
        high = 0xBF;
    }
    const auto size = static_cast<std::ptrdiff_t>(next - at);
    return read == trailCount ? size : -size;
}

} // namespace

// Runs of ASCII are copied without looking further at each byte.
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
        const Utf8Lead lead = utf8Lead(data[i]);
        if (lead.trailCount == 0) {
            out.put(kReplacementCharacter);
            ++i;
            continue;
        }
        const int trailCount = lead.trailCount;
        unsigned codePoint = utf8LeadBits(data[i], trailCount);
        unsigned char low = lead.low;
        unsigned char high = lead.high;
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

std::size_t wellFormedUtf8End(const unsigned char* data, std::size_t length) {
    std::size_t at = 0;
    while (true) {
        at = asciiRunEnd(data, commonUtf8BlocksEnd(data, at, length), length);
        if (at == length) {
            return at;
        }
        // Two-byte characters, the most common beyond ASCII, need no more than this.
        const unsigned char lead = data[at];
        if (lead >= 0xC2 && lead <= 0xDF && at + 1 < length && (data[at + 1] & 0xC0) == 0x80) {
            at += 2;
            continue;
        }
        const std::ptrdiff_t size = sequenceAt(data, at, length);
        if (size < 0) {
            return at;
        }
        at += static_cast<std::size_t>(size);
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
        target.append("\xEF\xBF\xBD", 3);
        at = end + static_cast<std::size_t>(-sequenceAt(data, end, length));
    }
}

// "EF BF BD" in valid UTF-8 is always the character itself, as no byte of it can start or end
// another character.
std::size_t countReplacementCharacters(std::string_view utf8) {
    std::size_t count = 0;
    const char* at = utf8.data();
    const char* const end = at + utf8.size();
    while (end - at >= 3) {
        const void* found = std::memchr(at, '\xEF', static_cast<std::size_t>(end - at - 2));
        if (found == nullptr) {
            break;
        }
        at = static_cast<const char*>(found);
        if (at[1] == '\xBF' && at[2] == '\xBD') {
            ++count;
            at += 3;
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

// Gathers the text in a buffer on the stack, so each byte costs a copy of four bytes and no
// call.
void appendThroughTable(const unsigned char* data, std::size_t length, const Utf8ByteTable& table,
                        std::string& target) {
    constexpr std::size_t kBufferSize = 8192;
    // Room for the most a block of 16 bytes makes (four bytes each), and for a copy of 16 bytes
    // that starts at its end.
    constexpr std::size_t kBlockRoom = 16 * 4 + 16;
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
        // Sixteen bytes at a time: the ASCII between the bytes above 7F goes over as it is, in
        // copies of 16 bytes of which only the run counts; each byte above 7F goes through the
        // table.
        if (table.keepsAscii && length - at >= 16) {
            alignas(16) unsigned char block[32] = {};
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
            _mm_store_si128(reinterpret_cast<__m128i*>(block), bytes);
            unsigned start = 0;
            for (auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes)); high != 0;
                 high &= high - 1) {
                const auto offset = static_cast<unsigned>(std::countr_zero(high));
                std::memcpy(buffer + used, block + start, 16);
                used += offset - start;
                std::memcpy(buffer + used, table.bytes[block[offset]], 4);
                used += table.length[block[offset]];
                start = offset + 1;
            }
            std::memcpy(buffer + used, block + start, 16);
            used += 16 - start;
            at += 16;
            continue;
        }
#endif
        if (table.keepsAscii && at + 8 <= length && (loadWord(data + at) & kHighBits) == 0) {
            std::memcpy(buffer + used, data + at, 8);
            used += 8;
            at += 8;
            continue;
        }
        const std::size_t end = std::min(length, at + 8);
        for (; at < end; ++at) {
            std::memcpy(buffer + used, table.bytes[data[at]], 4);
            used += table.length[data[at]];
        }
    }
    target.append(buffer, used);
}

std::string utf8OfUnits(const wxString& text) {
    std::string bytes;
    bytes.reserve(text.length());
    const wchar_t* units = text.wc_str();
    const std::size_t length = text.length();
    for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<std::uint32_t>(units[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            const auto next = i + 1 < length ? static_cast<std::uint32_t>(units[i + 1]) : 0;
            if (c >= 0xD800 && c < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            }
        }
        appendUtf8(bytes, c);
    }
    return bytes;
}

wxString wideOfUtf8Units(std::string_view utf8) {
    std::wstring units;
    units.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const int trailCount = lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        std::uint32_t c = trailCount == 0 ? lead : utf8LeadBits(lead, trailCount);
        for (int trail = 1;
             trail <= trailCount && at + static_cast<std::size_t>(trail) < utf8.size(); ++trail) {
            c = (c << 6) |
                (static_cast<unsigned char>(utf8[at + static_cast<std::size_t>(trail)]) & 0x3Fu);
        }
        at += 1 + static_cast<std::size_t>(trailCount);
        if constexpr (sizeof(wchar_t) == 2) {
            if (c >= 0x10000) {
                units += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
                units += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
                continue;
            }
        }
        units += static_cast<wchar_t>(c);
    }
    return wxString(units);
}

} // namespace qv
