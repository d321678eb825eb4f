#include "legacy/SectionScan.h"

#include "legacy/CodePageGuess.h"
#include "legacy/PathSection.h"
#include "legacy/SectionText.h"
#include "legacy/TextForm.h"
#include "platform/Host.h"
#include "platform/Utf8.h"
#include "platform/WideText.h"

#include <cstring>
#include <string>
#include <utility>

namespace qv {

namespace {

// How many characters of `text`, from `from` on, are U+FFFD: bytes the code page does not
// define.
std::size_t replacementsIn(const wxString& text, std::size_t from = 0) {
    const wxUniChar replacement(kReplacementCharacter);
    std::size_t count = 0;
    for (std::size_t at = text.find(replacement, from); at != wxString::npos;
         at = text.find(replacement, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace

void SectionScan::scanSections() {
    window_.load(0, kScanWindowSize);
    // The mark stays in the data: the first line, or the first header, begins after it.
    const bool mark =
        window_.length() > kUtf8Mark.size() && startsWithUtf8Mark(window_.data(), window_.length());
    markLength_ = mark ? kUtf8Mark.size() : 0;
    if (startsAsXml(window_.data(), window_.length())) {
        script_.outcome = ReadOutcome::XmlFile;
        return;
    }
    if (!mark && looksLikeUnmarkedUtf16(window_.data(), window_.length(), window_.holdsEnd())) {
        script_.outcome = ReadOutcome::Utf16WithoutMark;
        return;
    }
    // Judged on the bytes at hand: the first window.
    if (!mark) {
        guessedCodePage_ = guessCodePage(window_.data(), window_.length());
    }
    const bool utf8 = mark || (readUnmarkedUtf8_ && fileIsUtf8WithHighBytes());
    const unsigned ansi =
        readGuessedCodePage_ && guessedCodePage_ ? *guessedCodePage_ : ansiCodePage_;
    codePage_ = utf8 ? kCodePageUtf8 : ansi;
    script_.noteEncoding(mark, codePage_);

    scanBody();
    if (window_.error()) {
        script_.readError = window_.error();
        script_.outcome = ReadOutcome::CannotRead;
    }
    // Editors save UTF-8 without a mark; read in the ANSI code page, its letters come out
    // garbled, so the script says so rather than pass in silence.
    if (codePage_ != kCodePageUtf8 && !script_.readError && !binary() && script_.foundAnything() &&
        fileIsUtf8WithHighBytes()) {
        script_.findings.add(FindingKind::Utf8WithoutMark, std::to_string(codePage_));
    }
}

const SectionScan::BodySection SectionScan::kBodySections[] = {
    {kSearchWord, &SectionScan::handleSearch},
    {kReplaceWord, &SectionScan::handleReplace},
    {kPathWord, &SectionScan::handlePath},
    {kEndMarker, &SectionScan::handleEndMarker},
    {kOptionsWord, &SectionScan::passOverOptions},
    {kExpressionWord, &SectionScan::passOverExpression},
};

void SectionScan::scanBody() {
    std::size_t position = readLeadingSections();
    // Only the leading sections set options.
    sink_.takeOptions(script_.options.get());
    if (position == kNoPosition) {
        return;
    }
    // A NUL in a text makes the file binary: nothing after it is read.
    while (!endMarkerSeen_ && !binary() && (position != kNoPosition || !window_.holdsEnd())) {
        position = position == kNoPosition ? refill(restartPoint()) : handleAt(position);
    }
    // A file that ends without the end marker: its last expression still counts.
    if (!binary()) {
        appendOpenExpression();
    }
}

// Any other text in brackets is passed over.
std::size_t SectionScan::handleAt(std::size_t position) {
    const char* data = window_.data();
    const std::size_t limit = window_.length();
    if (mayBeBlockEndWord(data, position, limit)) {
        for (const BodySection& section : kBodySections) {
            if (startsWithWord(data, position, limit, section.word)) {
                return (this->*section.handle)(position);
            }
        }
    }
    return nextBracket(position + 1);
}

bool SectionScan::fileIsUtf8WithHighBytes() {
    if (!utf8Text_) {
        utf8Text_ = window_.fileIsUtf8WithHighBytes();
    }
    return *utf8Text_;
}

void SectionScan::noteHeader(std::size_t header, const ReadFindings& notes) {
    const wxFileOffset at = window_.start() + static_cast<wxFileOffset>(header);
    if (at > notedUpTo_) {
        script_.findings.addAll(notes);
        notedUpTo_ = at;
    }
}

// A U+FFFD that UTF-8 bytes spell out is text; only those the decoding made are counted.
void SectionScan::decode(const char* data, std::size_t length, wxString& target,
                         ReadFindings& notes) {
    const std::size_t before = target.length();
    if (!decodeBlockText(data, length, codePage_, target)) {
        script_.outcome = ReadOutcome::Binary;
    }
    const std::size_t spelled =
        codePage_ == kCodePageUtf8 ? countReplacementCharacters({data, length}) : 0;
    noteReplacementCount(replacementsIn(target, before) - spelled, notes);
}

void SectionScan::decode(const char* data, std::size_t length, std::string& target,
                         ReadFindings& notes) {
    const std::size_t before = target.size();
    if (!decodeBlockText(data, length, codePage_, target)) {
        script_.outcome = ReadOutcome::Binary;
    }
    noteReplacementCount(
        replacementsMade({data, length}, codePage_, std::string_view(target).substr(before)),
        notes);
}

// The comment of the header line from `header` to `end`, where a U+FFFD of UTF-8 text is the
// header line's own.
void SectionScan::noteCommentReplacements(const SectionHeader& header, const wxString& comment,
                                          ReadFindings& notes) const {
    // Only the comment's own bytes: a U+FFFD spelled in the flag part is no part of the comment.
    const std::size_t spelled =
        codePage_ == kCodePageUtf8
            ? countReplacementCharacters(
                  {window_.data() + header.commentStart, header.commentEnd - header.commentStart})
            : 0;
    noteReplacementCount(replacementsIn(comment) - spelled, notes);
}

// After a UTF-8 mark the bytes are no UTF-8; read in a code page (65001 too), they are not in it.
void SectionScan::noteReplacementCount(std::size_t count, ReadFindings& notes) const {
    if (count > 0 && markLength_ > 0) {
        notes.add(FindingKind::NotUnicode, "UTF-8", count);
    } else if (count > 0) {
        notes.add(FindingKind::NotInCodePage, std::to_string(codePage_), count);
    }
}

std::size_t SectionScan::handleSearch(std::size_t header) {
    appendOpenExpression();
    open_ = reuseExpression(spare_);
    openStart_ = header;
    const char* data = window_.data();
    SectionHeader found = parseSectionHeader(data, header, window_.length(), codePage_, *open_);
    open_->comment = std::move(found.comment);
    ReadFindings notes = std::move(found.findings);
    noteJoinedHeaderWord(data, header, window_.length(), kSearchWord, codePage_, notes);
    const std::size_t start = found.blockStart;
    const std::size_t end = findBlockEnd(start);
    if (end == kNoPosition) {
        return cutBlockHoldsNul(start) ? kNoPosition : refill(openStart_);
    }
    noteCommentReplacements(found, open_->comment, notes);
    noteHeaderWithoutBlank(data, start, end, codePage_, notes);
    decode(data + start, end - start, open_->searchText, notes);
    noteHeader(header, notes);
    if (found.blockFlag) {
        applySpecialSearchText(*open_);
    }
    return nextBracket(end);
}

std::size_t SectionScan::handleReplace(std::size_t header) {
    const char* data = window_.data();
    // Without an open expression the whole section is passed over, its flags with it.
    SectionHeader found =
        open_ ? parseSectionHeader(data, header, window_.length(), codePage_, *open_)
              : parseSectionHeader(data, header, window_.length(), codePage_);
    ReadFindings notes = open_ ? std::move(found.findings) : ReadFindings();
    noteJoinedHeaderWord(data, header, window_.length(), kReplaceWord, codePage_, notes);
    const wxString& comment = found.comment;
    const std::size_t start = found.blockStart;
    if (open_ && !comment.empty()) {
        joinReplaceComment(*open_, comment);
    }
    const std::size_t end = findBlockEnd(start);
    if (end == kNoPosition && open_) {
        return cutBlockHoldsNul(start) ? kNoPosition : refill(openStart_);
    }
    if (end == kNoPosition && (header > 0 || start == window_.length())) {
        return refill(header);
    }
    if (!open_) {
        notes.add(FindingKind::ReplaceWithoutSearch,
                  headerAt(data, header, window_.length(), codePage_));
        noteHeader(header, notes);
        return end == kNoPosition ? skipBlock(start) : finishBlock(end);
    }
    noteCommentReplacements(found, comment, notes);
    noteHeaderWithoutBlank(data, start, end, codePage_, notes);
    decode(data + start, end - start, open_->replaceText, notes);
    noteHeader(header, notes);
    appendOpenExpression();
    return finishBlock(end);
}

std::size_t SectionScan::handlePath(std::size_t header) {
    appendOpenExpression();
    const char* data = window_.data();
    SectionHeader found = parseSectionHeader(data, header, window_.length(), codePage_);
    ReadFindings notes = std::move(found.findings);
    noteJoinedHeaderWord(data, header, window_.length(), kPathWord, codePage_, notes);
    const std::size_t start = found.blockStart;
    const std::size_t end = findBlockEnd(start);
    if (end == kNoPosition) {
        return cutBlockHoldsNul(start) ? kNoPosition : refill(header);
    }
    noteHeaderWithoutBlank(data, start, end, codePage_, notes);
    // As UTF-8, the block's text takes about the room of its bytes, not four times as much.
    std::string text;
    decode(data + start, end - start, text, notes);
    const std::size_t lines = readPathBlock(text, script_.paths, host_, &notes);
    if (lines > 1) {
        notes.add(FindingKind::PathBlockLines, std::to_string(lines));
    }
    noteHeader(header, notes);
    return finishBlock(end);
}

std::size_t SectionScan::handleEndMarker(std::size_t /*header*/) {
    appendOpenExpression();
    endMarkerSeen_ = true;
    return kNoPosition;
}

// Only the leading part reads options; here they would be lost without a word.
std::size_t SectionScan::passOverOptions(std::size_t header) {
    const char* data = window_.data();
    if (isBlockEndHeader(data, header, window_.length())) {
        ReadFindings notes;
        notes.add(FindingKind::OptionsNotFirst,
                  headerAt(data, header, window_.length(), codePage_));
        noteHeader(header, notes);
    }
    return nextBracket(header + 1);
}

std::size_t SectionScan::passOverExpression(std::size_t header) {
    ReadFindings notes;
    notes.add(FindingKind::ExpressionSection, wxString());
    noteHeader(header, notes);
    return nextBracket(header + 1);
}

// The next position to look at after a block handled up to `end`.
std::size_t SectionScan::finishBlock(std::size_t end) {
    lastHandledEnd_ = end;
    return nextBracket(end);
}

// Passes over a block whose text is not used, from `start` to the header after it, without
// holding it whole: the window moves on over it instead of growing. The next window begins at a
// header this one's end cuts off, or at a backslash at its end, so that the header behind it is
// judged as in one window.
std::size_t SectionScan::skipBlock(std::size_t start) {
    for (;;) {
        if (const std::size_t end = findBlockEnd(start); end != kNoPosition) {
            return finishBlock(end);
        }
        const char* data = window_.data();
        const std::size_t limit = window_.length();
        std::size_t restart = findCutHeader(data, start, limit, BackslashRule::Escapes);
        if (restart == limit && data[limit - 1] == '\\') {
            --restart;
        }
        window_.load(window_.start() + static_cast<wxFileOffset>(restart), kScanWindowSize);
        lastHandledEnd_ = kNoPosition;
        start = 0;
    }
}

// Whether the text of a block that begins at `start`, and that the window's end cuts off, holds a
// NUL: it does, wherever it ends, so the file is binary without reading the rest of the block.
bool SectionScan::cutBlockHoldsNul(std::size_t start) {
    if (start < window_.length() &&
        std::memchr(window_.data() + start, '\0', window_.length() - start) != nullptr) {
        script_.outcome = ReadOutcome::Binary;
    }
    return binary();
}

// kNoPosition when the block is cut off by the window's end. At the end of the file a block
// without a header after it runs to the end of the data.
std::size_t SectionScan::findBlockEnd(std::size_t start) const {
    const std::size_t end = findNextHeader(window_.data(), start, window_.length());
    if (end != kNoPosition || !window_.holdsEnd()) {
        return end;
    }
    return trimBlockEnd(window_.data(), start, window_.length());
}

// Where the next window begins when this one has no "[" left to examine.
std::size_t SectionScan::restartPoint() const {
    if (open_) {
        return openStart_;
    }
    if (lastHandledEnd_ != kNoPosition) {
        return lastHandledEnd_;
    }
    // Nothing but unrecognised brackets: go on at a header cut off by the window's end, or
    // after the window. The body scan takes "\[Search" for a header, so a cut one counts here.
    return findCutHeader(window_.data(), 0, window_.length(), BackslashRule::Ignored);
}

// Moves the window to `restart`. A unit that begins the window and still does not fit is read
// again in a window twice as large. The open expression is dropped: the next window begins with
// its [Search header, so it is read again whole.
std::size_t SectionScan::refill(std::size_t restart) {
    const std::size_t size = restart == 0 ? window_.requested() * 2 : kScanWindowSize;
    window_.load(window_.start() + static_cast<wxFileOffset>(restart), size);
    open_.reset();
    lastHandledEnd_ = kNoPosition;
    return nextBracket(0);
}

std::size_t SectionScan::nextBracket(std::size_t from) const {
    if (from >= window_.length()) {
        return kNoPosition;
    }
    const void* found = std::memchr(window_.data() + from, '[', window_.length() - from);
    return found == nullptr
               ? kNoPosition
               : static_cast<std::size_t>(static_cast<const char*>(found) - window_.data());
}

void SectionScan::appendOpenExpression() {
    if (open_) {
        ++script_.expressionCount;
        sink_.takeExpression(open_);
        spare_ = std::move(open_);
    }
}

} // namespace qv
