#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// Whether the bytes at `at` begin one of the sections the body scan handles: "[Search",
// "[Replace" or "[Path" (prefixes, as the scan matches them).
bool startsBodySection(const char* data, std::size_t at, std::size_t limit);

// Adds the header word that begins `line` (a line's bytes without its line break) to `words`,
// when it has one that `words` does not hold yet.
void addHeaderLineWord(const char* line, std::size_t length, std::vector<std::string_view>& words);
// The words in the order of the header table.
std::vector<std::string_view> orderedHeaderWords(const std::vector<std::string_view>& words);

} // namespace qv
