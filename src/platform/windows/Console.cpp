#include "platform/Console.h"

#include <io.h>
#include <string>
#include <windows.h>

namespace qv {

namespace {

// The console that `out` writes to, or null when it goes to a file or a pipe.
HANDLE consoleOf(std::FILE* out) {
    const int fd = _fileno(out);
    if (fd < 0) {
        return nullptr;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

void appendUtf8(std::string& bytes, unsigned codePoint) {
    if (codePoint < 0x80) {
        bytes += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        bytes += static_cast<char>(0xC0 | (codePoint >> 6));
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        bytes += static_cast<char>(0xE0 | (codePoint >> 12));
        bytes += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (codePoint >> 18));
        bytes += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

} // namespace

// The line is held as UTF-8; a surrogate without its partner (possible in a Windows file name)
// becomes U+FFFD rather than failing the whole text.
void appendText(std::string& line, const wxString& text) {
    const wchar_t* units = text.wc_str();
    const std::size_t length = text.length();
    line.reserve(line.size() + length);
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned unit = units[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < length && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            appendUtf8(line, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            appendUtf8(line, 0xFFFD);
        } else if (isControl(unit)) {
            appendControl(line, unit);
        } else {
            appendUtf8(line, unit);
        }
    }
}

void appendPath(std::string& line, const wxString& path) {
    appendText(line, path);
}

bool writeLine(std::FILE* out, std::string& line) {
    line += '\n';
    if (const HANDLE console = consoleOf(out)) {
        // The line is well-formed UTF-8, so the conversion loses nothing.
        const int units =
            MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(units), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), wide.data(),
                            units);
        // What the C runtime holds goes first, so the lines keep their order.
        std::fflush(out);
        const wchar_t* next = wide.data();
        std::size_t left = wide.size();
        constexpr std::size_t kMostUnits = 8192;
        while (left > 0) {
            DWORD written = 0;
            const auto count = static_cast<DWORD>(left < kMostUnits ? left : kMostUnits);
            if (!WriteConsoleW(console, next, count, &written, nullptr) || written == 0) {
                return false;
            }
            next += written;
            left -= written;
        }
        return true;
    }
    return std::fwrite(line.data(), 1, line.size(), out) == line.size();
}

} // namespace qv
