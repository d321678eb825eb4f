// The leading part of a script: its first line, free text, and an [Expression] and an [Options]
// section before the body.
#include "legacy/OptionsSection.h"
#include "legacy/SectionScan.h"
#include "legacy/SectionText.h"

#include <cstring>
#include <utility>

namespace qv {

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
        watchForHeaderWords();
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
        window_.load(window_.start() + static_cast<wxFileOffset>(restart), kScanWindowSize);
        from = 0;
        if (firstBracket == wxInvalidOffset) {
            if (const std::size_t bracket = nextBracket(0); bracket != kNoPosition) {
                firstBracket = window_.start() + static_cast<wxFileOffset>(bracket);
            }
        }
    }
    // A file of line pairs has brackets, but seldom one the body scan would stop at: it is not
    // read a second time for nothing.
    if (firstBracket == wxInvalidOffset || !watch_.seen()) {
        return kNoPosition;
    }
    if (firstBracket < window_.start()) {
        window_.load(firstBracket, kScanWindowSize);
    }
    return static_cast<std::size_t>(firstBracket - window_.start());
}

// Feeds the watch the text of the window it has not seen: windows that follow each other may
// begin before the last one's end, at a header it cut off.
void SectionScan::watchForHeaderWords() {
    const auto seen = static_cast<std::size_t>(watchedUpTo_ - window_.start());
    if (!watch_.seen() && seen < window_.length()) {
        watch_.add(window_.data() + seen, window_.length() - seen);
    }
    watchedUpTo_ = window_.start() + static_cast<wxFileOffset>(window_.length());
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

} // namespace qv
