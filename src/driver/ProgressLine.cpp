#include "driver/ProgressLine.h"

#include "driver/FileMessages.h"
#include "platform/Console.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace qv {

namespace {

// The width assumed of a terminal that does not tell its own.
constexpr std::size_t kUsualColumns = 80;
constexpr std::uint64_t kMegabyte = 1024 * 1024;

unsigned percentOf(std::uint64_t done, std::uint64_t size) {
    done = std::min(done, size);
    // done * 100 would overflow for a file of more than 180 PB.
    const std::uint64_t percent = size <= std::numeric_limits<std::uint64_t>::max() / 100
                                      ? done * 100 / size
                                      : done / (size / 100);
    return static_cast<unsigned>(std::min<std::uint64_t>(percent, 100));
}

} // namespace

ProgressSetup terminalProgress(std::FILE* out, std::FILE* err) {
    ProgressSetup setup;
    setup.shown = isTerminal(err);
    setup.outOnTerminal = isTerminal(out);
    setup.columns = [err] { return terminalColumns(err); };
    setup.now = [] { return ProgressSetup::Clock::now(); };
    return setup;
}

ProgressLine::ProgressLine(ProgressSetup setup, std::FILE* err)
    : setup_(std::move(setup)), err_(err) {
    if (!setup_.now) {
        setup_.now = [] { return Clock::now(); };
    }
    if (setup_.shown) {
        started_ = setup_.now();
    }
}

void ProgressLine::filesListed(int files, bool allListed) {
    files_ += files;
    allListed_ = allListed;
    showCount();
}

void ProgressLine::startFile(const wxString& path) {
    path_ = path;
    fileShown_ = false;
}

void ProgressLine::fileRead(std::uint64_t done, std::uint64_t size) {
    if (!setup_.shown || size <= kLargeFile) {
        return;
    }
    const Clock::time_point now = setup_.now();
    if (fileShown_ && now - fileDrawn_ < kUpdateInterval) {
        return;
    }
    fileShown_ = true;
    fileDrawn_ = now;
    std::string path;
    appendPath(path, path_);
    draw(fitted(path, ": " + std::to_string(std::min(done, size) / kMegabyte) + " of " +
                          std::to_string(size / kMegabyte) + " MB read (" +
                          std::to_string(percentOf(done, size)) + "%)"));
}

void ProgressLine::fileDone() {
    if (fileShown_) {
        clear();
        fileShown_ = false;
    }
    ++done_;
}

void ProgressLine::showCount() {
    // One file has its own line, if any.
    if (!setup_.shown || (allListed_ && files_ < 2)) {
        return;
    }
    const Clock::time_point now = setup_.now();
    if (now - started_ <= kLongRun) {
        return;
    }
    if (countText_.empty() || now - countDrawn_ >= kUpdateInterval) {
        countText_ =
            fitted(std::string(), allListed_ ? std::to_string(done_) + " of " +
                                                   std::to_string(files_) + " files done"
                                             : std::to_string(done_) + " files done, " +
                                                   std::to_string(files_) + " found so far");
        countDrawn_ = now;
        draw(countText_);
    } else if (shownWidth_ == 0) {
        draw(countText_);
    }
}

void ProgressLine::beforeOut() {
    if (setup_.outOnTerminal) {
        clear();
    }
}

void ProgressLine::beforeErr() {
    clear();
}

void ProgressLine::finish() {
    clear();
}

void ProgressLine::draw(const std::string& text) {
    std::string line = "\r" + text;
    // What is left of a longer text is blanked out.
    if (shownWidth_ > text.size()) {
        line.append(shownWidth_ - text.size(), ' ');
    }
    writeText(err_, line);
    shownWidth_ = text.size();
}

void ProgressLine::clear() {
    if (shownWidth_ == 0) {
        return;
    }
    std::string blanks = "\r";
    blanks.append(shownWidth_, ' ');
    blanks += '\r';
    writeText(err_, blanks);
    shownWidth_ = 0;
}

// "qvconvert: " + path + rest, within the terminal's width: a line that wrapped could no longer
// be written over. A long path loses its beginning ("qvconvert: ...ripts/job.txt: ..."). A byte
// counts as a column, which no character outdoes.
std::string ProgressLine::fitted(const std::string& path, const std::string& rest) const {
    const int columns = setup_.columns ? setup_.columns() : 0;
    // The last column is left free: a terminal that wraps on it could not return to the line.
    const std::size_t width = (columns > 0 ? static_cast<std::size_t>(columns) : kUsualColumns) - 1;
    const std::string start(kMessagePrefix);
    std::string text = start + path + rest;
    if (text.size() <= width) {
        return text;
    }
    const std::string ellipsis = "...";
    const std::size_t fixed = start.size() + ellipsis.size() + rest.size();
    if (!path.empty() && fixed < width) {
        std::size_t from = path.size() - (width - fixed);
        while (from < path.size() && isUtf8Trail(static_cast<unsigned char>(path[from]))) {
            ++from;
        }
        return start + ellipsis + path.substr(from) + rest;
    }
    std::size_t end = width;
    while (end > 0 && isUtf8Trail(static_cast<unsigned char>(text[end]))) {
        --end;
    }
    text.resize(end);
    return text;
}

} // namespace qv
