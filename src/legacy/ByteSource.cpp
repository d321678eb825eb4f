/*
 * Serves reads at a movable position, either from a file or from the UTF-8 form of a wide file
 * that another source delivers. A seek just records the position; the work is done by the next
 * read. FileSource keeps within the size found at opening and answers from a copy in memory when
 * the file is small. WideSource looks up the piece that holds the position and has load() convert
 * it, which also records where the next piece starts, so the first pass over the text goes piece
 * by piece.
 */
#include "legacy/ByteSource.h"

#include "platform/FileInput.h"
#include "platform/Interrupts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qv {

FileSource::FileSource(wxFile& file, ReadProgress progress)
    : file_(file), end_(openFileSize(file)), progress_(std::move(progress)) {
    // Those of /proc tell a size of 0 and still hold text.
    if (end_ == 0) {
        // With -1, read() sets no limit and takes a short read for the normal end, and
        // changedWhileRead() has no size to compare.
        end_ = -1;
    }
}

bool FileSource::seekTo(wxFileOffset offset) {
    if (offset < 0) {
        error_ = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    position_ = offset;
    return true;
}

ssize_t FileSource::read(char* buffer, std::size_t size) {
    if (interruptRequested()) {
        error_ = std::make_error_code(std::errc::interrupted);
        return -1;
    }
    if (end_ >= 0) {
        // With end_ 100 and position_ 90, a request for 64 bytes becomes 10. A position past the
        // end gives 0, where a negative difference cast to unsigned would become a huge size.
        size = std::min(size, static_cast<std::size_t>(std::max<long long>(end_ - position_, 0)));
    }
    if (size == 0) {
        return 0;
    }
    long long read;
    if (end_ > 0 && static_cast<unsigned long long>(end_) <= kWholeReadSize) {
        if (!whole_ && !readWhole()) {
            return -1;
        }
        const auto at = static_cast<std::size_t>(position_);
        // wholeLength_ is below end_ when the file shrank before it was read; the short count then
        // sets endedEarly_ below.
        read = static_cast<long long>(at < wholeLength_ ? std::min(size, wholeLength_ - at) : 0);
        if (read > 0) {
            std::memcpy(buffer, whole_.get() + at, static_cast<std::size_t>(read));
        }
    } else {
        read = readFileAt(file_, static_cast<std::uint64_t>(position_), buffer, size, error_);
        if (read < 0) {
            return -1;
        }
    }
    if (static_cast<std::size_t>(read) < size && end_ >= 0) {
        endedEarly_ = true;
    }
    position_ += read;
    if (read > 0 && progress_) {
        const auto reached = static_cast<std::uint64_t>(position_);
        // Bytes read again after a seek back are not reported, so the progress never runs
        // backwards.
        if (reached > furthest_) {
            furthest_ = reached;
            progress_(furthest_, static_cast<std::uint64_t>(std::max<long long>(end_, 0)));
        }
    }
    return static_cast<ssize_t>(read);
}

bool FileSource::readWhole() {
    const auto size = static_cast<std::size_t>(end_);
    auto whole = std::make_unique_for_overwrite<char[]>(size + 1);
    // One byte more than the size tells whether the file grew since it was opened.
    const long long read = readFileAt(file_, 0, whole.get(), size + 1, error_);
    if (read < 0) {
        return false;
    }
    // For a size of 100, 101 bytes read set grew_, and the extra byte stays out of wholeLength_.
    grew_ = static_cast<std::size_t>(read) > size;
    wholeLength_ = std::min(static_cast<std::size_t>(read), size);
    whole_ = std::move(whole);
    return true;
}

bool FileSource::changedWhileRead() {
    // A small file was read in one go: it changed only if that read did not find its size.
    if (whole_) {
        return endedEarly_ || grew_ || wholeLength_ != static_cast<std::size_t>(end_);
    }
    return endedEarly_ || (end_ >= 0 && openFileSize(file_) != end_);
}

WideSource::WideSource(ByteSource& file, WideForm form) : file_(file), form_(form) {
    // The first piece starts behind the file's own mark, and load() puts the UTF-8 mark in its
    // place.
    const wxFileOffset markSize = form == WideForm::Utf32Le || form == WideForm::Utf32Be ? 4 : 2;
    starts_.push_back({0, markSize});
}

bool WideSource::seekTo(wxFileOffset offset) {
    if (offset < 0) {
        return false;
    }
    position_ = offset;
    return true;
}

bool WideSource::load(std::size_t index) {
    if (loaded_ == index) {
        return true;
    }
    const PieceStart start = starts_[index];
    if (!file_.seekTo(start.file)) {
        return false;
    }
    raw_.resize(kPieceSize);
    std::size_t filled = 0;
    bool atEnd = false;
    while (filled < raw_.size()) {
        const ssize_t read = file_.read(raw_.data() + filled, raw_.size() - filled);
        if (read < 0) {
            // raw_ is partly overwritten, so no piece counts as loaded and the next call reads
            // again.
            loaded_ = static_cast<std::size_t>(-1);
            return false;
        }
        if (read == 0) {
            atEnd = true;
            break;
        }
        filled += static_cast<std::size_t>(read);
    }
    piece_.clear();
    if (index == 0) {
        piece_ = kUtf8Mark;
    }
    std::size_t replaced = 0;
    const std::size_t converted =
        appendWideAsUtf8(raw_.data(), filled, form_, atEnd, piece_, &replaced);
    // Pieces are first converted in file order.
    if (index == countedPieces_) {
        replacements_ += replaced;
        ++countedPieces_;
    }
    loaded_ = index;
    // Only the last known piece can reveal a new start; converting an earlier one again adds
    // nothing.
    if (index + 1 == starts_.size() && !lastKnown_) {
        if (atEnd) {
            lastKnown_ = true;
        } else {
            // A full first piece of ASCII in UTF-16 gives 32768 bytes and the 3 of the mark, so
            // the next starts at 32771 in the text and 65538 in the file. Counting from the bytes
            // converted, not those read, leaves an unconverted rest to the next piece.
            starts_.push_back({start.converted + static_cast<wxFileOffset>(piece_.size()),
                               start.file + static_cast<wxFileOffset>(converted)});
        }
    }
    return true;
}

ssize_t WideSource::read(char* buffer, std::size_t size) {
    // The piece that holds the position: a known one, or the next ones converted in turn.
    const auto after = std::upper_bound(
        starts_.begin(), starts_.end(), position_,
        [](wxFileOffset offset, const PieceStart& start) { return offset < start.converted; });
    // The first start is 0 and position_ is not negative, so upper_bound passes at least one entry
    // and the subtraction cannot wrap.
    std::size_t index = static_cast<std::size_t>(after - starts_.begin()) - 1;
    // A read gives all it asks for unless the text ends: less means the end.
    std::size_t done = 0;
    while (done < size) {
        if (!load(index)) {
            return -1;
        }
        const wxFileOffset end =
            starts_[index].converted + static_cast<wxFileOffset>(piece_.size());
        if (position_ >= end) {
            // load() has just added a start unless the text ends here, so a position beyond the
            // known pieces is reached by converting them in turn, and one beyond the text reads 0
            // bytes.
            if (index + 1 == starts_.size()) {
                break;
            }
            ++index;
            continue;
        }
        const auto at = static_cast<std::size_t>(position_ - starts_[index].converted);
        const std::size_t count = std::min(size - done, piece_.size() - at);
        std::memcpy(buffer + done, piece_.data() + at, count);
        done += count;
        position_ += static_cast<wxFileOffset>(count);
    }
    return static_cast<ssize_t>(done);
}

} // namespace qv
