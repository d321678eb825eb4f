#include "platform/Host.h"
#include "platform/WideText.h"

#include <map>
#include <memory>
#include <string>
#include <windows.h>

namespace qv {

namespace {

constexpr unsigned kWesternCodePage = 1252;
// MultiByteToWideChar takes int lengths: longer texts go in pieces of at most this many bytes.
constexpr std::size_t kLargestPiece = std::size_t{1} << 30;

// The length of the longest start of `data`, at most `most` bytes, that ends between two
// characters of the code page.
std::size_t wholeCharacters(const char* data, std::size_t length, std::size_t most,
                            unsigned codePage) {
    if (length <= most) {
        return length;
    }
    std::size_t end = 0;
    while (true) {
        const std::size_t next =
            end + (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(data[end])) ? 2 : 1);
        if (next > most) {
            return end;
        }
        end = next;
    }
}

// Text with bytes that start no character of the code page, one character at a time: each such
// byte becomes U+FFFD and decoding goes on with the next byte, as on Linux.
template <class Out>
void appendEachCharacter(const char* data, std::size_t length, unsigned codePage, Out& out) {
    std::size_t at = 0;
    while (at < length) {
        const bool lead = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(data[at])) != 0;
        const int size = lead && at + 1 < length ? 2 : 1;
        wchar_t units[2];
        const int count =
            MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, data + at, size, units, 2);
        if (count <= 0) {
            out.putCodePoint(kReplacementCharacter);
            ++at;
            continue;
        }
        for (int i = 0; i < count; ++i) {
            out.put(units[i]);
        }
        at += static_cast<std::size_t>(size);
    }
}

// False when the system does not know the code page.
template <class Out>
bool appendAnsi(const char* data, std::size_t length, unsigned codePage, Out& out) {
    CPINFO info;
    const bool multiByte = GetCPInfo(codePage, &info) != 0 && info.MaxCharSize > 1;
    std::wstring units;
    while (length > 0) {
        const std::size_t piece = wholeCharacters(data, length, kLargestPiece, codePage);
        const int bytes = static_cast<int>(piece);
        // Single-byte code pages give a character for every byte, as on Linux; some code pages
        // take no flags. Both are converted as the system converts them.
        DWORD flags = multiByte ? MB_ERR_INVALID_CHARS : 0;
        int count = MultiByteToWideChar(codePage, flags, data, bytes, nullptr, 0);
        if (count <= 0 && GetLastError() == ERROR_INVALID_FLAGS) {
            flags = 0;
            count = MultiByteToWideChar(codePage, flags, data, bytes, nullptr, 0);
        }
        if (count > 0) {
            units.resize(static_cast<std::size_t>(count));
            MultiByteToWideChar(codePage, flags, data, bytes, units.data(), count);
            out.putUnits(units.data(), units.size());
        } else if (GetLastError() == ERROR_NO_UNICODE_TRANSLATION) {
            appendEachCharacter(data, piece, codePage, out);
        } else {
            return false;
        }
        data += piece;
        length -= piece;
    }
    return true;
}

// The UTF-8 forms of the bytes of a single-byte code page, taken from the system's conversion of
// each byte; null for other code pages and for one whose conversion the table would not match.
const Utf8ByteTable* findSingleByteUtf8Table(unsigned codePage) {
    static std::map<unsigned, std::unique_ptr<Utf8ByteTable>> tables;
    auto found = tables.find(codePage);
    if (found == tables.end()) {
        CPINFO info;
        const bool singleByte = GetCPInfo(codePage, &info) != 0 && info.MaxCharSize == 1;
        found = tables.emplace(codePage, singleByte ? makeUtf8ByteTable(codePage) : nullptr).first;
    }
    return found->second.get();
}

const Utf8ByteTable* singleByteUtf8Table(unsigned codePage) {
    return lastOrFind<Utf8ByteTable, findSingleByteUtf8Table>(codePage);
}

} // namespace

void appendDecodedBytes(const char* data, std::size_t length, unsigned codePage, wxString& target) {
    if (length == 0) {
        return;
    }
    WideAppender out(target, length);
    if (codePage == kCodePageUtf8) {
        // The project's own decoder, so that invalid bytes give the same text as on Linux.
        decodeUtf8(reinterpret_cast<const unsigned char*>(data), length, out);
        out.flush();
        return;
    }
    if (!appendAnsi(data, length, codePage, out) && codePage != kWesternCodePage) {
        // A code page this system cannot convert: fall back to the Western one.
        appendAnsi(data, length, kWesternCodePage, out);
    }
    out.flush();
}

void appendDecodedUtf8(const char* data, std::size_t length, unsigned codePage,
                       std::string& target) {
    if (length == 0) {
        return;
    }
    if (codePage == kCodePageUtf8) {
        appendCheckedUtf8(reinterpret_cast<const unsigned char*>(data), length, target);
        return;
    }
    if (const Utf8ByteTable* table = singleByteUtf8Table(codePage)) {
        appendThroughTable(reinterpret_cast<const unsigned char*>(data), length, *table, target);
        return;
    }
    // Multi-byte code pages go the way of the wide text, each unit encoded as it comes.
    Utf8Appender out(target);
    if (!appendAnsi(data, length, codePage, out) && codePage != kWesternCodePage) {
        appendAnsi(data, length, kWesternCodePage, out);
    }
    out.flush();
}

bool isKnownCodePage(unsigned codePage) {
    // Code pages such as 1200 (UTF-16) are installed but convert no bytes.
    CPINFO info;
    return codePage == kCodePageUtf8 ||
           (IsValidCodePage(codePage) != 0 && GetCPInfo(codePage, &info) != 0);
}

bool prepareCodePage(unsigned codePage, unsigned& unreadable) {
    if (codePage == kCodePageUtf8) {
        return true;
    }
    for (const unsigned tried : {codePage, kWesternCodePage}) {
        if (isKnownCodePage(tried)) {
            singleByteUtf8Table(tried);
            return true;
        }
    }
    unreadable = codePage;
    return false;
}

} // namespace qv
