#include "platform/StandardStreams.h"

#include "platform/Interrupts.h"
#include "platform/TemporaryName.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>

namespace qv {

namespace {

std::error_code lastError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

bool writeAll(HANDLE handle, const char* data, std::size_t size, std::error_code& error) {
    while (size > 0) {
        DWORD written = 0;
        const auto ask = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
        if (!WriteFile(handle, data, ask, &written, nullptr)) {
            error = lastError();
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

bool openScratchFile(wxFile& file, std::error_code& error) {
    std::array<wchar_t, MAX_PATH + 1> folder{};
    const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0 || length >= folder.size()) {
        error = lastError();
        return false;
    }
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const std::string name = randomTemporaryName(error);
        if (name.empty()) {
            return false;
        }
        const std::wstring path =
            std::wstring(folder.data()) + std::wstring(name.begin(), name.end());
        const HANDLE handle =
            CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            error = lastError();
            return false;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
        if (fd < 0) {
            error.assign(errno, std::generic_category());
            CloseHandle(handle);
            return false;
        }
        file.Attach(fd);
        error.clear();
        return true;
    }
    error = std::make_error_code(std::errc::file_exists);
    return false;
}

// Always copied: a file handed in as standard input may stand anywhere, and a pipe or a
// console cannot be read at an offset.
bool openStandardInput(wxFile& file, std::error_code& error) {
    if (!openScratchFile(file, error)) {
        return false;
    }
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const auto scratch = reinterpret_cast<HANDLE>(_get_osfhandle(file.fd()));
    std::array<char, 65536> buffer;
    for (;;) {
        DWORD read = 0;
        const bool done =
            ReadFile(input, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr);
        // A pipe whose writer has closed it ends the input.
        if ((!done && GetLastError() == ERROR_BROKEN_PIPE) || (done && read == 0)) {
            return true;
        }
        if (!done || interruptRequested()) {
            error =
                interruptRequested() ? std::make_error_code(std::errc::interrupted) : lastError();
            file.Close();
            return false;
        }
        if (!writeAll(scratch, buffer.data(), read, error)) {
            file.Close();
            return false;
        }
    }
}

bool writeRawBytes(std::FILE* out, const char* data, std::size_t size, std::error_code& error) {
    if (std::fflush(out) != 0) {
        error.assign(errno, std::generic_category());
        return false;
    }
    return writeAll(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out))), data, size, error);
}

} // namespace qv
