#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <wx/file.h>

namespace qv {

// The bytes a script is read from: the file itself, or the UTF-8 form of a UTF-16 or UTF-32
// file.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual bool isOpen() const = 0;
    // Moves the read position by `move` bytes, or to `offset`; false after a failure.
    virtual bool seekBy(wxFileOffset move) = 0;
    virtual bool seekTo(wxFileOffset offset) = 0;
    // Up to `size` bytes from the read position; -1 after a failure.
    virtual ssize_t read(char* buffer, std::size_t size) = 0;
    virtual wxFileOffset length() = 0;
    // Why the last seek or read failed.
    virtual std::error_code error() const = 0;
};

// Told how far the reading of a file has come: the bytes read from its start, of its size.
using ReadProgress = std::function<void(std::uint64_t done, std::uint64_t size)>;

// The file as it was when it was opened: one that another process keeps appending to would
// never end. A file that tells no size (those of /proc) is read to its end. An interrupt stops
// the reading at the next piece, as it stops a write.
class FileSource : public ByteSource {
public:
    explicit FileSource(wxFile& file, ReadProgress progress = nullptr);
    bool isOpen() const override { return file_.IsOpened(); }
    bool seekBy(wxFileOffset move) override;
    bool seekTo(wxFileOffset offset) override;
    ssize_t read(char* buffer, std::size_t size) override;
    wxFileOffset length() override;
    std::error_code error() const override;

    // Whether the file is no longer as it was opened: it grew beyond the size it had (the part
    // that came later is not read) or the reading met its end early.
    bool changedWhileRead();

private:
    wxFile& file_;
    wxFileOffset end_;
    bool interrupted_ = false;
    bool endedEarly_ = false;
    ReadProgress progress_;
    std::uint64_t furthest_ = 0;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
    bool isOpen() const override { return true; }
    bool seekBy(wxFileOffset move) override { return seekTo(position_ + move); }
    bool seekTo(wxFileOffset offset) override;
    ssize_t read(char* buffer, std::size_t size) override;
    wxFileOffset length() override { return static_cast<wxFileOffset>(bytes_.size()); }
    std::error_code error() const override { return std::make_error_code(std::errc::io_error); }

private:
    std::string bytes_;
    wxFileOffset position_ = 0;
};

} // namespace qv
