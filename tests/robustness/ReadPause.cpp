// Loaded into the binary (LD_PRELOAD) by a test that changes a file while the binary reads it,
// with no timing at all: the first read of the file that QV_PAUSE_READING names waits until the
// test lets it go on. The hook says it has come by creating the file QV_PAUSE_MARKER names, and
// goes on once the test has removed that file (after ten minutes at the latest).
#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

namespace {

std::atomic<bool> paused{false};

bool isFileToPauseAt(int fd, const char* path) {
    struct stat watched {};
    struct stat read {};
    return ::stat(path, &watched) == 0 && ::fstat(fd, &read) == 0 &&
           watched.st_dev == read.st_dev && watched.st_ino == read.st_ino;
}

void pauseAtFirstRead(int fd) {
    const char* path = std::getenv("QV_PAUSE_READING");
    const char* marker = std::getenv("QV_PAUSE_MARKER");
    if (path == nullptr || marker == nullptr || paused.load() || !isFileToPauseAt(fd, path) ||
        paused.exchange(true)) {
        return;
    }
    const int markerFd = ::open(marker, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (markerFd < 0) {
        return;
    }
    ::close(markerFd);
    struct stat info {};
    const timespec millisecond{0, 1000000};
    for (int waited = 0; waited < 600000 && ::stat(marker, &info) == 0; ++waited) {
        ::nanosleep(&millisecond, nullptr);
    }
}

template <class Function> Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

// Both names: a program built with 64-bit file offsets calls the second.
extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
    static const auto call = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    pauseAtFirstRead(fd);
    return call(fd, buffer, size, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t size, off64_t offset) {
    static const auto call = next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    pauseAtFirstRead(fd);
    return call(fd, buffer, size, offset);
}
