/*
 * Keeps one stretch of a script file in memory and can judge whether the whole file is UTF-8. Both
 * jobs go through moveTo, which seeks relative to the tracked position, so each successful read
 * must advance it. The first failure stops later reads.
 */
#include "legacy/ScanWindow.h"

#include "platform/Utf8.h"

namespace qv {

ScanWindow::ScanWindow(ByteSource& file)
    : file_(file), buffer_(std::make_unique_for_overwrite<char[]>(kScanWindowSize + 1)),
      capacity_(kScanWindowSize) {}

void ScanWindow::load(wxFileOffset offset, std::size_t size) {
    // The bytes held so far are read again, so a larger buffer starts empty.
    if (capacity_ < size) {
        buffer_ = std::make_unique_for_overwrite<char[]>(size + 1);
        capacity_ = size;
    }
    start_ = offset;
    requested_ = size;
    length_ = 0;
    if (moveTo(offset)) {
        const ssize_t read = file_.read(buffer_.get(), size);
        if (read < 0) {
            fail();
        } else {
            length_ = static_cast<std::size_t>(read);
            filePosition_ += read;
        }
    }
    // The buffer has one byte beyond capacity_, so the NUL fits even when length_ equals size.
    buffer_[length_] = '\0';
}

bool ScanWindow::fileIsUtf8WithHighBytes() {
    Utf8Check check;
    wxFileOffset rest = 0;
    // A window at offset 0 is checked from memory and reading goes on behind it; with any other
    // window the file is read from 0.
    if (start_ == 0) {
        check.add(buffer_.get(), length_);
        if (holdsEnd()) {
            return check.isUtf8WithHighBytes();
        }
        rest = static_cast<wxFileOffset>(length_);
    }
    if (!moveTo(rest)) {
        return false;
    }
    const auto piece = std::make_unique_for_overwrite<char[]>(kReadPieceSize);
    while (check.mayBeUtf8()) {
        const ssize_t read = file_.read(piece.get(), kReadPieceSize);
        if (read < 0) {
            fail();
            return false;
        }
        if (read == 0) {
            break;
        }
        filePosition_ += read;
        check.add(piece.get(), static_cast<std::size_t>(read));
    }
    return check.isUtf8WithHighBytes();
}

bool ScanWindow::moveTo(wxFileOffset offset) {
    if (failed_ || !file_.isOpen()) {
        // A file that is not open leaves error_ unset.
        failed_ = true;
        return false;
    }
    // After reading 32000 bytes from 0, offset 31000 gives a move of -1000.
    const wxFileOffset move = offset - filePosition_;
    if (move != 0 && !file_.seekBy(move)) {
        fail();
        return false;
    }
    filePosition_ = offset;
    return true;
}

void ScanWindow::fail() {
    failed_ = true;
    error_ = file_.error();
}

} // namespace qv
