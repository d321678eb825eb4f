#pragma once

#include "legacy/ByteSource.h"

#include <cstddef>
#include <memory>
#include <system_error>
#include <wx/filefn.h>

namespace qv {

// The size of the part of a script file the reader looks at at once; a unit of the script
// that does not fit into it gets a larger window of its own.
inline constexpr std::size_t kScanWindowSize = 32000;
// The pieces in which the bytes beyond the first window are read.
inline constexpr std::size_t kReadPieceSize = 65536;

// The part of the script file that the scan looks at: one buffer, moved over the file by
// relative seeks. It grows only for a unit of the script that does not fit into it.
class ScanWindow {
public:
    explicit ScanWindow(ByteSource& file);

    // Reads up to `size` bytes from the file offset `offset`. After a failed read or seek
    // nothing more is read: a read error counts as the end of the data.
    void load(wxFileOffset offset, std::size_t size);
    // Whether the whole file is well-formed UTF-8 with a byte above 7F. Reads, piece by piece,
    // what the window does not hold; after a read error the answer is no.
    bool fileIsUtf8WithHighBytes();

    const char* data() const { return buffer_.get(); }
    std::size_t length() const { return length_; }
    wxFileOffset start() const { return start_; }
    std::size_t requested() const { return requested_; }
    // A read that delivers less than it asked for has reached the end of the file.
    bool holdsEnd() const { return length_ < requested_; }
    // Why reading stopped early: no error when the data ended with the file.
    const std::error_code& error() const { return error_; }

private:
    // Moves the file position to `offset` by a relative seek; false after a failure.
    bool moveTo(wxFileOffset offset);
    void fail();

    ByteSource& file_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    wxFileOffset start_ = 0;
    wxFileOffset filePosition_ = 0;
    std::size_t length_ = 0;
    std::size_t requested_ = 0;
    bool failed_ = false;
    std::error_code error_;
};

} // namespace qv
