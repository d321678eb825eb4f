#include "legacy/LegacyScriptReader.h"

#include "legacy/ByteSource.h"
#include "legacy/CodePageGuess.h"
#include "legacy/LinePairs.h"
#include "legacy/OptionsSection.h"
#include "legacy/PathSection.h"
#include "legacy/SectionText.h"
#include "legacy/TextForm.h"
#include "model/ScriptSink.h"
#include "platform/FileInput.h"
#include "platform/Utf8.h"
#include "platform/WideText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <wx/file.h>
#include <wx/log.h>

namespace qv {

namespace {

constexpr std::size_t kWindowSize = kScanWindowSize;
constexpr std::size_t kPieceSize = kReadPieceSize;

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

// Notes the form the text was read in: its name in the report ("UTF-8 with mark", "UTF-8",
// "windows-1252") and the code page of text read in one.
void noteEncoding(LegacyScript& script, bool marked, unsigned codePage) {
    script.textCodePage = codePage == kCodePageUtf8 ? 0 : codePage;
    if (marked) {
        script.encoding = "UTF-8 with mark";
    } else {
        script.encoding =
            codePage == kCodePageUtf8 ? "UTF-8" : "windows-" + std::to_string(codePage);
    }
}

// The part of the script file that the scan looks at: one buffer, moved over the file by
// relative seeks. It grows only for a unit of the script that does not fit into it.
class ScanWindow {
public:
    explicit ScanWindow(ByteSource& file)
        : file_(file), buffer_(std::make_unique_for_overwrite<char[]>(kWindowSize + 1)),
          capacity_(kWindowSize) {}

    // Reads up to `size` bytes from the file offset `offset`. After a failed read or seek
    // nothing more is read: a read error counts as the end of the data.
    void load(wxFileOffset offset, std::size_t size) {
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
        buffer_[length_] = '\0';
    }

    // Whether the whole file is well-formed UTF-8 with a byte above 7F. Reads, piece by piece,
    // what the window does not hold; after a read error the answer is no.
    bool fileIsUtf8WithHighBytes() {
        Utf8Check check;
        wxFileOffset rest = 0;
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
        const auto piece = std::make_unique_for_overwrite<char[]>(kPieceSize);
        while (check.mayBeUtf8()) {
            const ssize_t read = file_.read(piece.get(), kPieceSize);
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
    bool moveTo(wxFileOffset offset) {
        if (failed_ || !file_.isOpen()) {
            failed_ = true;
            return false;
        }
        const wxFileOffset move = offset - filePosition_;
        if (move != 0 && !file_.seekBy(move)) {
            fail();
            return false;
        }
        filePosition_ = offset;
        return true;
    }

    void fail() {
        failed_ = true;
        error_ = file_.error();
    }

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

// One read of the sectioned form. Every section is handled from a window that holds it whole:
// a section or expression that a window cuts off is read again from its header in the next
// window, so the results never depend on where the windows fall.
class SectionScan {
public:
    SectionScan(LegacyScript& script, bool readUnmarkedUtf8, unsigned ansiCodePage,
                bool readGuessedCodePage, ByteSource& file, Host& host, ScriptSink& sink)
        : script_(script), readUnmarkedUtf8_(readUnmarkedUtf8), ansiCodePage_(ansiCodePage),
          readGuessedCodePage_(readGuessedCodePage), host_(host), window_(file), sink_(sink) {}

    void scanSections();
    // The code page the start of text without a mark reads like, when it reads like one.
    std::optional<unsigned> guessedCodePage() const { return guessedCodePage_; }
    // Whether the scan ended at the end marker, not at the end of the data.
    bool endMarkerSeen() const { return endMarkerSeen_; }
    // Whether the scan has read the whole file and found it well-formed UTF-8.
    bool fileFoundUtf8() const { return utf8Text_.value_or(false); }

private:
    void scanBody();
    bool fileIsUtf8WithHighBytes();
    void noteHeader(std::size_t header, const ReadFindings& notes);
    void decode(const char* data, std::size_t length, wxString& target, ReadFindings& notes);
    void decode(const char* data, std::size_t length, std::string& target, ReadFindings& notes);
    void noteCommentReplacements(const wxString& comment, std::size_t header, std::size_t end,
                                 ReadFindings& notes) const;
    void noteReplacementCount(std::size_t count, ReadFindings& notes) const;
    std::size_t readLeadingSections();
    std::size_t findLeadingHeader(std::size_t firstClosingBracket, std::size_t from,
                                  bool& foundHeader);
    void noteBlockEndBrackets();
    std::size_t readLeadingBlock(std::size_t header, bool isOptions);
    std::size_t handleSearch(std::size_t header);
    std::size_t handleReplace(std::size_t header);
    std::size_t handlePath(std::size_t header);
    std::size_t findBlockEnd(std::size_t start) const;
    bool cutBlockHoldsNul(std::size_t start);
    std::size_t finishBlock(std::size_t end);
    std::size_t skipBlock(std::size_t start);
    std::size_t restartPoint() const;
    std::size_t refill(std::size_t restart);
    std::size_t nextBracket(std::size_t from) const;
    void appendOpenExpression();

    LegacyScript& script_;
    bool readUnmarkedUtf8_;
    unsigned ansiCodePage_;
    bool readGuessedCodePage_;
    std::optional<unsigned> guessedCodePage_;
    Host& host_;
    ScanWindow window_;
    ScriptSink& sink_;
    unsigned codePage_ = 0;
    bool endMarkerSeen_ = false;
    std::size_t markLength_ = 0;
    std::optional<bool> utf8Text_;
    // The file offset of the last header whose findings are kept: a section read again from a
    // later window adds none.
    wxFileOffset notedUpTo_ = -1;
    // The expression whose [Search section has been read and which is not in the list yet,
    // with the window offset of its header.
    std::unique_ptr<Expression> open_;
    // The expression the sink left, filled again with the next one.
    std::unique_ptr<Expression> spare_;
    std::size_t openStart_ = kNoPosition;
    // The end of the block of the last section handled in this window.
    std::size_t lastHandledEnd_ = kNoPosition;
    // Whether a "[" that the search for the leading header passed over may begin a header word
    // that ends a block; without one, the body scan would find nothing. A "[" that ends a window
    // is judged with the next window's first byte, or counts when none follows at once.
    bool bracketMayEndBlock_ = false;
    wxFileOffset cutBracket_ = wxInvalidOffset;
};

void SectionScan::scanSections() {
    window_.load(0, kWindowSize);
    // The mark stays in the data: the first line, or the first header, begins after it.
    const bool mark =
        window_.length() > kUtf8Mark.size() && startsWithUtf8Mark(window_.data(), window_.length());
    markLength_ = mark ? kUtf8Mark.size() : 0;
    if (startsAsXml(window_.data(), window_.length())) {
        script_.xml = true;
        return;
    }
    if (!mark && looksLikeUnmarkedUtf16(window_.data(), window_.length(), window_.holdsEnd())) {
        script_.unmarkedUtf16 = true;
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
    noteEncoding(script_, mark, codePage_);

    scanBody();
    script_.readError = window_.error();
    // Editors save UTF-8 without a mark; read in the ANSI code page, its letters come out
    // garbled, so the script says so rather than pass in silence.
    if (codePage_ != kCodePageUtf8 && !script_.readError && !script_.binary &&
        script_.foundAnything() && fileIsUtf8WithHighBytes()) {
        script_.findings.add(FindingKind::Utf8WithoutMark, std::to_string(codePage_));
    }
}

void SectionScan::scanBody() {
    std::size_t position = readLeadingSections();
    // Only the leading sections set options.
    sink_.takeOptions(script_.options.get());
    if (position == kNoPosition) {
        return;
    }
    // A NUL in a text makes the file binary: nothing after it is read.
    while ((position != kNoPosition || !window_.holdsEnd()) && !script_.binary) {
        if (position == kNoPosition) {
            position = refill(restartPoint());
            continue;
        }
        const char* data = window_.data();
        const std::size_t limit = window_.length();
        if (!mayBeBlockEndWord(data, position, limit)) {
            position = nextBracket(position + 1);
        } else if (startsWithWord(data, position, limit, kSearchWord)) {
            position = handleSearch(position);
        } else if (startsWithWord(data, position, limit, kReplaceWord)) {
            position = handleReplace(position);
        } else if (startsWithWord(data, position, limit, kPathWord)) {
            position = handlePath(position);
        } else if (startsWithWord(data, position, limit, kEndMarker)) {
            appendOpenExpression();
            endMarkerSeen_ = true;
            return;
        } else {
            // Only the leading part reads options; here they would be lost without a word.
            if (startsWithWord(data, position, limit, kOptionsWord) &&
                isBlockEndHeader(data, position, limit)) {
                ReadFindings notes;
                notes.add(FindingKind::OptionsNotFirst, headerAt(data, position, limit, codePage_));
                noteHeader(position, notes);
            } else if (startsWithWord(data, position, limit, kExpressionWord)) {
                ReadFindings notes;
                notes.add(FindingKind::ExpressionSection, wxString());
                noteHeader(position, notes);
            }
            position = nextBracket(position + 1);
        }
    }
    // The file ended without the end marker: its last expression still counts.
    if (!script_.binary) {
        appendOpenExpression();
    }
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
        script_.binary = true;
    }
    const std::size_t spelled =
        codePage_ == kCodePageUtf8 ? countReplacementCharacters({data, length}) : 0;
    noteReplacementCount(replacementsIn(target, before) - spelled, notes);
}

void SectionScan::decode(const char* data, std::size_t length, std::string& target,
                         ReadFindings& notes) {
    const std::size_t before = target.size();
    if (!decodeBlockText(data, length, codePage_, target)) {
        script_.binary = true;
    }
    noteReplacementCount(
        replacementsMade({data, length}, codePage_, std::string_view(target).substr(before)),
        notes);
}

// The comment of the header line from `header` to `end`, where a U+FFFD of UTF-8 text is the
// header line's own.
void SectionScan::noteCommentReplacements(const wxString& comment, std::size_t header,
                                          std::size_t end, ReadFindings& notes) const {
    const std::size_t spelled =
        codePage_ == kCodePageUtf8
            ? countReplacementCharacters({window_.data() + header, end - header})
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

std::size_t SectionScan::readLeadingSections() {
    const char* data = window_.data();
    const std::size_t start = leadingTextStart(data, window_.length(), markLength_);
    if (start == kNoPosition) {
        return kNoPosition;
    }
    // A file that begins with a body section has no title line and no leading sections.
    if (start == markLength_ && startsBodySection(data, start, window_.length())) {
        return start;
    }
    // There is one: a "]" began the leading text, or it closes the [Options] or [Expression]
    // header that begins the file.
    const auto closing = static_cast<const char*>(std::memchr(data, ']', window_.length())) - data;
    bool foundHeader = false;
    std::size_t header = findLeadingHeader(static_cast<std::size_t>(closing), start, foundHeader);
    if (!foundHeader) {
        return header;
    }
    if (startsWithWord(window_.data(), header, window_.length(), kExpressionWord)) {
        header = readLeadingBlock(header, false);
    }
    if (header != kNoPosition &&
        startsWithWord(window_.data(), header, window_.length(), kOptionsWord)) {
        header = readLeadingBlock(header, true);
    }
    return header;
}

// The first header at or after `from`, where the text after the first line begins. Free text
// before it is passed over, also when it reaches beyond the first window. Without any header the
// body scan begins at the first "[" after the first "]", and `foundHeader` is false.
std::size_t SectionScan::findLeadingHeader(std::size_t firstClosingBracket, std::size_t from,
                                           bool& foundHeader) {
    wxFileOffset firstBracket = wxInvalidOffset;
    if (const std::size_t bracket = nextBracket(firstClosingBracket + 1); bracket != kNoPosition) {
        firstBracket = window_.start() + static_cast<wxFileOffset>(bracket);
    }
    bool afterBackslash = false;
    for (;;) {
        noteBlockEndBrackets();
        const char* data = window_.data();
        const std::size_t limit = window_.length();
        std::size_t header = findHeader(data, from, limit);
        if (header == from && afterBackslash) {
            header = findHeader(data, from + 1, limit);
        }
        if (header != kNoPosition) {
            // Free text in the first window is passed over, header lines in it too. (Without a
            // header after it, the body scan reads it from its first "[" on.)
            if (window_.start() == 0) {
                noteHeaderWithoutBlank(data, from, header, codePage_, script_.findings);
            }
            foundHeader = true;
            return header;
        }
        if (window_.holdsEnd()) {
            break;
        }
        // The next window begins at a header that this window's end cuts off, if any.
        const std::size_t restart = findCutHeader(data, from, limit, BackslashRule::Escapes);
        afterBackslash = restart == limit && limit > 0 && data[limit - 1] == '\\';
        window_.load(window_.start() + static_cast<wxFileOffset>(restart), kWindowSize);
        from = 0;
        if (firstBracket == wxInvalidOffset) {
            if (const std::size_t bracket = nextBracket(0); bracket != kNoPosition) {
                firstBracket = window_.start() + static_cast<wxFileOffset>(bracket);
            }
        }
    }
    // A file of line pairs has brackets, but seldom one the body scan would stop at: it is not
    // read a second time for nothing.
    if (firstBracket == wxInvalidOffset || !bracketMayEndBlock_) {
        return kNoPosition;
    }
    if (firstBracket < window_.start()) {
        window_.load(firstBracket, kWindowSize);
    }
    return static_cast<std::size_t>(firstBracket - window_.start());
}

void SectionScan::noteBlockEndBrackets() {
    if (bracketMayEndBlock_) {
        return;
    }
    const char* data = window_.data();
    const std::size_t limit = window_.length();
    // A bracket cut off at the end of the last window is in this one, or just before it.
    if (cutBracket_ != wxInvalidOffset && cutBracket_ < window_.start()) {
        bracketMayEndBlock_ =
            cutBracket_ + 1 != window_.start() || (limit > 0 && isBlockEndSecondLetter(data[0]));
    }
    cutBracket_ = wxInvalidOffset;
    for (std::size_t at = nextBracket(0); at != kNoPosition && !bracketMayEndBlock_;
         at = nextBracket(at + 1)) {
        if (at + 1 == limit && !window_.holdsEnd()) {
            cutBracket_ = window_.start() + static_cast<wxFileOffset>(at);
        } else {
            bracketMayEndBlock_ = mayBeBlockEndWord(data, at, limit);
        }
    }
}

// Reads the leading [Expression] or [Options] section at `header`; the result is the header
// after its block.
std::size_t SectionScan::readLeadingBlock(std::size_t header, bool isOptions) {
    for (;;) {
        const char* data = window_.data();
        SectionHeader found = parseSectionHeader(data, header, window_.length(), codePage_);
        ReadFindings notes = std::move(found.findings);
        const std::size_t start = found.blockStart;
        const std::size_t end = findBlockEnd(start);
        if (end == kNoPosition && isOptions && cutBlockHoldsNul(start)) {
            return kNoPosition;
        }
        // An [Expression] section's text is lost: said, unless it has none.
        const auto noteExpression = [&]() {
            notes.add(FindingKind::ExpressionSection, wxString());
            noteHeader(header, notes);
        };
        if (end == kNoPosition && !isOptions && header == 0 && start < window_.length()) {
            noteExpression();
            return skipBlock(start);
        }
        if (end != kNoPosition) {
            if (isOptions) {
                wxString text;
                decode(data + start, end - start, text, notes);
                noteHeader(header, notes);
                script_.options = readOptionsSection(text, script_.findings);
            } else if (end > start) {
                noteExpression();
            } else {
                noteHeader(header, notes);
            }
            return finishBlock(end);
        }
        header = refill(header);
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
    noteCommentReplacements(open_->comment, header, start, notes);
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
    noteCommentReplacements(comment, header, start, notes);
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
        window_.load(window_.start() + static_cast<wxFileOffset>(restart), kWindowSize);
        lastHandledEnd_ = kNoPosition;
        start = 0;
    }
}

// Whether the text of a block that begins at `start`, and that the window's end cuts off, holds a
// NUL: it does, wherever it ends, so the file is binary without reading the rest of the block.
bool SectionScan::cutBlockHoldsNul(std::size_t start) {
    if (start < window_.length() &&
        std::memchr(window_.data() + start, '\0', window_.length() - start) != nullptr) {
        script_.binary = true;
    }
    return script_.binary;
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
    const std::size_t size = restart == 0 ? window_.requested() * 2 : kWindowSize;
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

// The kind of Unicode text that the first bytes of the file announce; None after a read error,
// which the scan then meets again.
WideForm wideFormOfFile(ByteSource& file) {
    char head[4];
    const ssize_t read = file.read(head, sizeof head);
    const WideForm form =
        read > 0 ? wideFormOf(head, static_cast<std::size_t>(read)) : WideForm::None;
    return file.seekTo(0) ? form : WideForm::None;
}

} // namespace

LegacyScriptReader::LegacyScriptReader(Host& host) : host_(host) {}

unsigned LegacyScriptReader::ansiCodePage() const {
    return codePage != 0 ? codePage : host_.ansiCodePage();
}

unsigned LegacyScriptReader::textCodePage() const {
    return readGuessedCodePage && guessedCodePage_ ? *guessedCodePage_ : ansiCodePage();
}

std::optional<bool> LegacyScript::searchSubdir() const {
    return options ? std::optional<bool>(options->searchSubdir) : std::nullopt;
}

FileList LegacyScript::fileList() const {
    const ScriptOptions defaults;
    const ScriptOptions& settings = options ? *options : defaults;
    FileList list;
    for (const FolderAndMask& path : paths) {
        list.push_back(FileListEntry(settings.filter, path.folder, path.mask,
                                     searchSubdir().value_or(true), settings.sortFileNames,
                                     settings.sortAscending));
    }
    return list;
}

LegacyScript LegacyScriptReader::readScript(const wxString& path) {
    FolderEntry input;
    LegacyScript script;
    if (!path.empty() && !entryAt(path, input, script.readError)) {
        return script;
    }
    return readScript(input);
}

LegacyScript LegacyScriptReader::readScript(const FolderEntry& input) {
    LegacyScript script;
    if (!open(input, script.readError)) {
        return script;
    }
    ExpressionList expressions;
    ExpressionListSink sink(expressions);
    script = read(sink);
    if (!script.readError && !script.binary && !script.xml && !script.unmarkedUtf16 &&
        !script.emptySections) {
        script.expressions = std::move(expressions);
    }
    return script;
}

bool LegacyScriptReader::open(const FolderEntry& input, std::error_code& error) {
    access_ = FileAccess();
    file_.Close();
    onePassTried_ = false;
    fileEnd_.reset();
    if (!input.folder) {
        return false;
    }
    // Why a file could not be read is told by `error`, not by the library's diagnostics.
    wxLogNull noDiagnostics;
    // A file that cannot be read yields nothing in either form.
    return openRegularFile(input, links, file_, access_, error);
}

void LegacyScriptReader::take(wxFile& file) {
    access_ = FileAccess();
    onePassTried_ = false;
    fileEnd_.reset();
    file_.Attach(file.Detach());
}

LegacyScript LegacyScriptReader::read(ScriptSink& sink) {
    script_ = LegacyScript();
    if (!file_.IsOpened()) {
        return std::exchange(script_, LegacyScript());
    }
    wxLogNull noDiagnostics;
    FileSource fileSource(file_, progress, fileEnd_);
    fileEnd_ = fileSource.end();
    std::unique_ptr<WideSource> converted;
    // A UTF-16 or UTF-32 script is read as the same script saved in UTF-8 with a mark.
    const WideForm form = wideFormOfFile(fileSource);
    if (form != WideForm::None) {
        converted = std::make_unique<WideSource>(fileSource, form);
    }
    ByteSource& source = converted ? static_cast<ByteSource&>(*converted) : fileSource;
    const bool onePass = linePairsInOnePass && !std::exchange(onePassTried_, true);
    guessedCodePage_.reset();
    if (onePass && readLinePairsInOnePass(source, sink)) {
        if (script_.readAgain) {
            // The file stays open, to be read again.
            return std::exchange(script_, LegacyScript());
        }
    } else {
        SectionScan scan(script_, readUnmarkedUtf8, ansiCodePage(), readGuessedCodePage, source,
                         host_, sink);
        scan.scanSections();
        guessedCodePage_ = scan.guessedCodePage();
        if (script_.readError || script_.binary || script_.xml || script_.unmarkedUtf16) {
            yieldNothing();
        } else if (script_.foundAnything()) {
            noteWhatTheSectionsLeft(scan.endMarkerSeen());
        } else {
            readWithoutSections(source, sink, scan.fileFoundUtf8());
        }
    }
    if (!script_.readError && fileSource.changedWhileRead() && script_.foundAnything()) {
        script_.findings.add(FindingKind::ChangedWhileRead, wxString());
    }
    // Text read in a code page other than the one it reads like is garbled.
    if (guessedCodePage_ && script_.textCodePage != 0 &&
        script_.textCodePage != *guessedCodePage_ && script_.foundAnything()) {
        script_.findings.add(FindingKind::ReadsLikeCodePage,
                             std::to_string(*guessedCodePage_) + " text, read in " +
                                 std::to_string(script_.textCodePage));
    }
    if (converted && !script_.encoding.empty()) {
        script_.encoding = wideFormName(form);
        script_.textCodePage = 0;
        if (converted->replacements() > 0 && script_.foundAnything()) {
            script_.findings.add(FindingKind::NotUnicode, script_.encoding,
                                 converted->replacements());
        }
    }
    file_.Close();
    return std::exchange(script_, LegacyScript());
}

// Only the reason is kept.
void LegacyScriptReader::yieldNothing() {
    LegacyScript nothing;
    nothing.readError = script_.readError;
    nothing.binary = script_.binary;
    nothing.xml = script_.xml;
    nothing.unmarkedUtf16 = script_.unmarkedUtf16;
    script_ = std::move(nothing);
}

void LegacyScriptReader::noteWhatTheSectionsLeft(bool endMarkerSeen) {
    if (!endMarkerSeen) {
        script_.findings.add(FindingKind::NoEndMarker, wxString());
    }
    if (script_.options && script_.paths.empty()) {
        if (const wxString settings = fileListSettingsIn(*script_.options); !settings.empty()) {
            script_.findings.add(FindingKind::FileSettingsWithoutPath, settings);
        }
    }
}

// A script with only options converts to its options; line pairs are for files without a
// single header line, in which the sectioned form cannot find anything. The text is read in
// pieces; a NUL anywhere makes the file binary at once.
void LegacyScriptReader::readWithoutSections(ByteSource& source, ScriptSink& sink, bool knownUtf8) {
    char head[kUtf8Mark.size()];
    const bool mark = source.seekTo(0) &&
                      source.read(head, sizeof head) == static_cast<ssize_t>(sizeof head) &&
                      startsWithUtf8Mark(head, sizeof head);
    // Without a mark, text that is all well-formed UTF-8 is read as UTF-8. When the section scan
    // has found it so, only a NUL is left to find, and reading the lines finds it.
    if (mark) {
        readAsLinePairs(source, kUtf8Mark.size(), kCodePageUtf8, sink);
    } else if (knownUtf8) {
        readAsLinePairs(source, 0, kCodePageUtf8, sink);
    } else if (const bool utf8 = isUtf8WithoutNul(source); !script_.readError && !script_.binary) {
        readAsLinePairs(source, 0, utf8 ? kCodePageUtf8 : textCodePage(), sink);
    }
    if (script_.readError || script_.binary) {
        yieldNothing();
    }
}

// Whether the whole text is well-formed UTF-8; the reading ends at the first byte that is not,
// and at the first NUL, which makes the file binary.
bool LegacyScriptReader::isUtf8WithoutNul(ByteSource& source) {
    if (!source.seekTo(0)) {
        script_.readError = source.error();
        return false;
    }
    Utf8Check check;
    const auto piece = std::make_unique_for_overwrite<char[]>(kReadPieceSize);
    while (check.mayBeUtf8()) {
        const ssize_t read = source.read(piece.get(), kReadPieceSize);
        if (read < 0) {
            script_.readError = source.error();
            return false;
        }
        if (read == 0) {
            break;
        }
        if (std::memchr(piece.get(), '\0', static_cast<std::size_t>(read)) != nullptr) {
            script_.binary = true;
            return false;
        }
        check.add(piece.get(), static_cast<std::size_t>(read));
    }
    return check.isWellFormed();
}

void LegacyScriptReader::readAsLinePairs(ByteSource& source, std::size_t markLength,
                                         unsigned linesCodePage, ScriptSink& sink) {
    if (!source.seekTo(static_cast<wxFileOffset>(markLength))) {
        script_.readError = source.error();
        return;
    }
    LinePairScanner scanner(linesCodePage, sink);
    const auto piece = std::make_unique_for_overwrite<char[]>(kReadPieceSize);
    for (;;) {
        const ssize_t read = source.read(piece.get(), kReadPieceSize);
        if (read < 0) {
            script_.readError = source.error();
            return;
        }
        if (read == 0) {
            break;
        }
        if (std::memchr(piece.get(), '\0', static_cast<std::size_t>(read)) != nullptr) {
            script_.binary = true;
            return;
        }
        scanner.add(piece.get(), static_cast<std::size_t>(read));
    }
    scanner.finish();
    finishLinePairs(scanner, linesCodePage, markLength > 0);
}

// Most files without sections show it in their first window. The pass reads each piece once:
// the watch, the NUL and the UTF-8 check look at it before the lines are taken from it, so that
// a file given up on at its first piece has handed nothing over. The sectioned scan that follows
// then reads from the start, where it expects the file to be.
bool LegacyScriptReader::readLinePairsInOnePass(ByteSource& source, ScriptSink& sink) {
    if (!readLinePairsFromTheStart(source, sink)) {
        source.seekTo(0);
        return false;
    }
    return true;
}

bool LegacyScriptReader::readLinePairsFromTheStart(ByteSource& source, ScriptSink& sink) {
    const auto piece = std::make_unique_for_overwrite<char[]>(kReadPieceSize);
    std::size_t markLength = 0;
    HeaderWordWatch watch;
    Utf8Check check;
    std::optional<LinePairScanner> scanner;
    if (!source.seekTo(0)) {
        return false;
    }
    for (;;) {
        const ssize_t read = source.read(piece.get(), kReadPieceSize);
        if (read < 0) {
            break;
        }
        const auto length = static_cast<std::size_t>(read);
        // Most scripts show a header at once.
        watch.add(piece.get(), length);
        if (watch.seen()) {
            break;
        }
        if (!scanner) {
            // The sectioned scan tells an XML file and unmarked UTF-16 from its first window.
            const std::size_t window = std::min(length, kWindowSize);
            const bool windowMark =
                window > kUtf8Mark.size() && startsWithUtf8Mark(piece.get(), window);
            if (startsAsXml(piece.get(), window) ||
                (!windowMark &&
                 looksLikeUnmarkedUtf16(piece.get(), window, length < kWindowSize))) {
                return false;
            }
            markLength = startsWithUtf8Mark(piece.get(), length) ? kUtf8Mark.size() : 0;
        }
        if (markLength == 0) {
            check.add(piece.get(), length);
        }
        if (!check.mayBeUtf8() || std::memchr(piece.get(), '\0', length) != nullptr) {
            break;
        }
        if (!scanner) {
            sink.takeOptions(nullptr);
            scanner.emplace(kCodePageUtf8, sink);
            scanner->add(piece.get() + markLength, length - markLength);
        } else {
            scanner->add(piece.get(), length);
        }
        if (length == 0) {
            if (!check.isWellFormed()) {
                break;
            }
            scanner->finish();
            finishLinePairs(*scanner, kCodePageUtf8, markLength > 0);
            return true;
        }
    }
    if (!scanner) {
        return false;
    }
    script_ = LegacyScript();
    script_.readAgain = true;
    return true;
}

void LegacyScriptReader::finishLinePairs(const LinePairScanner& scanner, unsigned linesCodePage,
                                         bool marked) {
    script_.expressionCount = scanner.pairCount();
    for (std::string_view word : scanner.headerWords()) {
        script_.headerLines += (script_.headerLines.empty() ? "" : ", ") +
                               wxString(word.data(), word.size()) + (word.back() == ']' ? "" : "]");
    }
    script_.emptySections = !script_.headerLines.empty();
    // Lines the sectioned scan has not taken for headers already.
    if (script_.emptySections && !script_.findings.holds(FindingKind::HeaderWordJoined)) {
        script_.findings.addAll(scanner.joinedHeaderWords());
    }
    if (script_.emptySections || script_.expressionCount == 0) {
        return;
    }
    // What the sectioned form noted in a file that is no sectioned script does not count.
    script_.findings.clear();
    script_.findings.add(FindingKind::ReadAsLinePairs, std::to_string(script_.expressionCount));
    noteEncoding(script_, marked, linesCodePage);
    if (scanner.replacements() > 0 && marked) {
        script_.findings.add(FindingKind::NotUnicode, "UTF-8", scanner.replacements());
    } else if (scanner.replacements() > 0) {
        script_.findings.add(FindingKind::NotInCodePage, std::to_string(linesCodePage),
                             scanner.replacements());
    }
}

} // namespace qv
