// The floor of a safe batch on Linux: for each file of FOLDER that MASK names, the system calls
// qvconvert makes to read it and to put its output beside it (its name with the extension .qvk)
// without ever leaving a partial output, with the input's bytes copied instead of converted.
// bench/run.sh times the batch against it: what qvconvert takes beyond it is the conversion.
//   qvfloor FOLDER MASK
// The calls, as src/platform/posix/FileInput.cpp and FileOutput.cpp make them: the folder opened
// once and listed; per file the output's identity looked up (an output written earlier in the
// run is refused), the input opened relative to the folder as a path, looked at and opened again
// through /proc, its ACL read; the place of the output judged; an unnamed output (O_TMPFILE) in
// the folder given the input's owner, group and bits (or its ACL); the bytes copied; the place
// judged again; the output named with linkat, or, over an existing output, linked to a random
// hidden name with signals held and renamed over it; its identity recorded; one line reported.
// Exit status 1 when a file could not be copied, 2 on wrong arguments.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <set>
#include <string>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr char kAclAttribute[] = "system.posix_acl_access";
constexpr std::size_t kLargestRead = std::size_t{1} << 20;
// As qvconvert: names that stay taken this often mean that something other than chance takes
// them.
constexpr int kNameAttempts = 100;

bool runByRoot() {
    static const bool root = ::geteuid() == 0;
    return root;
}

std::string selfPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// The regular files of the open folder that `mask` names, outputs aside, in byte order; false
// when it cannot be listed.
bool listInputs(int folderFd, const char* mask, std::vector<std::string>& names) {
    const int listingFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    DIR* listing = listingFd < 0 ? nullptr : ::fdopendir(listingFd);
    if (listing == nullptr) {
        if (listingFd >= 0) {
            ::close(listingFd);
        }
        return false;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if ((entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) && !name.ends_with(".qvk") &&
            ::fnmatch(mask, entry->d_name, FNM_PERIOD | FNM_CASEFOLD) == 0) {
            names.emplace_back(name);
        }
    }
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    return true;
}

std::string outputName(const std::string& input) {
    const std::size_t dot = input.rfind('.');
    return (dot == std::string::npos || dot == 0 ? input : input.substr(0, dot)) + ".qvk";
}

// An input open for reading, with what its output takes from it.
struct Input {
    int fd = -1;
    struct stat info {};
    std::string acl;
};

bool readAcl(int fd, std::string& acl) {
    const ssize_t size = ::fgetxattr(fd, kAclAttribute, nullptr, 0);
    if (size < 0) {
        return errno == ENODATA || errno == ENOTSUP;
    }
    acl.resize(static_cast<std::size_t>(size));
    const ssize_t read = ::fgetxattr(fd, kAclAttribute, acl.data(), acl.size());
    acl.resize(read < 0 ? 0 : static_cast<std::size_t>(read));
    return read >= 0;
}

// A regular file, not a link, opened as a path, looked at, then opened through /proc.
bool openInput(int folderFd, const char* name, Input& input) {
    const int pathFd = ::openat(folderFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (pathFd < 0) {
        return false;
    }
    if (::fstat(pathFd, &input.info) != 0 || !S_ISREG(input.info.st_mode)) {
        ::close(pathFd);
        errno = EINVAL;
        return false;
    }
    input.fd =
        ::openat(AT_FDCWD, selfPath(pathFd).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    ::close(pathFd);
    if (input.fd >= 0 && !readAcl(input.fd, input.acl)) {
        ::close(std::exchange(input.fd, -1));
    }
    return input.fd >= 0;
}

// Whether a new file may take the place of `name`: nothing there, or a file the user may write
// (looked at as qvconvert does: in a folder with the sticky bit, only one of the new owner's or
// the folder owner's).
bool replaceable(int folderFd, const char* name, const Input& input) {
    struct stat info {};
    if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT;
    }
    struct stat folder {};
    const auto newOwner = [&input] { return runByRoot() ? input.info.st_uid : ::geteuid(); };
    if (!S_ISDIR(info.st_mode) && (::fstat(folderFd, &folder) != 0 ||
                                   ((folder.st_mode & S_ISVTX) != 0 && info.st_uid != newOwner() &&
                                    info.st_uid != folder.st_uid))) {
        errno = EPERM;
        return false;
    }
    if (S_ISLNK(info.st_mode) ||
        (S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
         ::faccessat(folderFd, name, W_OK, 0) == 0)) {
        return true;
    }
    errno = S_ISDIR(info.st_mode) ? EISDIR : EACCES;
    return false;
}

// The input's owner (root) or group, then its ACL or its bits within the umask.
bool takeOwnership(int fd, const Input& input) {
    const uid_t owner = runByRoot() ? input.info.st_uid : static_cast<uid_t>(-1);
    if (::fchown(fd, owner, input.info.st_gid) != 0 && runByRoot()) {
        return false;
    }
    struct stat created {};
    if (::fstat(fd, &created) != 0) {
        return false;
    }
    const mode_t umask = ::umask(022);
    ::umask(umask);
    if (!input.acl.empty()) {
        return ::fsetxattr(fd, kAclAttribute, input.acl.data(), input.acl.size(), 0) == 0;
    }
    if (::fremovexattr(fd, kAclAttribute) != 0 && errno != ENODATA && errno != ENOTSUP) {
        return false;
    }
    mode_t mode = (input.info.st_mode & 0666) | S_IWUSR;
    if (created.st_gid != input.info.st_gid) {
        mode &= ~static_cast<mode_t>(S_IRWXG);
    }
    return ::fchmod(fd, mode & ~umask) == 0;
}

bool copyBytes(const Input& input, int output) {
    struct stat info {};
    if (::fstat(input.fd, &info) != 0) {
        return false;
    }
    std::vector<char> buffer(
        std::min(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 1, kLargestRead));
    for (off_t offset = 0;;) {
        const ssize_t read = ::pread(input.fd, buffer.data(), buffer.size(), offset);
        if (read <= 0) {
            return read == 0;
        }
        for (ssize_t done = 0; done < read;) {
            const ssize_t written =
                ::write(output, buffer.data() + done, static_cast<std::size_t>(read - done));
            if (written <= 0) {
                return false;
            }
            done += written;
        }
        offset += read;
    }
}

bool link(int fd, int folderFd, const char* name) {
    return ::linkat(AT_FDCWD, selfPath(fd).c_str(), folderFd, name, AT_SYMLINK_FOLLOW) == 0 ||
           (errno != EEXIST && ::linkat(fd, "", folderFd, name, AT_EMPTY_PATH) == 0);
}

std::string randomName() {
    std::uint64_t value = 0;
    if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
        return {};
    }
    char name[32];
    std::snprintf(name, sizeof name, ".qvk-%016llx.tmp", static_cast<unsigned long long>(value));
    return name;
}

// Names the unnamed file: at once when the name is free, else through a hidden name, renamed
// over the old output with every signal held in between.
bool nameOutput(int fd, int folderFd, const char* name) {
    if (link(fd, folderFd, name)) {
        return true;
    }
    if (errno != EEXIST) {
        return false;
    }
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &previous);
    bool named = false;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string temporary = randomName();
        if (temporary.empty()) {
            break;
        }
        if (link(fd, folderFd, temporary.c_str())) {
            named = ::renameat(folderFd, temporary.c_str(), folderFd, name) == 0;
            break;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return named;
}

// A new output written whole in the folder: unnamed (or, where the file system has no unnamed
// files, under a hidden name removed on failure) until it is complete.
bool writeOutput(int folderFd, const char* name, const Input& input) {
    static const bool canName = ::access("/proc/self/fd", X_OK) == 0 || runByRoot();
    int fd = canName ? ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1;
    std::string hidden;
    if (fd < 0 && (!canName || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        hidden = randomName();
        fd = ::openat(folderFd, hidden.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd < 0) {
        return false;
    }
    bool done =
        takeOwnership(fd, input) && copyBytes(input, fd) && replaceable(folderFd, name, input);
    if (hidden.empty()) {
        done = done && nameOutput(fd, folderFd, name);
        ::close(fd);
        return done;
    }
    done = ::close(fd) == 0 && done && ::renameat(folderFd, hidden.c_str(), folderFd, name) == 0;
    if (!done) {
        ::unlinkat(folderFd, hidden.c_str(), 0);
    }
    return done;
}

// The identities of the outputs written in the run.
using Written = std::set<std::pair<dev_t, ino_t>>;

bool copyFile(int folderFd, const std::string& inputName, Written& written) {
    const std::string output = outputName(inputName);
    struct stat info {};
    if (::fstatat(folderFd, output.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        written.contains({info.st_dev, info.st_ino})) {
        errno = EEXIST;
        return false;
    }
    Input input;
    if (!openInput(folderFd, inputName.c_str(), input)) {
        return false;
    }
    const bool done = replaceable(folderFd, output.c_str(), input) &&
                      writeOutput(folderFd, output.c_str(), input);
    ::close(input.fd);
    if (done && ::fstatat(folderFd, output.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        written.insert({info.st_dev, info.st_ino});
    }
    return done;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: qvfloor FOLDER MASK\n", stderr);
        return 2;
    }
    const int folderFd = ::openat(AT_FDCWD, argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat folder {};
    std::vector<std::string> names;
    if (folderFd < 0 || ::fstat(folderFd, &folder) != 0 || !listInputs(folderFd, argv[2], names)) {
        std::fprintf(stderr, "qvfloor: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    Written written;
    int status = 0;
    for (const std::string& name : names) {
        errno = 0;
        if (copyFile(folderFd, name, written)) {
            std::printf("%s/%s was copied\n", argv[1], name.c_str());
            std::fflush(stdout);
        } else {
            std::fprintf(stderr, "qvfloor: %s/%s: %s\n", argv[1], name.c_str(),
                         std::strerror(errno));
            status = 1;
        }
    }
    ::close(folderFd);
    return status;
}
