#include "platform/Console.h"

#include "platform/WideText.h"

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

} // namespace

// The line is held as UTF-8; a surrogate without its partner (possible in a Windows file name)
// becomes U+FFFD rather than failing the whole text.
void appendText(std::string& line, const wxString& text) {
    line.reserve(line.size() + text.length());
    forEachCodePoint(text, [&line](std::uint32_t c) {
        if (isShownEscaped(c)) {
            appendEscapedCharacter(line, c);
        } else {
            appendUtf8(line, c);
        }
    });
}

void appendPath(std::string& line, const wxString& path) {
    appendText(line, path);
}

bool writeLine(std::FILE* out, std::string& line) {
    line += '\n';
    return writeText(out, line);
}

bool writeText(std::FILE* out, const std::string& text) {
    if (const HANDLE console = consoleOf(out)) {
        // The text is well-formed UTF-8, so the conversion loses nothing.
        const int units =
            MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(units), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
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
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

bool isTerminal(std::FILE* stream) {
    return consoleOf(stream) != nullptr;
}

int terminalColumns(std::FILE* stream) {
    const HANDLE console = consoleOf(stream);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (console == nullptr || !GetConsoleScreenBufferInfo(console, &info)) {
        return 0;
    }
    return info.srWindow.Right - info.srWindow.Left + 1;
}

} // namespace qv
