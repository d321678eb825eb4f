#pragma once

#include "legacy/ReadFindings.h"
#include "model/Expression.h"
#include "model/ScriptSink.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Reads a script without sections from its bytes as they come, piece by piece, in the code page
// the caller chose: each non-empty line in search position and the line after it make one
// expression, handed to `sink` as soon as its replacement line ends. Lines end at CR LF, LF or
// CR, also where a piece ends between CR and LF. Only the line being read is held. The header
// words that begin lines are noted: a text with any is a sectioned script, whose pairs the caller
// does not use. The pieces hold no NUL (the caller tells a binary file by it).
class LinePairScanner {
public:
    LinePairScanner(unsigned codePage, ScriptSink& sink);

    void add(const char* data, std::size_t length);
    // The last line, when the text does not end with a line break.
    void finish();

    // The header words that begin lines, in the order of the header table.
    std::vector<std::string_view> headerWords() const;
    // Lines that begin with a header word and more of a word ("[Paths]"), which the sectioned
    // form takes for that header.
    const ReadFindings& joinedHeaderWords() const { return joinedHeaderWords_; }
    std::size_t pairCount() const { return pairCount_; }
    // The characters that became U+FFFD because the code page does not define their bytes (in
    // UTF-8: bytes that are no UTF-8); a U+FFFD that UTF-8 bytes spell out is not counted.
    std::size_t replacements() const { return replacements_; }

private:
    // `wellFormedUtf8` tells a line of the UTF-8 code page that is known to need no checking.
    void line(const char* data, std::size_t length, bool wellFormedUtf8);
    void deliver();

    unsigned codePage_;
    ScriptSink& sink_;
    std::unique_ptr<Expression> open_;
    // The expression the sink left, filled again with the next pair.
    std::unique_ptr<Expression> spare_;
    std::string carry_;
    bool skipLineFeed_ = false;
    std::vector<std::string_view> headerWords_;
    ReadFindings joinedHeaderWords_;
    std::size_t pairCount_ = 0;
    std::size_t replacements_ = 0;
};

} // namespace qv
