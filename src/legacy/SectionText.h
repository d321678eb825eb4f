#pragma once

#include "legacy/HeaderWords.h"
#include "legacy/ReadFindings.h"
#include "model/Expression.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>
#include <wx/string.h>

namespace qv {

// What the header line of a section holds.
struct SectionHeader {
    // Where its block begins: after the line break that ends the header line (`limit` when the
    // line is the last thing in the data).
    std::size_t blockStart = 0;
    // The text after the closing "]", decoded from the script's code page, and where its bytes
    // stand.
    wxString comment;
    std::size_t commentStart = 0;
    std::size_t commentEnd = 0;
    // The flag B: the search text may stand for adding the replacement block at the top or
    // appending it (see applySpecialSearchText).
    bool blockFlag = false;
    // Letters of the flag part that set nothing: unknown letters, and any letter of a header that
    // takes no flags.
    ReadFindings findings;
};

// Reads the header line whose "[" is at `header`, decoding its comment from `codePage`. The flag
// part runs from a "/" to the next "]", over line ends if need be. A section that takes no flags
// ([Path, [Options], [Expression], and a [Replace without an expression to set) is read with the
// first form, in which no letter acts, not even B.
SectionHeader parseSectionHeader(const char* data, std::size_t header, std::size_t limit,
                                 unsigned codePage);
// The same for the header of a [Search or [Replace section: its flag letters set `expression`'s
// flags and repeat count.
SectionHeader parseSectionHeader(const char* data, std::size_t header, std::size_t limit,
                                 unsigned codePage, Expression& expression);

// Appends the block's bytes, decoded from `codePage` and cut at the first NUL, to `target`.
// Returns false when it cut the text: a NUL has no place in a script's text.
bool decodeBlockText(const char* data, std::size_t length, unsigned codePage, wxString& target);
// The same as UTF-8 (see appendDecodedUtf8).
bool decodeBlockText(const char* data, std::size_t length, unsigned codePage, std::string& target);

// Adds a HeaderWithoutBlank finding for the first line from `start` to `end` (`start` begins a
// line) that begins with "[Search" and a "/": a header written without the blank before its
// flags, which no block ends at.
void noteHeaderWithoutBlank(const char* data, std::size_t start, std::size_t end, unsigned codePage,
                            ReadFindings& findings);

// Adds a HeaderWordJoined finding when the header word `word` at `header` goes on with a letter,
// a digit or "_" ("[Replaced]", "[PATH_TO_FILE]"), which the scan takes for that header all the
// same.
void noteJoinedHeaderWord(const char* data, std::size_t header, std::size_t limit,
                          std::string_view word, unsigned codePage, ReadFindings& findings);

// The same for a line (its bytes, without its line break) that begins with such a word.
void noteJoinedHeaderLine(const char* line, std::size_t length, unsigned codePage,
                          ReadFindings& findings);

// The header at `header` as written, up to its "]" or its line's end, for a finding.
wxString headerAt(const char* data, std::size_t header, std::size_t limit, unsigned codePage);

// Where the look for the leading sections begins in the first window (`markLength` is 3 after a
// UTF-8 byte-order mark, else 0): after the first "]" and the line break behind it (CR LF, LF
// or CR; three bytes after the "]" when none follows it). A file whose first line is a section
// header itself ("[Search", "[Replace", "[Path", "[Options]", "[Expression]") has no title line:
// then its first byte after the mark. kNoPosition when the data holds no "]".
std::size_t leadingTextStart(const char* data, std::size_t limit, std::size_t markLength);

// Adds the comment of a [Replace header to the expression's comment, on a line of its own.
void joinReplaceComment(Expression& expression, const wxString& comment);

// Sets the operation of an expression whose whole search text is one of the markers that stand
// for adding the replacement block at the top of the file or appending it.
void applySpecialSearchText(Expression& expression);

} // namespace qv
