#include "platform/Host.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <string>

namespace qv {

namespace {

constexpr wchar_t kReplacementCharacter = 0xFFFD;
constexpr std::size_t kChunkUnits = 2048;

// Decoded text is gathered in a chunk on the stack and appended to the target a chunk at a
// time, so decoding allocates nothing of its own.
class WideAppender {
public:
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
// Unicode standard recommends; valid text around it is kept. Runs of ASCII are copied without
// looking further at each byte.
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
        out.put(read == trailCount ? static_cast<wchar_t>(codePoint) : kReplacementCharacter);
        i = next;
    }
}

std::string iconvName(unsigned codePage) {
    return "CP" + std::to_string(codePage);
}

// One code page's character for every byte. Bytes the code page leaves undefined keep their
// value (0x81 becomes U+0081), as the Windows conversion does for them.
using ByteTable = std::array<wchar_t, 256>;

// Null when iconv has no such single-byte code page.
const ByteTable* singleByteTable(unsigned codePage) {
    static std::map<unsigned, std::unique_ptr<ByteTable>> tables;
    auto found = tables.find(codePage);
    if (found != tables.end()) {
        return found->second.get();
    }
    std::unique_ptr<ByteTable> table;
    iconv_t converter = iconv_open("WCHAR_T", iconvName(codePage).c_str());
    if (converter != reinterpret_cast<iconv_t>(-1)) {
        table = std::make_unique<ByteTable>();
        bool singleByte = true;
        for (unsigned byte = 0; byte < 256 && singleByte; ++byte) {
            char in = static_cast<char>(byte);
            wchar_t character = 0;
            char* inPointer = &in;
            std::size_t inLeft = 1;
            char* outPointer = reinterpret_cast<char*>(&character);
            std::size_t outLeft = sizeof character;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
            std::size_t done = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
            if (done == static_cast<std::size_t>(-1) && errno == EINVAL) {
                singleByte = false; // a lead byte: this code page has multi-byte characters
            } else if (done == static_cast<std::size_t>(-1) || outLeft != 0) {
                (*table)[byte] = static_cast<wchar_t>(byte);
            } else {
                (*table)[byte] = character;
            }
        }
        iconv_close(converter);
        if (!singleByte) {
            table.reset();
        }
    }
    const ByteTable* result = table.get();
    tables.emplace(codePage, std::move(table));
    return result;
}

// The converters for multi-byte code pages, each opened when first needed and closed when the
// program ends.
class MultiByteConverters {
public:
    MultiByteConverters() = default;
    MultiByteConverters(const MultiByteConverters&) = delete;
    MultiByteConverters& operator=(const MultiByteConverters&) = delete;

    ~MultiByteConverters() {
        for (const auto& entry : converters_) {
            if (entry.second != kNoConverter) {
                iconv_close(entry.second);
            }
        }
    }

    // Null when iconv does not know the code page.
    iconv_t find(unsigned codePage) {
        auto found = converters_.find(codePage);
        if (found == converters_.end()) {
            found =
                converters_.emplace(codePage, iconv_open("WCHAR_T", iconvName(codePage).c_str()))
                    .first;
        }
        return found->second == kNoConverter ? nullptr : found->second;
    }

private:
    inline static const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
    std::map<unsigned, iconv_t> converters_;
};

iconv_t multiByteConverter(unsigned codePage) {
    static MultiByteConverters converters;
    return converters.find(codePage);
}

// Multi-byte code pages (932, 936, 949, 950): a byte that starts no valid character becomes
// U+FFFD and decoding goes on with the next byte.
void decodeMultiByte(iconv_t converter, const char* data, std::size_t length, WideAppender& out) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* inPointer = const_cast<char*>(data);
    std::size_t inLeft = length;
    wchar_t buffer[1024];
    while (inLeft > 0) {
        char* outPointer = reinterpret_cast<char*>(buffer);
        std::size_t outLeft = sizeof buffer;
        std::size_t done = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
        int error = errno;
        out.putUnits(buffer,
                     static_cast<std::size_t>(outPointer - reinterpret_cast<char*>(buffer)) /
                         sizeof(wchar_t));
        if (done == static_cast<std::size_t>(-1) && error != E2BIG) {
            out.put(kReplacementCharacter);
            ++inPointer;
            --inLeft;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

} // namespace

void appendDecodedBytes(const char* data, std::size_t length, unsigned codePage, wxString& target) {
    // No code page yields more characters than bytes.
    WideAppender out(target, length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (codePage == kCodePageUtf8) {
        decodeUtf8(bytes, length, out);
    } else if (const ByteTable* table = singleByteTable(codePage)) {
        out.putEach(bytes, length, [table](unsigned char byte) { return (*table)[byte]; });
    } else if (iconv_t converter = multiByteConverter(codePage)) {
        decodeMultiByte(converter, data, length, out);
    } else {
        // A code page this system cannot convert: fall back to the Western one.
        out.flush();
        appendDecodedBytes(data, length, 1252, target);
        return;
    }
    out.flush();
}

} // namespace qv
