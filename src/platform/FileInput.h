#pragma once

#include "platform/Host.h"
#include "platform/OpenFolder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>
#include <wx/file.h>
#include <wx/string.h>

namespace qv {

// Who owns an input and what it grants, which its output follows (Linux). Windows has no such
// bits to pass on: there an output takes its folder's permissions, as every new file does.
struct FileAccess {
    // The read and write permission bits (0666 at most) of the input's owner, group and others.
    std::uint32_t readWriteBits = 0666;
    // Whether the owner and group below are known (the input was opened on Linux).
    bool hasOwner = false;
    std::uint32_t ownerId = 0;
    std::uint32_t groupId = 0;
    // The input's access ACL as the system stores it (the system.posix_acl_access attribute);
    // empty when it has none, or the file system keeps none.
    std::string accessAcl;
};

// What is done with a listed name that is a symbolic link to a file (Linux; Windows never
// follows a link or junction to a file).
enum class Links {
    // Not followed: gzip and dos2unix skip links too.
    NotFollowed,
    // Followed to a regular file only, when the link's owner owns it (or is root), and never to
    // a file of /proc or /sys.
    FollowedToTheirOwnersFiles,
};

// Opens the file `entry` names, relative to its open folder, for reading into `file`, only when
// it is a regular file at the moment of opening (a symbolic link as `links` says; on Windows: a
// disk file, opened so that others may still read, write or delete it), and tells who owns it
// and what access it grants. Nothing else is ever opened, not even for a moment: a FIFO, socket
// or device that has taken the place of a listed file, or a device name such as NUL or CON, is
// refused, not opened, waited on or read. Opening never waits (Linux: for a lease another program
// holds, FileError::Busy) and ends at an interrupt (std::errc::interrupted). False, with the
// reason in `error` (a system error or a FileError), when the file cannot be opened or is no
// regular file; nothing is logged.
bool openRegularFile(const FolderEntry& entry, Links links, wxFile& file, FileAccess& access,
                     std::error_code& error);

// Reads up to `size` bytes from `offset` of an open file without moving its position: fewer only
// at its end. -1, with the reason in `error`, when the read fails; a read that an interrupt
// (interruptRequested) cut short fails with std::errc::interrupted.
long long readFileAt(wxFile& file, std::uint64_t offset, char* buffer, std::size_t size,
                     std::error_code& error);

// The size of an open file now; -1 when the system cannot tell it.
long long openFileSize(wxFile& file);

} // namespace qv
