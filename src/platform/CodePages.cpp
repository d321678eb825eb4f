#include "platform/Host.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <string>

namespace qv {

namespace {

constexpr wchar_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-8 text, each maximal ill-formed subsequence becoming one U+FFFD, as the
// Unicode standard recommends; valid text around it is kept.
void decodeUtf8(const unsigned char* data, std::size_t length, std::wstring& out) {
    std::size_t i = 0;
    while (i < length) {
        unsigned char lead = data[i];
        if (lead < 0x80) {
            out.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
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
            out.push_back(kReplacementCharacter);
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
        out.push_back(read == trailCount ? static_cast<wchar_t>(codePoint) : kReplacementCharacter);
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

// Multi-byte code pages (932, 936, 949, 950): a byte that starts no valid character becomes
// U+FFFD and decoding goes on with the next byte.
void decodeMultiByte(iconv_t converter, const char* data, std::size_t length, std::wstring& out) {
    char* inPointer = const_cast<char*>(data);
    std::size_t inLeft = length;
    wchar_t buffer[1024];
    while (inLeft > 0) {
        char* outPointer = reinterpret_cast<char*>(buffer);
        std::size_t outLeft = sizeof buffer;
        std::size_t done = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
        int error = errno;
        out.append(buffer, static_cast<std::size_t>(outPointer - reinterpret_cast<char*>(buffer)) /
                               sizeof(wchar_t));
        if (done == static_cast<std::size_t>(-1) && error != E2BIG) {
            out.push_back(kReplacementCharacter);
            ++inPointer;
            --inLeft;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

} // namespace

wxString decodeBytes(const char* data, std::size_t length, unsigned codePage) {
    std::wstring text;
    text.reserve(length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (codePage == kCodePageUtf8) {
        decodeUtf8(bytes, length, text);
        return wxString(text);
    }
    if (const ByteTable* table = singleByteTable(codePage)) {
        for (std::size_t i = 0; i < length; ++i) {
            text.push_back((*table)[bytes[i]]);
        }
        return wxString(text);
    }
    iconv_t converter = iconv_open("WCHAR_T", iconvName(codePage).c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        // A code page this system cannot convert: fall back to the Western one.
        return decodeBytes(data, length, 1252);
    }
    decodeMultiByte(converter, data, length, text);
    iconv_close(converter);
    return wxString(text);
}

} // namespace qv
