/*
 * Tests how script data is cut into sections and decoded: header lines, the place where a block
 * ends, the line before the first section, block text, and search texts that stand for another
 * operation. Positions are byte offsets from the start of the buffer, so most tests are tables of
 * bytes with the offset expected for them. The rule for what counts as a header differs between
 * the functions: "[Search/W]" does not end a block in findNextHeader, yet HeaderWordWatch reports
 * it and leadingTextStart stops at it. A change to one rule therefore has to be checked against
 * each table.
 */
#include "legacy/SectionText.h"

#include "LegacyTestSupport.h"
#include "platform/Host.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

namespace qv {
namespace {

// The flags that differ from an expression's defaults, as their header letters.
std::string setFlags(const Expression& expression) {
    std::string letters;
    letters += expression.ignored ? "G" : "";
    letters += expression.ignoreWhitespace ? "H" : "";
    letters += expression.caseSensitive ? "" : "I";
    letters += expression.htmlMode ? "T" : "";
    letters += expression.wholeWord ? "W" : "";
    letters += expression.regularExpression ? "X" : "";
    return letters;
}

TEST(SectionHeader, FlagsCommentAndBlockStart) {
    struct Case {
        std::string bytes; // the header line and what follows it
        std::string flags;
        // 1 when the header has no R, but 0 when R stands without a number. Numbers beyond 32 bits
        // are held at the nearest limit instead of wrapping.
        std::int32_t repeat;
        bool blockFlag;
        wxString comment;
        // Offset just behind the header's line break. In the first case the bracketed part takes
        // 13 bytes, " note" 5 and "\r\n" 2, which gives 20.
        std::size_t blockStart;
    };
    // Letters act in either case and unknown ones are skipped: "/Bogus Q9" sets B and G and
    // nothing else. A number may follow R after a blank, and the letters behind it still act, as
    // the W in "R 7W" does. Only one line break belongs to the header, so in "[Search]\n\r\nblock"
    // the "\r\n" stays in the block. A NUL ends the comment, and the block then starts at the NUL
    // itself, offset 10.
    const Case cases[] = {
        {"[Search /IWX] note\r\nblock", "IWX", 1, false, " note", 20},
        {"[Search /iwx]\r\nblock", "IWX", 1, false, "", 15},
        {"[sEaRcH /ght]\r\n", "GHT", 1, false, "", 15},
        {"[Search /R3]\r\n", "", 3, false, "", 14},
        {"[Search /R]\r\n", "", 0, false, "", 13},
        {"[Search /R-2]\r\n", "", -2, false, "", 15},
        {"[Search /R 7W]\r\n", "W", 7, false, "", 16},
        {"[Search /R99999999999]\r\n", "", INT32_MAX, false, "", 24},
        {"[Search /R-99999999999]\r\n", "", INT32_MIN, false, "", 25},
        {"[Search /RW]\r\n", "W", 0, false, "", 14},
        {"[Search /B]\r\n", "", 1, true, "", 13},
        {"[Search /Bogus Q9]\r\n", "G", 1, true, "", 20},
        // A "/" after the closing "]" belongs to the comment.
        {"[Search] /W\r\n", "", 1, false, " /W", 13},
        {"[Search]x\nblock", "", 1, false, "x", 10},
        {"[Search]\rblock", "", 1, false, "", 9},
        {"[Search]\n\r\nblock", "", 1, false, "", 9},
        // Without a "]" on its line, the flag part reads on to the next "]".
        {"[Search /W\r\nI] tail\r\nblock", "IW", 1, false, " tail", 21},
        {std::string("[Search] a\0b\r\n", 14), "", 1, false, " a", 10},
        // The header line is the last thing in the data: the block starts at its end.
        {"[Search /W] end", "W", 1, false, " end", 15},
        {"[Search /W", "W", 1, false, "", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // A new expression for each case, so that flags set by one header cannot show up in the
        // next.
        Expression expression;
        const SectionHeader found =
            parseSectionHeader(c.bytes.data(), 0, c.bytes.size(), 1252, expression);
        EXPECT_EQ(setFlags(expression), c.flags);
        EXPECT_EQ(expression.repeatCount, c.repeat);
        EXPECT_EQ(found.blockFlag, c.blockFlag);
        EXPECT_EQ(found.comment, c.comment);
        EXPECT_EQ(found.blockStart, c.blockStart);
    }
}

// The expression argument is left out here. The flag part is still passed over to find the comment
// and the block start: 12 bytes to the "]", 2 of comment and 2 of line break make 16.
TEST(SectionHeader, WithoutExpressionNoLetterActsNotEvenB) {
    const std::string bytes = "[Path /BXR5] c\r\nC:\\";
    const SectionHeader found = parseSectionHeader(bytes.data(), 0, bytes.size(), 1252);
    EXPECT_EQ(found.blockStart, 16u);
    EXPECT_FALSE(found.blockFlag);
    EXPECT_EQ(found.comment, " c");
}

TEST(SectionHeader, CommentBytesAreDecodedLikeBlockText) {
    const std::string ansi = "[Search] caf\xE9\r\n";
    const std::string utf8 = "[Search] caf\xC3\xA9\r\n";
    EXPECT_EQ(parseSectionHeader(ansi.data(), 0, ansi.size(), 1252).comment,
              wxString(L" caf\u00E9"));
    EXPECT_EQ(parseSectionHeader(utf8.data(), 0, utf8.size(), kCodePageUtf8).comment,
              wxString(L" caf\u00E9"));
}

TEST(BlockEnd, HeadersThatEndABlockAndTheLineBreakBeforeThem) {
    struct Case {
        std::string block; // the bytes from the start of a block
        // The one line break before the header is not part of the block. With
        // "text\r\n\r\n[Replace]" the first break stays, giving 6, and in "text\n\r[Replace]" only
        // the "\r" is taken off, giving 5.
        std::size_t end;
    };
    const Case cases[] = {
        {"text\r\n[Replace]", 4},
        {"text\n[Replace]", 4},
        {"text\r[Replace]", 4},
        {"text\r\n\r\n[Replace]", 6},
        {"text\n\r[Replace]", 5},
        {"[Replace]", 0},
        {"\r\n[Replace]", 0},
        {"a\r\n[SEARCH]", 1},
        {"a\r\n[search /W]", 1},
        {"a\r\n[Paths]", 1},
        {"a\r\n[path 2]", 1},
        {"a\r\n[options]", 1},
        {"a\r\n[Expression]", 1},
        {"a\r\n[END OF QUORVANE SCRIPT]", 1},
        // Only a blank or "]" after "[Search" ends a block.
        {"a\r\n[Search/W]\r\nb\r\n[Path]", 16},
        {"a\r\n[Searching]\r\nb\r\n[Path]", 17},
        // A "[" right after a backslash never ends a block.
        {"a\r\n\\[Search]\r\nb\r\n[Path]", 15},
        {"a\r\n\\[End of Quorvane Script]\r\n[Replace]", 28},
        {"a\r\n[End of Quorvane]\r\n[Replace]", 20},
        {"a\r\n[Option]\r\n[Replace]", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(findNextHeader(c.block.data(), 0, c.block.size()), c.end);
    }
}

TEST(BlockEnd, NoneWithoutAFollowingHeader) {
    // A header word that the data's end cuts is not reported here, not even "[Search", since the
    // blank or "]" that must follow it has not been seen. findCutHeader finds such beginnings.
    for (const std::string block :
         {"", "text\r\n", "a\r\n[Other]\r\n", "a\r\n[Search", "a\r\n[Rep", "a\r\n\\[Replace]"}) {
        SCOPED_TRACE(block);
        EXPECT_EQ(findNextHeader(block.data(), 0, block.size()), kNoPosition);
    }
}

TEST(BlockEnd, HeadersCutByTheEndOfTheData) {
    const std::string data = "x[End of Quorvane Script]";
    // The "[" is at offset 1, so the limits from 2 up to one byte short of the full 25 each leave
    // a different beginning of the header, and each must give the offset of that bracket.
    for (std::size_t limit = 2; limit < data.size(); ++limit) {
        EXPECT_EQ(findCutHeader(data.data(), 0, limit, BackslashRule::Escapes), 1u) << limit;
    }
    // Returning the limit itself means that nothing is cut: here the header is complete, and in
    // "[Sx" below the letters already rule out a header.
    EXPECT_EQ(findCutHeader(data.data(), 0, data.size(), BackslashRule::Escapes), data.size());
    const std::string search = "[search";
    EXPECT_EQ(findCutHeader(search.data(), 0, search.size(), BackslashRule::Escapes), 0u);
    EXPECT_EQ(findCutHeader("[Sx", 0, 3, BackslashRule::Escapes), 3u);
}

// The watch tells a text that holds a header word, in either case, wherever the pieces it comes
// in cut it; a word the text's end cuts, and brackets before other letters, are no header word.
TEST(HeaderWords, SeenWhereverThePiecesCutThem) {
    const struct {
        std::string text;
        bool seen;
    } cases[] = {
        {"line\r\n[Search]\r\n", true},
        {"a [search/W] b", true},
        {"text \\[Replace] text", true},
        {"x[PATH", true},
        {"ends with [End of Quorvane Script]", true},
        {"ends with [End of Quorvane Scrip", false},
        {"[Options]", true},
        {"[Options", false},
        {"y [expression] z", true},
        {"[sS] [rR]? [p-r] [e] [o]", false},
        {"[a-z]+ [0-9] [[[", false},
        {"ends with [", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // The leads shift the word against the piece borders, and the "[" lead puts a second
        // bracket directly before texts that start with one, which must not hide the real start.
        for (const std::string& lead : {std::string(), std::string(40, 'l'), std::string(1, '[')}) {
            const std::string text = lead + c.text;
            // The longest word, "[End of Quorvane Script]", has 24 bytes, so the sizes from 22 to
            // 25 lie just below, at and above its length. Pieces of 1 byte force the watch to
            // carry its state through a whole word.
            for (const std::size_t pieceSize : {1u, 2u, 7u, 22u, 23u, 24u, 25u, 1000u}) {
                SCOPED_TRACE("\"" + text + "\" in pieces of " + std::to_string(pieceSize));
                HeaderWordWatch watch;
                for (std::size_t at = 0; at < text.size(); at += pieceSize) {
                    watch.add(text.data() + at, std::min(pieceSize, text.size() - at));
                }
                EXPECT_EQ(watch.seen(), c.seen);
            }
        }
    }
}

TEST(BlockText, DecodingKeepsEverythingUpToTheFirstNul) {
    struct Case {
        std::string bytes;
        unsigned codePage;
        wxString text;
    };
    // In code page 1252 the byte 81 has no character and comes out as U+0081, while in UTF-8 an
    // invalid byte becomes U+FFFD and the text after it is kept. The "b" stands in a literal of
    // its own because a hex escape would otherwise take it in as another digit.
    const Case cases[] = {
        {"a\r\nb", 1252, "a\r\nb"},
        {" \\[x] ", 1252, " \\[x] "},
        {std::string("ab\0cd", 5), 1252, "ab"},
        {std::string("\0cd", 3), kCodePageUtf8, ""},
        {"\xC3\xA9", kCodePageUtf8, wxString(L"\u00E9")},
        {"\xC3\xA9", 1252, wxString(L"\u00C3\u00A9")},
        {"\x80\x81", 1252, wxString(L"\u20AC\u0081")},
        {"a\xFF"
         "b",
         kCodePageUtf8, wxString(L"a\uFFFDb")},
    };
    for (const Case& c : cases) {
        // The text already in the target shows that decoding appends and does not overwrite.
        wxString target = "<";
        const bool whole = decodeBlockText(c.bytes.data(), c.bytes.size(), c.codePage, target);
        EXPECT_EQ(target, "<" + c.text);
        // A text cut at a NUL is told apart.
        EXPECT_EQ(whole, c.bytes.find('\0') == std::string::npos);
    }
    wxString untouched = "kept";
    decodeBlockText("", 0, 1252, untouched);
    EXPECT_EQ(untouched, "kept");
}

// The first line ends at its first "]" and the line break behind it, as it stands; a file whose
// first line is a section header has no title line.
TEST(LeadingText, StartsAfterTheFirstLineOrAtTheFirstHeader) {
    const struct {
        std::string bytes;
        std::size_t limit; // the end of the data in the window
        // Length of the byte order mark, where the first line begins. With a mark of 3, "[X]\r\n"
        // gives 3 + 3 + 2 = 8.
        std::size_t mark;
        // Without a line break behind the "]", two bytes are skipped all the same, so "[X]rest"
        // gives 5, but never beyond the limit: "[X]a" gives 4. The end marker and "[Expressions]"
        // count as title lines, not headers. With no "]" at all the result is kNoPosition.
        std::size_t start;
    } cases[] = {
        {"[X]\r\nrest", 10, 0, 5},
        {"[X]\nrest", 8, 0, 4},
        {"[X]\rrest", 8, 0, 4},
        {"[X]\n\rrest", 9, 0, 4},
        {"[X]rest", 7, 0, 5},
        {"[X]\r\n", 5, 0, 5},
        {"[X]\r\n", 4, 0, 4},
        {"[X]\n", 4, 0, 4},
        {"[X]\r", 4, 0, 4},
        {"[X]ab", 5, 0, 5},
        {"[X]a", 4, 0, 4},
        {"[X]", 3, 0, 3},
        {"[a [Options]\r\n", 14, 0, 14},
        {"[End of Quorvane Script]\r\n", 26, 0, 26},
        {"[Expressions]\r\n", 15, 0, 15},
        {"[Options]\r\n", 11, 0, 0},
        {"[options]", 9, 0, 0},
        {"[Expression]", 12, 0, 0},
        {"[Search/W]\r\n", 12, 0, 0},
        {"[REPLACE]", 9, 0, 0},
        {"[Paths]", 7, 0, 0},
        {"\xEF\xBB\xBF[Search]\r\n", 13, 3, 3},
        {"\xEF\xBB\xBF[X]\r\n", 8, 3, 8},
        {"no bracket\r\n[", 13, 0, kNoPosition},
        {"text ]\r\n", 6, 0, 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(leadingTextStart(c.bytes.data(), c.limit, c.mark), c.start)
            << testing::PrintToString(c.bytes.substr(0, c.limit));
    }
}

TEST(BlockText, ReplaceCommentIsAddedOnALineOfItsOwn) {
    Expression expression;
    joinReplaceComment(expression, "y");
    EXPECT_EQ(expression.comment, "y");
    // The line break is added only when there is a comment already, and the blank that starts the
    // new text is kept.
    joinReplaceComment(expression, " z");
    EXPECT_EQ(expression.comment, "y\r\n z");
}

TEST(SpecialSearchText, OnlyTheWholeMarkerTextCounts) {
    const wxString appendText =
        "This search string will not be used\nThe replace block will be appended to the file.";
    wxString crLfText = appendText;
    crLfText.Replace("\n", "\r\n");
    const wxString topText =
        "This search string will not be used\nThe replace block will be added at the top of "
        "the file.";
    struct Case {
        wxString searchText;
        std::int32_t operation;
    };
    // The short markers match in either case, the long sentences only exactly as written: upper
    // case or "\r\n" in place of "\n" leaves the operation at replace. So does a single blank or
    // line break after a marker.
    const Case cases[] = {
        {"%%QVAPPEND%%", kOperationAppend},    {"%%qvappend%%", kOperationAppend},
        {"%%QVPREPEND%%", kOperationAddAtTop}, {"%%QvPrePend%%", kOperationAddAtTop},
        {appendText, kOperationAppend},        {topText, kOperationAddAtTop},
        {"%%QVAPPEND%% ", kOperationReplace},  {"%%QVAPPEND%%\r\n", kOperationReplace},
        {"x%%QVPREPEND%%", kOperationReplace}, {wxString(appendText).Upper(), kOperationReplace},
        {crLfText, kOperationReplace},         {"", kOperationReplace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.searchText.utf8_str().data());
        Expression expression;
        const std::string utf8(c.searchText.utf8_str());
        expression.searchText = utf8;
        applySpecialSearchText(expression);
        EXPECT_EQ(expression.operation, c.operation);
        // The search text stays as it was even when it selects another operation.
        EXPECT_EQ(expression.searchText, utf8);
    }
}

} // namespace
} // namespace qv
