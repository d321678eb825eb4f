#include "legacy/ByteSource.h"

#include "platform/Interrupts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qv {

FileSource::FileSource(wxFile& file, ReadProgress progress)
    : file_(file), end_(std::max<wxFileOffset>(file.Length(), 0)), progress_(std::move(progress)) {}

bool FileSource::seekBy(wxFileOffset move) {
    return file_.Seek(move, wxFromCurrent) != wxInvalidOffset;
}

bool FileSource::seekTo(wxFileOffset offset) {
    return file_.Seek(offset) != wxInvalidOffset;
}

ssize_t FileSource::read(char* buffer, std::size_t size) {
    if (interruptRequested()) {
        interrupted_ = true;
        return -1;
    }
    const wxFileOffset at = file_.Tell();
    if (at == wxInvalidOffset) {
        return -1;
    }
    if (end_ > 0) {
        size = std::min(size, static_cast<std::size_t>(std::max<wxFileOffset>(end_ - at, 0)));
    }
    const ssize_t read = size == 0 ? 0 : file_.Read(buffer, size);
    if (read == 0 && size > 0 && end_ > 0) {
        endedEarly_ = true;
    }
    if (read > 0 && progress_) {
        const auto reached = static_cast<std::uint64_t>(at + read);
        if (reached > furthest_) {
            furthest_ = reached;
            progress_(furthest_, static_cast<std::uint64_t>(end_));
        }
    }
    return read;
}

wxFileOffset FileSource::length() {
    return end_ > 0 ? end_ : file_.Length();
}

std::error_code FileSource::error() const {
    if (interrupted_) {
        return std::make_error_code(std::errc::interrupted);
    }
    // The library keeps an errno value, also on Windows, where the system's own codes differ.
    return {file_.GetLastError() != 0 ? file_.GetLastError() : EIO, std::generic_category()};
}

bool FileSource::changedWhileRead() {
    return endedEarly_ || (end_ > 0 && file_.Length() != end_);
}

bool MemorySource::seekTo(wxFileOffset offset) {
    if (offset < 0 || offset > static_cast<wxFileOffset>(bytes_.size())) {
        return false;
    }
    position_ = offset;
    return true;
}

ssize_t MemorySource::read(char* buffer, std::size_t size) {
    const std::size_t at = static_cast<std::size_t>(position_);
    const std::size_t count = std::min(size, bytes_.size() - at);
    std::memcpy(buffer, bytes_.data() + at, count);
    position_ += static_cast<wxFileOffset>(count);
    return static_cast<ssize_t>(count);
}

} // namespace qv
