#pragma once

#include "platform/FileInput.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <system_error>
#include <wx/string.h>

namespace qv {

// Takes the next piece of a file's new content; false when it could not be written.
using ContentWriter = std::function<bool(const char* data, std::size_t length)>;
// Drops every piece the writer beside it has taken, so that the content begins again, empty;
// false when it cannot (the writer then takes nothing more).
using ContentRestart = std::function<bool()>;
// Hands a file's content to `write`, and may begin it again with `restart`; false when it could
// not hand over all of it.
using ContentProducer =
    std::function<bool(const ContentWriter& write, const ContentRestart& restart)>;

// Makes the bytes that `produce` hands to the writer it is given the whole content of the file
// `output` names in its open folder, without ever exposing a partial file: they go to a new
// temporary file in that folder, which gets the output's name only once it is completely written
// (Linux: an unnamed file, given a name just before the rename over the old output; Windows: a
// file the system deletes when the process ends, until it is renamed). A killed run leaves
// nothing behind. `produce` returns false when it could not hand over all of them. Returns false,
// with the reason in `error`, leaving any existing file at the output's name exactly as it was
// and no temporary file behind, when anything fails, and when the name is taken by a read-only
// file (FileError::ReadOnly), a folder (FileError::IsFolder) or something else that is neither a
// file nor a symlink (FileError::NotAFile), and, in a folder with the sticky bit (Linux), by an
// entry whose owner is neither the new file's nor the folder's (FileError::OthersOutput). A
// symlink is replaced, not followed. An interrupt
// (interruptRequested) abandons the output at its next piece, with std::errc::interrupted on
// both systems, the reason an interrupted read gives.
// The output belongs to its input, never to the file it replaces (Linux): run by root it gets the
// input's owner and group, before its first byte is written; run by anyone else it is their file,
// with the input's group where they may give it. An input with an access ACL gives it the same
// ACL (read and write bits only, the owner's write bit added, within the umask); otherwise its
// permission bits are the input's read and write bits and the owner's write bit, group bits only
// when its group is the input's, never a set-id or sticky bit, less the umask. It never keeps an
// ACL its folder's default ACL gave it.
// Windows: the read-only attribute refuses, a replaced file keeps its attributes, and a new one
// takes its folder's permissions, as every new file does.
bool replaceFileContents(const FolderEntry& output, const ContentProducer& produce,
                         const FileAccess& inputAccess, std::error_code& error);

// Whether replaceFileContents could put a new file at `output`, found without writing anything:
// false, with the reason in `error`, for a read-only file, a folder or another entry it refuses
// (also for the input `inputAccess` tells of), and on Linux for a folder the process may not
// create files in (or a read-only file system). A dry run tells what a real run would do; a
// write can still fail for want of space.
bool canReplaceFile(const FolderEntry& output, const FileAccess& inputAccess,
                    std::error_code& error);

// What will tell a file that is not there yet from every other: its folder's identity and its
// name as the file system compares names (letter case ignored on Windows). Two entries will name
// the same new file exactly when their keys are equal.
struct NewFileKey {
    FileIdentity folder;
    wxString name;

    friend bool operator<(const NewFileKey& a, const NewFileKey& b) {
        return a.folder != b.folder ? a.folder < b.folder : a.name < b.name;
    }
};

// The key of the file `entry` would name.
NewFileKey newFileKey(const FolderEntry& entry);

// The identity of the entry itself (a symlink is not followed); none when there is nothing there
// or it cannot be looked up. Two entries name the same file exactly when their identities are
// equal, however the file system compares names (letter case, for instance).
std::optional<FileIdentity> fileIdentity(const FolderEntry& entry);

} // namespace qv
