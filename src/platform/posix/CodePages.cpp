#include "platform/Host.h"
#include "platform/WideText.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <string>

namespace qv {

namespace {

std::string iconvName(unsigned codePage) {
    return "CP" + std::to_string(codePage);
}

// One code page's character for every byte. Bytes the code page leaves undefined keep their
// value (0x81 becomes U+0081), as the Windows conversion does for them.
using ByteTable = std::array<wchar_t, 256>;

// Null when iconv has no such single-byte code page.
const ByteTable* findSingleByteTable(unsigned codePage) {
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
            // Code pages with combining marks (1255, 1258) hold a letter back in case a mark
            // follows: the flush gives it.
            if (done != static_cast<std::size_t>(-1) && outLeft == sizeof character) {
                done = iconv(converter, nullptr, nullptr, &outPointer, &outLeft);
            }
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

const ByteTable* singleByteTable(unsigned codePage) {
    return lastOrFind<ByteTable, findSingleByteTable>(codePage);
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
template <class Out>
void decodeMultiByte(iconv_t converter, unsigned codePage, const char* data, std::size_t length,
                     Out& out) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* inPointer = const_cast<char*>(data);
    std::size_t inLeft = length;
    wchar_t buffer[1024];
    while (inLeft > 0) {
        char* outPointer = reinterpret_cast<char*>(buffer);
        std::size_t outLeft = sizeof buffer;
        const char* callStart = inPointer;
        std::size_t done = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
        int error = errno;
        out.putUnits(buffer,
                     static_cast<std::size_t>(outPointer - reinterpret_cast<char*>(buffer)) /
                         sizeof(wchar_t));
        if (done == static_cast<std::size_t>(-1) && error != E2BIG) {
            // glibc's converter for 949 rejects A2 E8 only after moving past it; taken back, the
            // pair is two bad bytes like any other, where skipping one byte beyond it would lose
            // a character or, at the end of the data, run past it.
            // Only a pair this call moved past: one before it was taken back already.
            if (codePage == 949 && inPointer - callStart >= 2 && inPointer[-2] == '\xA2' &&
                inPointer[-1] == '\xE8') {
                inPointer -= 2;
                inLeft += 2;
            }
            out.putCodePoint(kReplacementCharacter);
            ++inPointer;
            --inLeft;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

// Null when the code page is not a single-byte one iconv knows.
const Utf8ByteTable* findSingleByteUtf8Table(unsigned codePage) {
    static std::map<unsigned, std::unique_ptr<Utf8ByteTable>> tables;
    auto found = tables.find(codePage);
    if (found == tables.end()) {
        found = tables
                    .emplace(codePage, singleByteTable(codePage) == nullptr
                                           ? nullptr
                                           : makeUtf8ByteTable(codePage))
                    .first;
    }
    return found->second.get();
}

const Utf8ByteTable* singleByteUtf8Table(unsigned codePage) {
    return lastOrFind<Utf8ByteTable, findSingleByteUtf8Table>(codePage);
}

constexpr unsigned kWesternCodePage = 1252;

// A code page this system cannot convert is read as the Western one. Should not even that table
// be there (prepareCodePage tells a run so before it reads anything), each byte becomes the
// character of its value, which is still no recursion and no lost text.
template <class Out> void decodeWestern(const unsigned char* bytes, std::size_t length, Out& out) {
    const ByteTable* western = singleByteTable(kWesternCodePage);
    out.putEach(bytes, length, [western](unsigned char byte) {
        return western != nullptr ? (*western)[byte] : static_cast<wchar_t>(byte);
    });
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
        decodeMultiByte(converter, codePage, data, length, out);
    } else {
        decodeWestern(bytes, length, out);
    }
    out.flush();
}

void appendDecodedUtf8(const char* data, std::size_t length, unsigned codePage,
                       std::string& target) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (codePage == kCodePageUtf8) {
        appendCheckedUtf8(bytes, length, target);
    } else if (const ByteTable* wide = singleByteTable(codePage)) {
        // Made from the same wide table, the table of UTF-8 forms passes its checks; the wide
        // way is there should it not.
        if (const Utf8ByteTable* table = singleByteUtf8Table(codePage)) {
            appendThroughTable(bytes, length, *table, target);
        } else {
            Utf8Appender out(target);
            out.putEach(bytes, length, [wide](unsigned char byte) { return (*wide)[byte]; });
            out.flush();
        }
    } else if (iconv_t converter = multiByteConverter(codePage)) {
        Utf8Appender out(target);
        decodeMultiByte(converter, codePage, data, length, out);
        out.flush();
    } else {
        Utf8Appender out(target);
        decodeWestern(bytes, length, out);
        out.flush();
    }
}

bool isKnownCodePage(unsigned codePage) {
    return codePage == kCodePageUtf8 || singleByteTable(codePage) != nullptr ||
           multiByteConverter(codePage) != nullptr;
}

// Built here, before a run opens any folder: a table or converter needs descriptors of its own
// (the system's conversion modules), which a run deep in a tree may have none of to spare.
bool prepareCodePage(unsigned codePage, unsigned& unreadable) {
    if (codePage == kCodePageUtf8) {
        return true;
    }
    if (singleByteTable(codePage) != nullptr) {
        singleByteUtf8Table(codePage);
        return true;
    }
    if (multiByteConverter(codePage) != nullptr) {
        return true;
    }
    if (singleByteTable(kWesternCodePage) != nullptr) {
        singleByteUtf8Table(kWesternCodePage);
        return true;
    }
    unreadable = codePage;
    return false;
}

} // namespace qv
