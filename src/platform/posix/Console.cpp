#include "platform/Console.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qv {

void appendText(std::string& line, const wxString& text) {
    line.reserve(line.size() + text.length());
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (wxUniChar character : text) {
        const auto c = static_cast<wchar_t>(character.GetValue());
        if (isShownEscaped(static_cast<std::uint32_t>(c))) {
            appendEscapedCharacter(line, static_cast<std::uint32_t>(c));
            continue;
        }
        // ASCII is the same in every character set the C library offers.
        if (c > 0 && c < 0x80) {
            line += static_cast<char>(c);
            continue;
        }
        std::size_t length = std::wcrtomb(bytes, c, &state);
        if (length == static_cast<std::size_t>(-1)) {
            state = std::mbstate_t{};
            line += '?';
        } else {
            line.append(bytes, length);
        }
    }
}

void appendPath(std::string& line, const wxString& path) {
    const wxCharBuffer bytes = path.fn_str();
    if (bytes.length() == 0 && !path.empty()) {
        appendText(line, path);
        return;
    }
    appendShownBytes(line, std::string_view(bytes.data(), bytes.length()));
}

bool writeLine(std::FILE* out, std::string& line) {
    line += '\n';
    return writeText(out, line);
}

bool writeText(std::FILE* out, const std::string& text) {
    const int fd = ::fileno(out);
    // A stream of the program's own, with no descriptor, cannot be interrupted.
    if (fd < 0) {
        return std::fwrite(text.data(), 1, text.size(), out) == text.size();
    }
    // Written past the stream's buffer, after what it holds: the standard library drops the
    // rest of a write an interrupt cut short, and an interrupt starts no call again.
    if (std::fflush(out) != 0) {
        return false;
    }
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

bool isTerminal(std::FILE* stream) {
    const int fd = ::fileno(stream);
    return fd >= 0 && ::isatty(fd) == 1;
}

int terminalColumns(std::FILE* stream) {
    const int fd = ::fileno(stream);
    winsize size{};
    if (fd < 0 || ::ioctl(fd, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

} // namespace qv
