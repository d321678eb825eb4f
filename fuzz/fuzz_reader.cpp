// The whole legacy reader on arbitrary file bytes. The input describes a file as a prefix, a
// middle part repeated up to 256 times and a suffix, so scripts of many windows, units longer
// than a window and long runs of unrecognised brackets are all reachable from small inputs.
//
// Besides crashes and hangs, the target checks that the windowed reader yields exactly what one
// pass over the whole file in memory yields (the scan's results never depend on where windows
// fall), with the same findings and the same verdicts on binary data, XML files, unmarked UTF-16
// and sections that yield nothing (UTF-16 and UTF-32 files read as their UTF-8 form), that the
// host's current folder is the same after the read, and that every folder ends with a separator
// (or is the special folder of all local hard drives). Half of the inputs are read as with
// --utf8: a file without a mark that is all well-formed UTF-8 is read as UTF-8.
#include "FuzzSupport.h"
#include "ModelCompare.h"
#include "legacy/AsciiCase.h"
#include "legacy/LegacyScriptReader.h"
#include "legacy/OptionsSection.h"
#include "legacy/PathSection.h"
#include "legacy/SectionText.h"
#include "legacy/TextForm.h"
#include "platform/Utf8.h"
#include "reference/LinePairs.h"
#include "reference/WholeText.h"
#include "support/ScriptFiles.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <wx/translation.h>

namespace qv::fuzz {
namespace {

// Bounds the prefix with the repeated middle part. The suffix is added afterwards, so a file can
// be somewhat longer.
constexpr std::size_t kMaxFileSize = 1 << 18;

// The reader's rules applied to the whole file at once: a single window that holds the end; a
// file without sections read as line pairs by the reference's own reading.
class WholeFileReader {
public:
    // The bytes are copied into text_, but host and result are kept as references and have to
    // outlive the reader.
    WholeFileReader(const std::string& bytes, Host& host, bool readUnmarkedUtf8,
                    CollectedScript& result)
        : host_(host), readUnmarkedUtf8_(readUnmarkedUtf8), ansiCodePage_(host.ansiCodePage()),
          result_(result) {
        // A UTF-16 or UTF-32 file is read as its UTF-8 form with a mark.
        const WideForm form = wideFormOf(bytes.data(), bytes.size());
        text_ = form == WideForm::None ? bytes
                                       : reference::toMarkedUtf8(bytes.data(), bytes.size(), form);
        // Points into text_, so text_ must not change from here on. Every position in this class
        // is an offset from data_, the mark included.
        data_ = text_.data();
        limit_ = text_.size();
    }

    void read() {
        result_ = CollectedScript();
        // A file that consists of the mark alone does not count as marked.
        const bool mark = limit_ > kUtf8Mark.size() && startsWithUtf8Mark(data_, limit_);
        // XML and unmarked UTF-16 are judged by the first window only, as the windowed reader has
        // no more at that point. Judging them by the whole file would give other verdicts for long
        // files.
        const std::size_t firstWindow = std::min(limit_, kScanWindowSize);
        if (startsAsXml(data_, firstWindow)) {
            result_.outcome = ReadOutcome::XmlFile;
            return;
        }
        if (!mark && looksLikeUnmarkedUtf16(data_, firstWindow, limit_ <= kScanWindowSize)) {
            result_.outcome = ReadOutcome::Utf16WithoutMark;
            return;
        }
        Utf8Check check;
        check.add(data_, limit_);
        // A file of plain ASCII has no high bytes and stays with the ANSI code page even when
        // unmarked UTF-8 is to be read.
        const bool utf8 = mark || (readUnmarkedUtf8_ && check.isUtf8WithHighBytes());
        markLength_ = mark ? kUtf8Mark.size() : 0;
        codePage_ = utf8 ? kCodePageUtf8 : ansiCodePage_;
        scan();
        // Kept from before readWithoutSections, which may add expressions from line pairs. The
        // findings and the choice below concern sections alone.
        const bool foundAnything = this->foundAnything();
        // Told when the text was read in the ANSI code page although all of it would also pass as
        // UTF-8.
        if (!utf8 && !binary() && foundAnything && check.isUtf8WithHighBytes()) {
            result_.findings.add(FindingKind::Utf8WithoutMark, std::to_string(codePage_));
        }
        if (foundAnything && !binary() && !endMarkerSeen_) {
            result_.findings.add(FindingKind::NoEndMarker, wxString());
        }
        if (foundAnything && result_.options && result_.paths.empty()) {
            const wxString settings = fileListSettingsIn(*result_.options);
            if (!settings.empty()) {
                result_.findings.add(FindingKind::FileSettingsWithoutPath, settings);
            }
        }
        // Without sections found, a NUL anywhere makes the file binary, header lines or not.
        if (!binary() && !foundAnything && std::memchr(data_, '\0', limit_) != nullptr) {
            result_.outcome = ReadOutcome::Binary;
        }
        // Asks binary() anew, because the NUL test just above may have set it. Line pairs and
        // header lines are thus looked for only in text without a NUL.
        if (!binary() && !foundAnything) {
            readWithoutSections(mark || check.isWellFormed());
        }
        if (binary()) {
            // A binary verdict can come in the middle of the scan, so everything gathered until
            // then is dropped, findings included.
            result_ = CollectedScript();
            result_.outcome = ReadOutcome::Binary;
        } else if (result_.outcome == ReadOutcome::NothingFound && this->foundAnything()) {
            // Only an outcome still at NothingFound turns into Script; a verdict such as
            // EmptySections stays.
            result_.outcome = ReadOutcome::Script;
        }
    }

private:
    bool binary() const { return result_.outcome == ReadOutcome::Binary; }
    bool foundAnything() const {
        // Options alone are enough: a script without any expression or path still counts as found.
        return !result_.expressions.empty() || !result_.paths.empty() || result_.options;
    }

    // A text with header lines is a sectioned script whose sections yield nothing; any other is
    // read as line pairs.
    void readWithoutSections(bool utf8Text) {
        // The words of the header lines decide, not what the scan gave, since the scan has come
        // back with nothing in either case.
        if (reference::headerLineWords(data_, limit_).empty()) {
            readPairs();
            return;
        }
        result_.outcome = ReadOutcome::EmptySections;
        // Lines such as "[Paths]" the scan has not taken for headers already.
        if (!result_.findings.holds(FindingKind::HeaderWordJoined)) {
            reference::noteJoinedHeaderLines(
                data_, limit_, utf8Text ? kCodePageUtf8 : ansiCodePage_, result_.findings);
        }
    }

    void readPairs() {
        // Findings of the scan speak of sections, and the file is now read as something else, so
        // none of them may remain.
        result_.findings.clear();
        bool ansiText = false;
        reference::ExpressionList pairs;
        if (!reference::readLinePairs(data_, limit_, ansiCodePage_, pairs, &ansiText)) {
            result_.outcome = ReadOutcome::Binary;
            return;
        }
        // No pairs leaves the outcome at NothingFound with no findings at all.
        if (pairs.empty()) {
            return;
        }
        result_.findings.add(FindingKind::ReadAsLinePairs, std::to_string(pairs.size()));
        std::size_t replacements = 0;
        for (const auto& pair : pairs) {
            auto expression = std::make_unique<Expression>();
            expression->searchText = pair->searchText.utf8_str().data();
            expression->replaceText = pair->replaceText.utf8_str().data();
            result_.expressions.push_back(std::move(expression));
            // Counted for ANSI text only. In UTF-8 text U+FFFD says nothing about a code page.
            replacements +=
                ansiText ? replacementsIn(pair->searchText) + replacementsIn(pair->replaceText) : 0;
        }
        if (replacements > 0) {
            result_.findings.add(FindingKind::NotInCodePage, std::to_string(ansiCodePage_),
                                 replacements);
        }
    }

    static std::size_t replacementsIn(const wxString& text, std::size_t from = 0) {
        std::size_t count = 0;
        for (std::size_t at = from; at < text.length(); ++at) {
            count += text[at] == wxUniChar(0xFFFD) ? 1 : 0;
        }
        return count;
    }

    void noteReplacements(const wxString& text, std::size_t from, ReadFindings& notes) const {
        // NotInCodePage is about bytes the ANSI code page has no character for, so text read as
        // UTF-8 is left out.
        if (codePage_ == kCodePageUtf8) {
            return;
        }
        if (const std::size_t count = replacementsIn(text, from); count > 0) {
            notes.add(FindingKind::NotInCodePage, std::to_string(codePage_), count);
        }
    }

    std::size_t nextBracket(std::size_t from) const {
        // The test of from comes first, so a search that begins at the end of the file, or at
        // kNoPosition, gives kNoPosition instead of a huge length.
        const void* found = from < limit_ ? std::memchr(data_ + from, '[', limit_ - from) : nullptr;
        return found == nullptr ? kNoPosition
                                : static_cast<std::size_t>(static_cast<const char*>(found) - data_);
    }

    std::size_t blockEnd(std::size_t start) const {
        // A block reaches to the next header; the last one reaches to the end of the file, less
        // what trimBlockEnd takes off.
        const std::size_t end = findNextHeader(data_, start, limit_);
        return end != kNoPosition ? end : trimBlockEnd(data_, start, limit_);
    }

    bool at(std::size_t position, std::string_view word) const {
        return startsWithWord(data_, position, limit_, word);
    }

    void decode(std::size_t start, std::size_t end, wxString& target, ReadFindings& notes) {
        // The text is appended, so only characters from the old length on are counted. Otherwise
        // replacements already in target would be told twice.
        const std::size_t before = target.length();
        if (!decodeBlockText(data_ + start, end - start, codePage_, target)) {
            // The scan goes on after this. read() sees the outcome later and discards the whole
            // result.
            result_.outcome = ReadOutcome::Binary;
        }
        noteReplacements(target, before, notes);
    }

    void decode(std::size_t start, std::size_t end, std::string& target, ReadFindings& notes) {
        const std::size_t before = target.size();
        if (!decodeBlockText(data_ + start, end - start, codePage_, target)) {
            result_.outcome = ReadOutcome::Binary;
        }
        // This target holds UTF-8 bytes, so replacement characters are counted as byte sequences
        // and not one element at a time as in a wxString.
        const std::size_t count =
            countReplacementCharacters(std::string_view(target).substr(before));
        if (codePage_ != kCodePageUtf8 && count > 0) {
            notes.add(FindingKind::NotInCodePage, std::to_string(codePage_), count);
        }
    }

    std::size_t leading() {
        // The first line ends at the first "]" of the first window.
        const std::size_t firstWindow = std::min(limit_, kScanWindowSize);
        // Settles what stands before the first body section and returns the bracket from which
        // scan() goes on, or kNoPosition when there is nothing to scan.
        const std::size_t start = leadingTextStart(data_, firstWindow, markLength_);
        if (start == kNoPosition) {
            return kNoPosition;
        }
        // A file that opens with a body section has no leading part, so its first header is left
        // to scan().
        if (start == markLength_ && startsBodySection(data_, start, firstWindow)) {
            return start;
        }
        const void* closing = std::memchr(data_, ']', firstWindow);
        const auto closingAt = static_cast<std::size_t>(static_cast<const char*>(closing) - data_);
        // Searched in the whole file, unlike the first line. Without any header the scan still
        // goes on at the next bracket after the first line.
        std::size_t header = findHeader(data_, start, limit_);
        if (header == kNoPosition) {
            return nextBracket(closingAt + 1);
        }
        // Free text is looked at when the first window holds the header after it.
        if (const std::size_t inFirst = findHeader(data_, start, firstWindow);
            inFirst != kNoPosition) {
            noteHeaderWithoutBlank(data_, start, inFirst, codePage_, result_.findings);
        }
        if (at(header, kExpressionWord)) {
            const SectionHeader found = parseSectionHeader(data_, header, limit_, codePage_);
            result_.findings.addAll(found.findings);
            const std::size_t end = blockEnd(found.blockStart);
            // An empty Expression section is passed over silently; only one with content is told.
            if (end > found.blockStart) {
                result_.findings.add(FindingKind::ExpressionSection, wxString());
            }
            header = nextBracket(end);
        }
        // Tested again because the block of an Expression section may have been the last thing in
        // the file. Options are read here only, either first or right after that section.
        if (header != kNoPosition && at(header, kOptionsWord)) {
            SectionHeader found = parseSectionHeader(data_, header, limit_, codePage_);
            ReadFindings notes = std::move(found.findings);
            const std::size_t blockStart = found.blockStart;
            const std::size_t end = blockEnd(blockStart);
            wxString text;
            decode(blockStart, end, text, notes);
            // The header's and the decoder's findings go in before readOptionsSection adds its
            // own. The lists are compared in order, so this sequence is part of the result.
            result_.findings.addAll(notes);
            result_.options = readOptionsSection(text, result_.findings);
            header = nextBracket(end);
        }
        return header;
    }

    void closeOpen() {
        // Moving out leaves open_ null, so calling this again adds nothing. A search that never
        // got a replacement is kept with an empty replace text.
        if (open_) {
            result_.expressions.push_back(std::move(open_));
        }
    }

    void scan() {
        std::size_t position = leading();
        // Each branch that goes on moves position forward, past a block or at least past the
        // bracket, so the loop ends.
        while (position != kNoPosition) {
            ReadFindings notes;
            if (at(position, kSearchWord)) {
                // A search that follows another one directly ends it, so expressions are stored in
                // the order of their search sections.
                closeOpen();
                open_ = std::make_unique<Expression>();
                // Passing the expression lets the header's own settings go straight into it; the
                // comment comes back separately.
                SectionHeader found =
                    parseSectionHeader(data_, position, limit_, codePage_, *open_);
                open_->comment = std::move(found.comment);
                notes = std::move(found.findings);
                noteJoinedHeaderWord(data_, position, limit_, kSearchWord, codePage_, notes);
                const std::size_t start = found.blockStart;
                const std::size_t end = blockEnd(start);
                noteReplacements(open_->comment, 0, notes);
                noteHeaderWithoutBlank(data_, start, end, codePage_, notes);
                decode(start, end, open_->searchText, notes);
                // Must follow decode(), because it works on the search text that has just been
                // read.
                if (found.blockFlag) {
                    applySpecialSearchText(*open_);
                }
                position = nextBracket(end);
            } else if (at(position, kReplaceWord)) {
                // Without a search before it the header is still parsed, to learn where its block
                // starts, but there is no expression to take its settings.
                SectionHeader found =
                    open_ ? parseSectionHeader(data_, position, limit_, codePage_, *open_)
                          : parseSectionHeader(data_, position, limit_, codePage_);
                // The header's findings are kept only when the section is used. A stray one is
                // told as ReplaceWithoutSearch instead.
                if (open_) {
                    notes = std::move(found.findings);
                }
                noteJoinedHeaderWord(data_, position, limit_, kReplaceWord, codePage_, notes);
                const wxString& comment = found.comment;
                const std::size_t start = found.blockStart;
                if (open_ && !comment.empty()) {
                    joinReplaceComment(*open_, comment);
                }
                const std::size_t end = blockEnd(start);
                if (open_) {
                    noteReplacements(comment, 0, notes);
                    noteHeaderWithoutBlank(data_, start, end, codePage_, notes);
                    decode(start, end, open_->replaceText, notes);
                    // Closes at once, so a second Replace section in a row finds no open search
                    // and is told as having none.
                    closeOpen();
                } else {
                    notes.add(FindingKind::ReplaceWithoutSearch,
                              headerAt(data_, position, limit_, codePage_));
                }
                position = nextBracket(end);
            } else if (at(position, kPathWord)) {
                // A path section also ends an open search, so a Replace section after it no longer
                // belongs to that search.
                closeOpen();
                SectionHeader found = parseSectionHeader(data_, position, limit_, codePage_);
                notes = std::move(found.findings);
                noteJoinedHeaderWord(data_, position, limit_, kPathWord, codePage_, notes);
                const std::size_t start = found.blockStart;
                const std::size_t end = blockEnd(start);
                noteHeaderWithoutBlank(data_, start, end, codePage_, notes);
                std::string text;
                decode(start, end, text, notes);
                // Adds to the paths gathered so far, so several path sections make one list. The
                // count returned is told only when the block had more than one line.
                const std::size_t lines = readPathBlock(text, result_.paths, host_, &notes);
                if (lines > 1) {
                    notes.add(FindingKind::PathBlockLines, std::to_string(lines));
                }
                position = nextBracket(end);
            } else if (at(position, kEndMarker)) {
                endMarkerSeen_ = true;
                // Whatever follows the end marker is not read. Leaving here skips addAll, which
                // loses nothing, as notes is still empty.
                break;
            } else {
                if (at(position, kOptionsWord)) {
                    // An Options section found here came too late for leading(): it is told but
                    // not read.
                    notes.add(FindingKind::OptionsNotFirst,
                              headerAt(data_, position, limit_, codePage_));
                } else if (at(position, kExpressionWord)) {
                    notes.add(FindingKind::ExpressionSection, wxString());
                }
                // Goes on right behind the bracket and not behind a block, so a header within text
                // that belongs to no section is still found.
                position = nextBracket(position + 1);
            }
            result_.findings.addAll(notes);
        }
        // Stores a search left open by the end of the file or by the end marker.
        closeOpen();
    }

    std::string text_;
    const char* data_ = nullptr;
    std::size_t limit_ = 0;
    bool endMarkerSeen_ = false;
    Host& host_;
    bool readUnmarkedUtf8_;
    unsigned ansiCodePage_;
    CollectedScript& result_;
    // Has no meaning until read() has chosen between UTF-8 and the ANSI code page, which it does
    // before scan().
    unsigned codePage_ = 0;
    std::size_t markLength_ = 0;
    // The expression whose search section has been read and whose Replace section may still come.
    std::unique_ptr<Expression> open_;
};

void checkSameYield(const CollectedScript& windowed, const CollectedScript& whole) {
    // The target has just written the file itself, so failing to read it is an error whatever the
    // input.
    QV_FUZZ_CHECK(windowed.outcome != ReadOutcome::CannotRead);
    QV_FUZZ_CHECK(windowed.outcome == whole.outcome);
    // The model neither guesses a code page nor counts the bytes of a marked file that are no
    // character: those findings are the reader's alone (and tested through the command).
    std::vector<Finding> windowedFindings;
    std::copy_if(windowed.findings.list().begin(), windowed.findings.list().end(),
                 std::back_inserter(windowedFindings), [](const Finding& finding) {
                     return finding.kind != FindingKind::ReadsLikeCodePage &&
                            finding.kind != FindingKind::NotUnicode;
                 });
    QV_FUZZ_CHECK(sameFindings(windowedFindings, whole.findings.list()));
    // The sizes have to agree before the loop, which indexes both lists by the length of one.
    QV_FUZZ_CHECK(windowed.expressions.size() == whole.expressions.size());
    for (std::size_t i = 0; i < whole.expressions.size(); ++i) {
        QV_FUZZ_CHECK(sameExpression(*windowed.expressions[i], *whole.expressions[i]));
    }
    QV_FUZZ_CHECK(windowed.paths == whole.paths);
    // Presence is compared first, so that both pointers can be followed when one of them is set.
    QV_FUZZ_CHECK(static_cast<bool>(windowed.options) == static_cast<bool>(whole.options));
    if (whole.options) {
        QV_FUZZ_CHECK(sameOptions(*windowed.options, *whole.options));
    }
}

void checkPaths(const PathList& paths) {
    for (const FolderAndMask& path : paths) {
        const wxString& folder = path.folder;
        // Comes before Last(), which needs at least one character.
        QV_FUZZ_CHECK(!folder.empty());
        QV_FUZZ_CHECK(folder.Last() == '\\' || folder.Last() == '/' ||
                      sameIgnoringAsciiCase(folder, wxGetTranslation("Local Hard Drives")));
    }
}

} // namespace
} // namespace qv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    using namespace qv::fuzz;
    FuzzEnvironment& environment = FuzzEnvironment::get();

    InputReader input(data, size);
    // One byte serves twice: codePageFor makes the code page from it, and bit 0x04 turns on
    // reading unmarked UTF-8.
    const std::uint8_t selector = input.byte();
    const unsigned codePage = codePageFor(selector);
    const bool readUnmarkedUtf8 = (selector & 4) != 0;
    // The byte gives 0 to 255, so the middle part is asked for 1 to 256 times.
    const std::size_t repeats = 1 + input.byte();
    // Both lengths come before the texts they measure, and the suffix takes what remains. Reading
    // these in another order would give stored inputs another meaning.
    const std::size_t prefixLength = input.u16();
    const std::size_t middleLength = input.u16();
    const std::string prefix = input.bytes(prefixLength);
    const std::string middle = input.bytes(middleLength);
    const std::string suffix = input.rest();

    std::string bytes = prefix;
    // The size is tested before each copy: with no prefix and a middle of 4096 bytes, 64 copies
    // fill the 262144 bytes exactly and a 65th is not added.
    for (std::size_t i = 0; i < repeats && bytes.size() + middle.size() <= kMaxFileSize; ++i) {
        bytes += middle;
    }
    bytes += suffix;

    const std::string path = environment.folder() + "/script.txt";
    environment.writeFile(path, bytes);
    EmulatedDrives host = environment.makeHost(codePage);
    const wxString nativePath = wxString::FromUTF8(path);

    LegacyScriptReader reader(host);
    reader.settings.readUnmarkedUtf8 = readUnmarkedUtf8;
    const CollectedScript windowed = readScript(reader, nativePath);
    // Checked before the second reading, which uses the same host, so a change can only come from
    // the windowed reader.
    QV_FUZZ_CHECK(host.currentFolder() == "D:\\Work");
    // The other reading needs no such check, since checkSameYield requires its paths to be equal
    // to these.
    checkPaths(windowed.paths);

    CollectedScript whole;
    // Gets the bytes from memory and not from the file, with the same host and setting, so the two
    // readings differ only in how the text reaches the rules.
    WholeFileReader(bytes, host, readUnmarkedUtf8, whole).read();
    checkSameYield(windowed, whole);
    return 0;
}
