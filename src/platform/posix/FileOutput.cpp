#include "platform/FileOutput.h"

#include "platform/Interrupts.h"
#include "platform/TemporaryName.h"
#include "platform/posix/AccessAcl.h"
#include "platform/posix/SystemError.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace qv {

namespace {

bool writeAll(int fd, const char* data, std::size_t left) {
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR && !interruptRequested()) {
            continue;
        }
        // A write that makes no progress would loop for ever.
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// The process's umask, which limits the bits of a new output as it limits any new file. The
// system tells it only by setting it; the process has one thread.
mode_t processUmask() {
    const mode_t current = ::umask(022);
    ::umask(current);
    return current;
}

bool runByRoot() {
    static const bool root = ::geteuid() == 0;
    return root;
}

// While it lives, every signal that can wait does: a second Ctrl-C cannot end the process
// between the two calls that put a replaced output's new file in place.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        ::sigfillset(&all);
        ::sigprocmask(SIG_BLOCK, &all, &previous_);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

// An output being written: an unnamed file in the output's folder (O_TMPFILE) where the system
// has them, so that nothing is left behind whatever ends the process; elsewhere a new hidden
// file, removed when anything fails. Named only when complete.
class TemporaryFile {
public:
    explicit TemporaryFile(int folderFd) : folderFd_(folderFd) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!name_.empty()) {
            ::unlinkat(folderFd_, name_.c_str(), 0);
        }
    }

    // Creates it, private to the process until its mode is set.
    bool create() {
        // Naming an unnamed file goes through /proc (or needs root's privilege to link any file).
        static const bool canName = ::access("/proc/self/fd", X_OK) == 0 || runByRoot();
        if (canName) {
            fd_ = ::openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            if (fd_ >= 0) {
                return true;
            }
            // The file systems without unnamed files say so in one of these ways.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                return false;
            }
        }
        return createNamed();
    }

    int fd() const { return fd_; }

    // Gives the complete file the output's name, replacing whatever had it.
    bool moveTo(const char* outputName) {
        if (!name_.empty()) {
            // Some file systems report a failed write only when the file is closed. Linux
            // releases the descriptor even then, so it is never closed twice.
            if (::close(std::exchange(fd_, -1)) != 0 ||
                ::renameat(folderFd_, name_.c_str(), folderFd_, outputName) != 0) {
                return false;
            }
            name_.clear();
            return true;
        }
        // An unnamed file (a local file system, which reports a failed write when it happens).
        // A new output is named at once; one that replaces another has its temporary name only
        // from one call to the next, with signals held, so that only SIGKILL in between could
        // leave it behind (whole).
        if (link(outputName)) {
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
        const SignalsHeld held;
        for (int attempt = 0; attempt < kTemporaryNameAttempts && name_.empty(); ++attempt) {
            std::string name;
            if (!randomName(name)) {
                return false;
            }
            if (link(name.c_str())) {
                name_ = name;
            } else if (errno != EEXIST) {
                return false;
            }
        }
        if (name_.empty()) {
            errno = EEXIST;
            return false;
        }
        if (::renameat(folderFd_, name_.c_str(), folderFd_, outputName) != 0) {
            return false;
        }
        name_.clear();
        return true;
    }

private:
    bool createNamed() {
        for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
            std::string name;
            if (!randomName(name)) {
                return false;
            }
            fd_ = ::openat(folderFd_, name.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ >= 0) {
                name_ = name;
                return true;
            }
            if (errno == EINTR && !interruptRequested()) {
                --attempt;
            } else if (errno != EEXIST) {
                return false;
            }
        }
        errno = EEXIST;
        return false;
    }

    // A hidden name no other user can foresee; false, with errno set, when the random source
    // fails.
    static bool randomName(std::string& name) {
        std::error_code error;
        name = randomTemporaryName(error);
        if (name.empty()) {
            errno = error.value();
            return false;
        }
        return true;
    }

    // Names the unnamed file `name` in the folder; false when the name is taken or the system
    // refuses.
    bool link(const char* name) const {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        if (::linkat(AT_FDCWD, self.c_str(), folderFd_, name, AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        return errno != EEXIST && ::linkat(fd_, "", folderFd_, name, AT_EMPTY_PATH) == 0;
    }

    int folderFd_;
    int fd_ = -1;
    // The name it has, while it has one.
    std::string name_;
};

// The owner a new output gets: the input's when root runs, else the user who runs.
uid_t newOwner(const FileAccess& input) {
    return runByRoot() && input.hasOwner ? static_cast<uid_t>(input.ownerId) : ::geteuid();
}

// Whether, in a folder with the sticky bit (shared, as /tmp is), the entry `info` belongs to
// someone who would lose it: neither the new output's owner nor the folder's. Anyone may plant
// an input beside another user's output there; root must not replace that user's file with one
// the planter owns.
bool othersInSharedFolder(int folderFd, const struct stat& info, const FileAccess& input) {
    struct stat folder {};
    return ::fstat(folderFd, &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
           info.st_uid != newOwner(input) && info.st_uid != folder.st_uid;
}

// Why a new file may not take the place of what `name` holds in the folder; no error when it
// may: nothing is there, a regular file the user may write, or a symlink (replaced, not
// followed), and in a shared folder only one of the output's owner or the folder's.
std::error_code whyNotReplaceable(int folderFd, const char* name, const FileAccess& input) {
    struct stat info {};
    if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? std::error_code() : systemError(errno);
    }
    if (!S_ISDIR(info.st_mode) && othersInSharedFolder(folderFd, info, input)) {
        return FileError::OthersOutput;
    }
    if (S_ISREG(info.st_mode)) {
        // faccessat alone is not enough: it grants root write access to any file.
        const bool writable = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
                              ::faccessat(folderFd, name, W_OK, 0) == 0;
        return writable ? std::error_code() : make_error_code(FileError::ReadOnly);
    }
    if (S_ISDIR(info.st_mode)) {
        return FileError::IsFolder;
    }
    return S_ISLNK(info.st_mode) ? std::error_code() : make_error_code(FileError::NotAFile);
}

// An output's place: its open folder, its name as the file system spells it, and why a new file
// may not go there (no error when it may).
struct OutputPlace {
    int folderFd;
    wxCharBuffer name;
    std::error_code refusal;
};

OutputPlace placeOf(const FolderEntry& output, const FileAccess& input) {
    OutputPlace place{static_cast<int>(output.folder->handle()), output.name.fn_str(), {}};
    place.refusal = place.name.length() == 0
                        ? std::make_error_code(std::errc::invalid_argument)
                        : whyNotReplaceable(place.folderFd, place.name.data(), input);
    return place;
}

// Hands `produce` a writer to the file `fd`, which begins again at its start when asked; the
// reason, when it could not hand over all of its content. An interrupted run abandons the output
// at its next piece. Nothing is written after a failure.
std::error_code writeContent(int fd, const ContentProducer& produce) {
    std::error_code writeFailure;
    const ContentWriter write = [fd, &writeFailure](const char* data, std::size_t length) {
        if (writeFailure) {
            return false;
        }
        if (interruptRequested()) {
            writeFailure = std::make_error_code(std::errc::interrupted);
            return false;
        }
        if (writeAll(fd, data, length)) {
            return true;
        }
        writeFailure = systemError(errno);
        return false;
    };
    const ContentRestart restart = [fd, &writeFailure]() {
        if (!writeFailure && (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)) {
            writeFailure = systemError(errno);
        }
        return !writeFailure;
    };
    if (!produce(write, restart)) {
        return writeFailure ? writeFailure : systemError(EIO);
    }
    return {};
}

std::uint16_t aclField(const std::string& acl, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(acl[at]) |
                                      static_cast<unsigned char>(acl[at + 1]) << 8);
}

// The access ACL an output gets from its input's ACL `acl`: the same entries with their read and
// write bits, the owner's write bit added, nothing for the owning group when the output's group
// is not the input's, and the owner's, the group class's (the mask's) and the others' bits
// limited by the umask, as a new file's bits are. Empty when `acl` is no ACL of the form this
// system stores.
std::string outputAcl(const std::string& acl, bool sameGroup, mode_t umask) {
    if (acl.size() < kAclHeaderSize || (acl.size() - kAclHeaderSize) % kAclEntrySize != 0 ||
        aclField(acl, 0) != kAclVersion || aclField(acl, 2) != 0) {
        return {};
    }
    bool hasMask = false;
    for (std::size_t at = kAclHeaderSize; at < acl.size(); at += kAclEntrySize) {
        hasMask = hasMask || aclField(acl, at) == kAclMask;
    }
    const auto limit = [umask](unsigned bits, unsigned shift) {
        return bits & ~(static_cast<unsigned>(umask) >> shift);
    };
    std::string output = acl;
    for (std::size_t at = kAclHeaderSize; at < output.size(); at += kAclEntrySize) {
        unsigned bits = aclField(output, at + 2) & (kAclRead | kAclWrite);
        switch (aclField(output, at)) {
        case kAclOwner:
            bits = limit(bits | kAclWrite, 6);
            break;
        case kAclOwningGroup:
            bits = sameGroup ? (hasMask ? bits : limit(bits, 3)) : 0;
            break;
        case kAclMask:
            bits = limit(bits, 3);
            break;
        case kAclOthers:
            bits = limit(bits, 0);
            break;
        default:
            break;
        }
        output[at + 2] = static_cast<char>(bits);
        output[at + 3] = 0;
    }
    return output;
}

// Makes the new file its input's before its first byte, so that the input owner's quota counts
// it: owner and group (as far as the process may give them), then what the input grants. An
// input with an access ACL gives the output the same ACL; any other gives its permission bits,
// group bits only to the input's group, within the umask as for any new file. Nothing is kept of
// an ACL the file took from its folder's default ACL: its entries for named users and groups
// would outlast a change of the bits. The reason, when the system refuses.
std::error_code takeInputsOwnership(int fd, const FileAccess& input) {
    bool sameGroup = true;
    if (input.hasOwner) {
        // Root gives the file away; anyone else keeps it and gives it the input's group where
        // they belong to it. A refused group only means the group bits go.
        const uid_t owner = runByRoot() ? input.ownerId : static_cast<uid_t>(-1);
        if (::fchown(fd, owner, input.groupId) != 0 && runByRoot()) {
            return systemError(errno);
        }
        struct stat created {};
        if (::fstat(fd, &created) != 0) {
            return systemError(errno);
        }
        sameGroup = created.st_gid == input.groupId;
    }
    const mode_t umask = processUmask();
    if (!input.accessAcl.empty()) {
        const std::string acl = outputAcl(input.accessAcl, sameGroup, umask);
        if (!acl.empty()) {
            return ::fsetxattr(fd, kAccessAclAttribute, acl.data(), acl.size(), 0) == 0
                       ? std::error_code()
                       : systemError(errno);
        }
        // Bits alone would give the input's mask to its group.
        sameGroup = false;
    }
    // A file system without ACLs has none to remove.
    if (::fremovexattr(fd, kAccessAclAttribute) != 0 && errno != ENODATA && errno != ENOTSUP) {
        return systemError(errno);
    }
    mode_t mode = static_cast<mode_t>(input.readWriteBits & 0666) | S_IWUSR;
    if (!sameGroup) {
        mode &= ~static_cast<mode_t>(S_IRWXG);
    }
    if (::fchmod(fd, mode & ~umask) != 0) {
        return systemError(errno);
    }
    return {};
}

} // namespace

// No sync before the rename: the output can always be made again from its input, and the rename
// alone already keeps the old output whole when the run fails. Waiting for the disk for each file
// would take most of the time of a batch.
bool replaceFileContents(const FolderEntry& output, const ContentProducer& produce,
                         const FileAccess& inputAccess, std::error_code& error) {
    const OutputPlace place = placeOf(output, inputAccess);
    error = place.refusal;
    if (error) {
        return false;
    }
    TemporaryFile temporary(place.folderFd);
    if (!temporary.create()) {
        error = systemError(errno);
        return false;
    }
    error = takeInputsOwnership(temporary.fd(), inputAccess);
    if (!error) {
        error = writeContent(temporary.fd(), produce);
    }
    // What took the output's name while the file was written is judged again.
    if (!error) {
        error = whyNotReplaceable(place.folderFd, place.name.data(), inputAccess);
    }
    if (!error && !temporary.moveTo(place.name.data())) {
        error = systemError(errno);
    }
    return !error;
}

bool canReplaceFile(const FolderEntry& output, const FileAccess& inputAccess,
                    std::error_code& error) {
    const OutputPlace place = placeOf(output, inputAccess);
    error = place.refusal;
    // The temporary file is made in the output's folder. faccessat answers for the user and
    // also tells of a read-only file system.
    if (!error && ::faccessat(place.folderFd, ".", W_OK | X_OK, 0) != 0) {
        error = systemError(errno);
    }
    return !error;
}

std::optional<FileIdentity> fileIdentity(const FolderEntry& entry) {
    struct stat info {};
    if (::fstatat(static_cast<int>(entry.folder->handle()), entry.name.fn_str(), &info,
                  AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

NewFileKey newFileKey(const FolderEntry& entry) {
    return NewFileKey{entry.folder->identity(), entry.name};
}

} // namespace qv
