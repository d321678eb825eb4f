#include "platform/StandardStreams.h"

#include "platform/Interrupts.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// Writes all of `size` bytes to `fd`; a signal that asks nothing of the run does not cut it
// short.
bool writeAll(int fd, const char* data, std::size_t size, std::error_code& error) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR && !interruptRequested()) {
                continue;
            }
            error = errno == EINTR ? std::make_error_code(std::errc::interrupted) : lastError();
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

bool openScratchFile(wxFile& file, std::error_code& error) {
    const char* folder = std::getenv("TMPDIR");
    int fd = ::open(folder != nullptr && *folder != 0 ? folder : "/tmp",
                    O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // A file system without unnamed files: tmpfile() removes the name it made at once.
    if (fd < 0) {
        std::FILE* stream = std::tmpfile();
        if (stream == nullptr) {
            error = lastError();
            return false;
        }
        fd = ::fcntl(fileno(stream), F_DUPFD_CLOEXEC, 3);
        error = lastError();
        std::fclose(stream);
        if (fd < 0) {
            return false;
        }
    }
    file.Attach(fd);
    error.clear();
    return true;
}

bool openStandardInput(wxFile& file, std::error_code& error) {
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) &&
        ::lseek(STDIN_FILENO, 0, SEEK_CUR) == 0) {
        const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) {
            error = lastError();
            return false;
        }
        file.Attach(fd);
        return true;
    }
    if (!openScratchFile(file, error)) {
        return false;
    }
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t read = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (read == 0) {
            return true;
        }
        if (read < 0 && errno == EINTR && !interruptRequested()) {
            continue;
        }
        if (read < 0 || interruptRequested()) {
            error = read >= 0 || errno == EINTR ? std::make_error_code(std::errc::interrupted)
                                                : lastError();
            file.Close();
            return false;
        }
        if (!writeAll(file.fd(), buffer.data(), static_cast<std::size_t>(read), error)) {
            file.Close();
            return false;
        }
    }
}

bool writeRawBytes(std::FILE* out, const char* data, std::size_t size, std::error_code& error) {
    if (std::fflush(out) != 0) {
        error = lastError();
        return false;
    }
    return writeAll(fileno(out), data, size, error);
}

} // namespace qv
