/*
 * Handles a script's text as one complete buffer: it converts wide text to UTF-8 and finds the
 * lines that begin with a header. Both header scans skip a UTF-8 mark and share one test for a
 * line start, then leave the judging of the line to the legacy helpers.
 */
#include "reference/WholeText.h"

#include "legacy/HeaderWords.h"
#include "legacy/SectionText.h"

#include <cstring>

namespace qv::reference {

namespace {

bool isLineStart(const char* data, std::size_t at, std::size_t start) {
    // Testing the start position first keeps data[at - 1] from reading before the buffer when the
    // text has no mark.
    return at == start || data[at - 1] == '\n' || data[at - 1] == '\r';
}

} // namespace

std::string toMarkedUtf8(const char* data, std::size_t length, WideForm form) {
    const std::size_t markSize = form == WideForm::Utf32Le || form == WideForm::Utf32Be ? 4 : 2;
    std::string out(kUtf8Mark);
    // Two bytes of UTF-16 become at most three of UTF-8, hence half as much again.
    out.reserve(length + length / 2);
    if (length > markSize) {
        appendWideAsUtf8(data + markSize, length - markSize, form, true, out);
    }
    return out;
}

std::vector<std::string_view> headerLineWords(const char* data, std::size_t length) {
    std::vector<std::string_view> words;
    const std::size_t start = startsWithUtf8Mark(data, length) ? kUtf8Mark.size() : 0;
    for (std::size_t at = start; at < length; ++at) {
        const void* found = std::memchr(data + at, '[', length - at);
        if (found == nullptr) {
            break;
        }
        // Jumps straight to the bracket found; the loop's increment then moves past it.
        at = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        if (isLineStart(data, at, start)) {
            addHeaderLineWord(data + at, length - at, words);
        }
    }
    // In the order of the header table, whatever the order of the lines.
    return orderedHeaderWords(words);
}

void noteJoinedHeaderLines(const char* data, std::size_t length, unsigned codePage,
                           ReadFindings& findings) {
    const std::size_t start = startsWithUtf8Mark(data, length) ? kUtf8Mark.size() : 0;
    for (std::size_t at = start; at < length; ++at) {
        if (data[at] == '[' && isLineStart(data, at, start)) {
            const void* lineEnd = std::memchr(data + at, '\n', length - at);
            std::size_t end =
                lineEnd == nullptr
                    ? length
                    : static_cast<std::size_t>(static_cast<const char*>(lineEnd) - data);
            // The line ends at whichever break comes first: in "[a", CR, "b", LF the LF is found
            // at 4, then the CR at 2 shortens the line to "[a".
            if (const void* cr = std::memchr(data + at, '\r', end - at); cr != nullptr) {
                end = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
            }
            noteJoinedHeaderLine(data + at, end - at, codePage, findings);
        }
    }
}

} // namespace qv::reference
