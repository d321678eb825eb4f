#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <wx/string.h>

namespace qv {

// What a Windows path names, as its file attributes tell it.
enum class PathKind {
    Nothing,
    File,
    Folder,
};

// Code page numbers as the Windows conversions know them.
inline constexpr unsigned kCodePageUtf8 = 65001;

// The operating system as the converter sees it: the Windows view of files and folders, and
// the ANSI code page. Code that needs the system takes a Host, so tests can hand it a host of
// their own (drives, current folder, code page) without touching the real machine.
class Host {
public:
    virtual ~Host() = default;

    // What the Windows path names; relative paths are taken against the current folder.
    virtual PathKind pathKind(const wxString& windowsPath) const = 0;
    // The current drive's number: 1 for A, 2 for B, ...
    virtual int currentDrive() const = 0;
    // The current folder of drive `drive` (1 for A), or empty when there is no such drive.
    virtual wxString driveCurrentFolder(int drive) const = 0;
    // The current folder, absolute, without a trailing backslash except at a drive root.
    virtual wxString currentFolder() const = 0;
    // Makes `windowsPath` the current folder; false, and nothing changes, when it is no folder.
    virtual bool enterFolder(const wxString& windowsPath) = 0;
    // The ANSI code page that legacy scripts without a byte-order mark are written in.
    virtual unsigned ansiCodePage() const = 0;
};

// The host of the machine the program runs on: the real drives, folders and code page on
// Windows; on Linux the Windows view of the machine (drive Z: over "/").
std::unique_ptr<Host> makeSystemHost();

// Why a file could not be read or written where the system's own error codes say nothing.
enum class FileError {
    ReadOnly = 1, // an output that may not be replaced
    IsFolder,
    NotAFile,   // a FIFO, a socket, a device: nothing to read from or to replace
    Link,       // Windows: an input that is a link or junction, whose target is not read
    NotARecord, // a file that a record of the command would replace, holding something else
    // Linux: a symbolic link that is not followed, as asked.
    SymbolicLink,
    // Linux: a symbolic link not followed although following was asked for: its target is not
    // its owner's, or lies on /proc or /sys.
    LinkToOthersFile,
    LinkIntoSystem,
    // Linux: another program holds a lease on the input, which it would first have to give up.
    Busy,
    // In a shared (sticky) folder, an output that belongs to neither the input's owner nor the
    // folder's.
    OthersOutput,
};

// The category of FileError codes; their messages complete "cannot read/write <path>: ".
inline const std::error_category& fileErrorCategory() {
    class Category : public std::error_category {
    public:
        const char* name() const noexcept override { return "qvconvert file"; }
        std::string message(int value) const override {
            switch (static_cast<FileError>(value)) {
            case FileError::ReadOnly:
                return "it is read-only";
            case FileError::IsFolder:
                return "it is a folder";
            case FileError::NotAFile:
                return "it is not a regular file";
            case FileError::Link:
                return "it is a link or junction, which is not followed";
            case FileError::NotARecord:
                return "it holds something other than an earlier run's report, and is not "
                       "replaced";
            case FileError::SymbolicLink:
                return "it is a symbolic link, which is not followed";
            case FileError::LinkToOthersFile:
                return "it is a symbolic link to a file its owner does not own, not followed";
            case FileError::LinkIntoSystem:
                return "it is a symbolic link to a file of /proc or /sys, not followed";
            case FileError::Busy:
                return "another program holds it";
            case FileError::OthersOutput:
                return "it belongs to another user in a shared folder";
            }
            return "unknown error";
        }
    };
    static const Category category;
    return category;
}

inline std::error_code make_error_code(FileError error) {
    return {static_cast<int>(error), fileErrorCategory()};
}

// Decodes bytes of a code page (an ANSI code page or kCodePageUtf8) and appends the wide text to
// `target`. Never fails and never drops text: bytes the code page does not define still yield a
// character.
void appendDecodedBytes(const char* data, std::size_t length, unsigned codePage, wxString& target);

// Decodes like appendDecodedBytes and appends the text as UTF-8: for every input and code page
// exactly the UTF-8 form of what appendDecodedBytes appends in one call, a UTF-16 pair being one
// character. The text is valid UTF-8 with one exception: a surrogate without its partner, which
// only some Windows code pages can spell out (65000, UTF-7), keeps its three-byte form
// (ED A0 80 for U+D800), so that the saved form treats it as it treats the wide character.
void appendDecodedUtf8(const char* data, std::size_t length, unsigned codePage,
                       std::string& target);

// How many U+FFFD characters a text from appendDecodedUtf8 holds: as many as the wide text of
// appendDecodedBytes holds.
std::size_t countReplacementCharacters(std::string_view utf8);

// How many U+FFFD characters decoding `bytes` in `codePage` made, `decoded` being the text
// appendDecodedUtf8 gave for them: in UTF-8, a U+FFFD the bytes spell out is text, not made.
std::size_t replacementsMade(std::string_view bytes, unsigned codePage, std::string_view decoded);

// Whether this system decodes the code page (kCodePageUtf8 included).
bool isKnownCodePage(unsigned codePage);

// Builds, once, what decoding `codePage` takes (a table or the system's converter), or what
// decoding it as code page 1252 takes when this system does not know it, so that no decoding
// later in the run needs the system for it. False, with `codePage` in `unreadable`, when
// neither can be built.
bool prepareCodePage(unsigned codePage, unsigned& unreadable);

} // namespace qv

template <> struct std::is_error_code_enum<qv::FileError> : std::true_type {};
