#pragma once

#include "legacy/TextForm.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>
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
    // `size` bytes from the read position, fewer only at the end of the data; -1 after a
    // failure.
    virtual ssize_t read(char* buffer, std::size_t size) = 0;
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
    // The size the file had when opened, -1 when it tells none.
    long long end() const { return end_; }
    bool isOpen() const override { return file_.IsOpened(); }
    bool seekBy(wxFileOffset move) override { return seekTo(position_ + move); }
    bool seekTo(wxFileOffset offset) override;
    ssize_t read(char* buffer, std::size_t size) override;
    std::error_code error() const override { return error_; }

    // Whether the file is no longer as it was opened: it grew beyond the size it had (the part
    // that came later is not read) or the reading met its end early.
    bool changedWhileRead();

    // A file of at most this size is read whole at its first read, in one go, and read from
    // memory after that: the reader looks at the start of a file several times.
    static constexpr std::size_t kWholeReadSize = 65536;

private:
    // Reads the whole small file; false after a failure.
    bool readWhole();

    wxFile& file_;
    // The size when opened; -1 when the file tells none, and is read to its end.
    long long end_;
    // Reads go to an offset, so seeking costs the system nothing.
    wxFileOffset position_ = 0;
    std::error_code error_;
    bool endedEarly_ = false;
    ReadProgress progress_;
    std::uint64_t furthest_ = 0;
    // The small file read whole, and whether it was longer than its size when opened.
    std::unique_ptr<char[]> whole_;
    std::size_t wholeLength_ = 0;
    bool grew_ = false;
};

// A UTF-16 or UTF-32 file (`form`, announced by its mark) as the bytes of the same text saved
// as UTF-8 with a mark, converted piece by piece as it is read: only one piece of the converted
// text is held. A seek back converts again from the start of the piece that holds the offset;
// the offsets where pieces start are kept, a few bytes for each piece of the file.
class WideSource : public ByteSource {
public:
    // The size of the pieces of the file converted at once.
    static constexpr std::size_t kPieceSize = 65536;

    WideSource(ByteSource& file, WideForm form);
    bool isOpen() const override { return file_.isOpen(); }
    bool seekBy(wxFileOffset move) override { return seekTo(position_ + move); }
    bool seekTo(wxFileOffset offset) override;
    ssize_t read(char* buffer, std::size_t size) override;
    std::error_code error() const override { return file_.error(); }
    // How many units that are no character became U+FFFD in the text converted so far, each
    // counted once however often it is read.
    std::size_t replacements() const { return replacements_; }

private:
    // Where a piece begins: in the converted text and in the file.
    struct PieceStart {
        wxFileOffset converted;
        wxFileOffset file;
    };
    // Converts the piece `index` (whose start is known); false after a read error.
    bool load(std::size_t index);

    ByteSource& file_;
    WideForm form_;
    std::vector<PieceStart> starts_;
    // Whether the last piece in starts_ ends the file.
    bool lastKnown_ = false;
    std::size_t loaded_ = static_cast<std::size_t>(-1);
    std::string piece_;
    std::string raw_;
    wxFileOffset position_ = 0;
    std::size_t replacements_ = 0;
    std::size_t countedPieces_ = 0;
};

} // namespace qv
