#pragma once

#include "legacy/ReadFindings.h"
#include "model/Expression.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>
#include <wx/string.h>

namespace qv {

// Positions are offsets into the bytes of the window being scanned; `limit` is the end of the
// data there.
inline constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);

// Header words. Section headers match by prefix ("[Path" also matches "[Paths]"); the end
// marker must match whole.
inline constexpr std::string_view kSearchWord = "[Search";
inline constexpr std::string_view kReplaceWord = "[Replace";
inline constexpr std::string_view kPathWord = "[Path";
inline constexpr std::string_view kOptionsWord = "[Options]";
inline constexpr std::string_view kExpressionWord = "[Expression]";
inline constexpr std::string_view kEndMarker = "[End of Quorvane Script]";

// Whether the bytes at `at` begin with `word`, ASCII letters compared without regard to case.
bool startsWithWord(const char* data, std::size_t at, std::size_t limit, std::string_view word);

// Whether the "[" at `at` may begin one of the header words that end a block: the letter after
// it tells most brackets in a text, which begin none, at once.
bool mayBeBlockEndWord(const char* data, std::size_t at, std::size_t limit);
// Whether `c`, after a "[", may begin such a word.
bool isBlockEndSecondLetter(char c);

// Watches a text as it comes, piece by piece, for a "[" that begins one of the header words that
// end a block, in either case: a text without one holds nothing the sectioned form reads. A word
// that a piece's end cuts is judged with the pieces after it; one the text's end cuts is none.
class HeaderWordWatch {
public:
    void add(const char* data, std::size_t length);
    bool seen() const { return seen_; }

private:
    // Whether a "[" at `at` begins a whole word, the text being known up to `limit`.
    static bool wordAt(const char* data, std::size_t at, std::size_t limit);

    // The last bytes that came, fewer than the longest word's: a cut word begins among them.
    std::string tail_;
    bool seen_ = false;
};

// Whether a header that ends a block begins at `at` ("[Search" only when a blank or "]"
// follows the word). The byte before `at` is not looked at.
bool isBlockEndHeader(const char* data, std::size_t at, std::size_t limit);

// Whether a "[" right after a backslash can begin a header.
enum class BackslashRule {
    // It cannot: the leading text and block text hold "\[Search]" as text.
    Escapes,
    // It can: the body scan moves from "[" to "[" without looking at the byte before.
    Ignored,
};

// The first "[" at or after `from`, among the last bytes before `limit`, that begins a header
// the end of the data cuts off (the beginning, but not the whole, of a header word that ends a
// block); `limit` when there is none. The next window must begin there, so the header is read
// whole.
std::size_t findCutHeader(const char* data, std::size_t from, std::size_t limit,
                          BackslashRule rule);

// The first header at or after `start` that ends a block; a "[" right after a backslash ends
// none (a "[" at `start` itself is not tested for that). kNoPosition when there is none.
std::size_t findHeader(const char* data, std::size_t start, std::size_t limit);

// The end of a block that runs from `start` up to `end` (a header or the end of the data): one
// LF, then one CR, are taken off.
std::size_t trimBlockEnd(const char* data, std::size_t start, std::size_t end);

// The end of the block that starts at `start`, or kNoPosition when no header follows it
// before `limit`.
std::size_t findNextHeader(const char* data, std::size_t start, std::size_t limit);

// What the header line of a section holds.
struct SectionHeader {
    // Where its block begins: after the line break that ends the header line (`limit` when the
    // line is the last thing in the data).
    std::size_t blockStart = 0;
    // The text after the closing "]", decoded from the script's code page.
    wxString comment;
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

// Whether the bytes at `at` begin one of the sections the body scan handles: "[Search",
// "[Replace" or "[Path" (prefixes, as the scan matches them).
bool startsBodySection(const char* data, std::size_t at, std::size_t limit);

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

// noteJoinedHeaderLine for each line of the text (after a UTF-8 byte-order mark), lines ended
// by CR LF, LF or CR.
void noteJoinedHeaderLines(const char* data, std::size_t length, unsigned codePage,
                           ReadFindings& findings);

// The header words that begin a line of the text (after a UTF-8 byte-order mark): "[Search",
// "[Replace", "[Path", "[Options]", "[Expression]" and the end marker, letter case ignored, each
// once, in this order. A text with any is a sectioned script, never a list of lines.
std::vector<std::string_view> headerLineWords(const char* data, std::size_t length);

// Adds the header word that begins `line` (a line's bytes without its line break) to `words`,
// when it has one that `words` does not hold yet; headerLineWords for one line.
void addHeaderLineWord(const char* line, std::size_t length, std::vector<std::string_view>& words);
// The words in the order of the header table.
std::vector<std::string_view> orderedHeaderWords(const std::vector<std::string_view>& words);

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
