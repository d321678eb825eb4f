#include "reference/LegacyScriptReader.h"

#include "legacy/OptionsSection.h"
#include "legacy/PathSection.h"
#include "legacy/SectionText.h"
#include "legacy/TextForm.h"
#include "platform/Utf8.h"
#include "platform/WideText.h"
#include "reference/LinePairs.h"
#include "reference/WholeText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <wx/file.h>

namespace qv::reference {

// The bytes a script is read from: the file's, or the UTF-8 form of a UTF-16 or UTF-32 file.
class ByteSource {
public:
    explicit ByteSource(std::string bytes) : bytes_(std::move(bytes)) {}
    bool isOpen() const { return true; }
    bool seekBy(wxFileOffset move) { return seekTo(position_ + move); }
    bool seekTo(wxFileOffset offset) {
        if (offset < 0 || offset > static_cast<wxFileOffset>(bytes_.size())) {
            return false;
        }
        position_ = offset;
        return true;
    }
    ssize_t read(char* buffer, std::size_t size) {
        const auto at = static_cast<std::size_t>(position_);
        const std::size_t count = std::min(size, bytes_.size() - at);
        std::memcpy(buffer, bytes_.data() + at, count);
        position_ += static_cast<wxFileOffset>(count);
        return static_cast<ssize_t>(count);
    }
    wxFileOffset length() const { return static_cast<wxFileOffset>(bytes_.size()); }
    std::error_code error() const { return std::make_error_code(std::errc::io_error); }

private:
    std::string bytes_;
    wxFileOffset position_ = 0;
};

namespace {

constexpr std::size_t kWindowSize = kScanWindowSize;
constexpr std::size_t kPieceSize = kReadPieceSize;

// How many characters of `text`, from `from` on, are U+FFFD: bytes the code page does not
// define.
std::size_t replacementsIn(const wxString& text, std::size_t from = 0) {
    std::size_t count = 0;
    for (std::size_t at = text.find(wxUniChar(0xFFFD), from); at != wxString::npos;
         at = text.find(wxUniChar(0xFFFD), at + 1)) {
        ++count;
    }
    return count;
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
    SectionScan(LegacyScriptReader& reader, ByteSource& file, Host& host)
        : reader_(reader), host_(host), window_(file) {}

    void scanSections();
    // Whether the scan ended at the end marker, not at the end of the data.
    bool endMarkerSeen() const { return endMarkerSeen_; }

private:
    void scanBody();
    bool foundAnything() const;
    bool fileIsUtf8WithHighBytes();
    void noteHeader(std::size_t header, const ReadFindings& notes);
    void decode(const char* data, std::size_t length, wxString& target, ReadFindings& notes);
    void noteReplacements(const wxString& text, std::size_t from, ReadFindings& notes) const;
    std::size_t readLeadingSections();
    std::size_t findLeadingHeader(std::size_t firstClosingBracket, std::size_t from,
                                  bool& foundHeader);
    std::size_t readLeadingBlock(std::size_t header, bool isOptions);
    std::size_t handleSearch(std::size_t header);
    std::size_t handleReplace(std::size_t header);
    std::size_t handlePath(std::size_t header);
    std::size_t findBlockEnd(std::size_t start) const;
    std::size_t restartPoint() const;
    std::size_t refill(std::size_t restart);
    std::size_t nextBracket(std::size_t from) const;
    void appendOpenExpression();

    LegacyScriptReader& reader_;
    Host& host_;
    ScanWindow window_;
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
    std::size_t openStart_ = kNoPosition;
    // The end of the block of the last section handled in this window.
    std::size_t lastHandledEnd_ = kNoPosition;
};

void SectionScan::scanSections() {
    window_.load(0, kWindowSize);
    // The mark stays in the data: the first line, or the first header, begins after it.
    const bool mark = window_.length() >= 4 && std::memcmp(window_.data(), "\xEF\xBB\xBF", 3) == 0;
    markLength_ = mark ? 3 : 0;
    reader_.options.reset();
    reader_.searchSubdir = 2;
    if (startsAsXml(window_.data(), window_.length())) {
        reader_.xml = true;
        return;
    }
    if (!mark && looksLikeUnmarkedUtf16(window_.data(), window_.length(), window_.holdsEnd())) {
        reader_.unmarkedUtf16 = true;
        return;
    }
    const bool utf8 = mark || (reader_.readUnmarkedUtf8 && fileIsUtf8WithHighBytes());
    reader_.encoding = utf8 ? TextEncoding::Utf8 : TextEncoding::Ansi;
    codePage_ = utf8 ? kCodePageUtf8 : reader_.ansiCodePage();

    scanBody();
    reader_.readError = window_.error();
    // Editors save UTF-8 without a mark; read in the ANSI code page, its letters come out
    // garbled, so the script says so rather than pass in silence.
    if (!utf8 && !reader_.readError && !reader_.binary && foundAnything() &&
        fileIsUtf8WithHighBytes()) {
        reader_.findings.add(FindingKind::Utf8WithoutMark, std::to_string(codePage_));
    }
}

void SectionScan::scanBody() {
    std::size_t position = readLeadingSections();
    if (position == kNoPosition) {
        return;
    }
    while (position != kNoPosition || !window_.holdsEnd()) {
        if (position == kNoPosition) {
            position = refill(restartPoint());
            continue;
        }
        const char* data = window_.data();
        const std::size_t limit = window_.length();
        if (startsWithWord(data, position, limit, kSearchWord)) {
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
    appendOpenExpression();
}

bool SectionScan::foundAnything() const {
    return !reader_.expressions.empty() || !reader_.folderMaskPairs.empty() || reader_.options;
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
        reader_.findings.addAll(notes);
        notedUpTo_ = at;
    }
}

void SectionScan::decode(const char* data, std::size_t length, wxString& target,
                         ReadFindings& notes) {
    const std::size_t before = target.length();
    if (!decodeBlockText(data, length, codePage_, target)) {
        reader_.binary = true;
    }
    noteReplacements(target, before, notes);
}

void SectionScan::noteReplacements(const wxString& text, std::size_t from,
                                   ReadFindings& notes) const {
    if (codePage_ == kCodePageUtf8) {
        return;
    }
    if (const std::size_t count = replacementsIn(text, from); count > 0) {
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
                noteHeaderWithoutBlank(data, from, header, codePage_, reader_.findings);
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
    if (firstBracket == wxInvalidOffset) {
        return kNoPosition;
    }
    if (firstBracket < window_.start()) {
        window_.load(firstBracket, kWindowSize);
    }
    return static_cast<std::size_t>(firstBracket - window_.start());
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
        if (end != kNoPosition) {
            if (isOptions) {
                wxString text;
                decode(data + start, end - start, text, notes);
                noteHeader(header, notes);
                applyOptionsSection(reader_, text);
            } else {
                if (end > start) {
                    notes.add(FindingKind::ExpressionSection, wxString());
                }
                noteHeader(header, notes);
            }
            lastHandledEnd_ = end;
            return nextBracket(end);
        }
        header = refill(header);
    }
}

std::size_t SectionScan::handleSearch(std::size_t header) {
    appendOpenExpression();
    open_ = std::make_unique<Expression>();
    openStart_ = header;
    const char* data = window_.data();
    SectionHeader found =
        parseSectionHeader(data, header, window_.length(), codePage_, open_->model);
    open_->model.comment = std::move(found.comment);
    ReadFindings notes = std::move(found.findings);
    noteJoinedHeaderWord(data, header, window_.length(), kSearchWord, codePage_, notes);
    const std::size_t start = found.blockStart;
    const std::size_t end = findBlockEnd(start);
    if (end == kNoPosition) {
        return refill(openStart_);
    }
    noteReplacements(open_->model.comment, 0, notes);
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
        open_ ? parseSectionHeader(data, header, window_.length(), codePage_, open_->model)
              : parseSectionHeader(data, header, window_.length(), codePage_);
    ReadFindings notes = open_ ? std::move(found.findings) : ReadFindings();
    noteJoinedHeaderWord(data, header, window_.length(), kReplaceWord, codePage_, notes);
    const wxString& comment = found.comment;
    const std::size_t start = found.blockStart;
    if (open_ && !comment.empty()) {
        joinReplaceComment(open_->model, comment);
    }
    const std::size_t end = findBlockEnd(start);
    if (end == kNoPosition) {
        return refill(open_ ? openStart_ : header);
    }
    if (open_) {
        noteReplacements(comment, 0, notes);
        noteHeaderWithoutBlank(data, start, end, codePage_, notes);
        decode(data + start, end - start, open_->replaceText, notes);
        noteHeader(header, notes);
        appendOpenExpression();
    } else {
        notes.add(FindingKind::ReplaceWithoutSearch,
                  headerAt(data, header, window_.length(), codePage_));
        noteHeader(header, notes);
    }
    lastHandledEnd_ = end;
    return nextBracket(end);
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
        return refill(header);
    }
    noteHeaderWithoutBlank(data, start, end, codePage_, notes);
    wxString text;
    decode(data + start, end - start, text, notes);
    PathList paths;
    const std::size_t lines = readPathBlock(utf8OfUnits(text), paths, host_, &notes);
    for (const FolderAndMask& path : paths) {
        reader_.folderMaskPairs.Add(path.folder);
        reader_.folderMaskPairs.Add(path.mask);
    }
    if (lines > 1) {
        notes.add(FindingKind::PathBlockLines, std::to_string(lines));
    }
    noteHeader(header, notes);
    lastHandledEnd_ = end;
    return nextBracket(end);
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
        reader_.expressions.push_back(std::move(open_));
    }
}

// The whole file from its start; false, with the reason in `error`, when it cannot be read.
bool readWholeFile(ByteSource& file, std::string& bytes, std::error_code& error) {
    if (!file.seekTo(0)) {
        error = file.error();
        return false;
    }
    // One byte more than the file holds, so the read that finds its end needs no more room.
    const wxFileOffset length = file.length();
    bytes.resize(length > 0 ? static_cast<std::size_t>(length) + 1 : kPieceSize);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t read = file.read(bytes.data() + used, bytes.size() - used);
        if (read < 0) {
            error = file.error();
            return false;
        }
        if (read == 0) {
            break;
        }
        used += static_cast<std::size_t>(read);
    }
    bytes.resize(used);
    return true;
}

} // namespace

LegacyScriptReader::LegacyScriptReader(Host& host) : host_(host) {}

unsigned LegacyScriptReader::ansiCodePage() const {
    return codePage != 0 ? codePage : host_.ansiCodePage();
}

void LegacyScriptReader::readScript(const std::string& bytes) {
    options.reset();
    searchSubdir = 2;
    findings.clear();
    readError.clear();
    binary = false;
    xml = false;
    unmarkedUtf16 = false;
    emptySections = false;
    headerLines.clear();
    expressions.clear();
    folderMaskPairs.clear();
    // A UTF-16 or UTF-32 script is read as the same script saved in UTF-8 with a mark.
    const WideForm form = wideFormOf(bytes.data(), std::min<std::size_t>(bytes.size(), 4));
    ByteSource source(form == WideForm::None ? bytes
                                             : toMarkedUtf8(bytes.data(), bytes.size(), form));
    SectionScan scan(*this, source, host_);
    scan.scanSections();
    if (readError || binary || xml || unmarkedUtf16) {
        yieldNothing();
    } else if (!expressions.empty() || !folderMaskPairs.empty() || options) {
        noteWhatTheSectionsLeft(scan.endMarkerSeen());
    } else {
        readWithoutSections(source);
    }
}

void LegacyScriptReader::yieldNothing() {
    expressions.clear();
    folderMaskPairs.clear();
    options.reset();
    searchSubdir = 2;
    findings.clear();
    emptySections = false;
    headerLines.clear();
}

void LegacyScriptReader::noteWhatTheSectionsLeft(bool endMarkerSeen) {
    if (!endMarkerSeen) {
        findings.add(FindingKind::NoEndMarker, wxString());
    }
    if (options && folderMaskPairs.empty()) {
        if (const wxString settings = fileListSettingsIn(*options); !settings.empty()) {
            findings.add(FindingKind::FileSettingsWithoutPath, settings);
        }
    }
}

// A script with only options converts to its options; line pairs are for files without a
// single header line, in which the sectioned form cannot find anything.
void LegacyScriptReader::readWithoutSections(ByteSource& source) {
    std::string bytes;
    if (!readWholeFile(source, bytes, readError)) {
        yieldNothing();
        return;
    }
    for (std::string_view word : headerLineWords(bytes.data(), bytes.size())) {
        headerLines += (headerLines.empty() ? "" : ", ") + wxString(word.data(), word.size()) +
                       (word.back() == ']' ? "" : "]");
    }
    emptySections = !headerLines.empty();
    if (!emptySections) {
        readAsLinePairs(bytes);
    } else if (!findings.holds(FindingKind::HeaderWordJoined)) {
        noteJoinedHeaderLines(bytes);
    }
    if (binary) {
        yieldNothing();
    }
}

void LegacyScriptReader::noteJoinedHeaderLines(const std::string& bytes) {
    Utf8Check check;
    check.add(bytes.data(), bytes.size());
    const bool utf8 = startsWithUtf8Mark(bytes.data(), bytes.size()) || check.isWellFormed();
    reference::noteJoinedHeaderLines(bytes.data(), bytes.size(),
                                     utf8 ? kCodePageUtf8 : ansiCodePage(), findings);
}

void LegacyScriptReader::readAsLinePairs(const std::string& bytes) {
    // What the sectioned form noted in a file that is no sectioned script does not count.
    findings.clear();
    bool ansiText = false;
    binary = !readLinePairs(bytes.data(), bytes.size(), ansiCodePage(), expressions, &ansiText);
    if (expressions.empty()) {
        return;
    }
    findings.add(FindingKind::ReadAsLinePairs, std::to_string(expressions.size()));
    std::size_t replacements = 0;
    for (const auto& expression : expressions) {
        replacements += ansiText ? replacementsIn(expression->searchText) +
                                       replacementsIn(expression->replaceText)
                                 : 0;
    }
    if (replacements > 0) {
        findings.add(FindingKind::NotInCodePage, std::to_string(ansiCodePage()), replacements);
    }
}

void applyOptionsSection(LegacyScriptReader& reader, const wxString& text) {
    reader.options.reset();
    reader.searchSubdir = 2;
    auto options = std::make_unique<ScriptOptions>();
    if (!parseOptionsText(*options, &text, &reader.findings)) {
        return;
    }
    reader.searchSubdir = options->searchSubdir ? 1 : 0;
    reader.scriptLoop = options->scriptLoop;
    reader.options = std::move(options);
}

} // namespace qv::reference
