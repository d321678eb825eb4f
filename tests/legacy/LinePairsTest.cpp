#include "legacy/LinePairs.h"

#include "LegacyTestSupport.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

TEST(LinePairs, SearchLinesAndReplacementLines) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> pairs;
    };
    const Case cases[] = {
        {"two pairs", "a\r\nb\r\nc\r\nd\r\n", {"a -> b", "c -> d"}},
        {"a last search line alone", "a\r\nb\r\nc\r\n", {"a -> b", "c -> "}},
        {"empty line in search position", "\r\na\r\nb\r\n", {"a -> b"}},
        {"empty line in replacement position", "a\r\n\r\nb\r\nc\r\n", {"a -> ", "b -> c"}},
        {"empty lines between pairs", "a\r\nb\r\n\r\n\r\nc\r\nd\r\n", {"a -> b", "c -> d"}},
        {"a line of blanks is a search text", "  \r\nb\r\n", {"   -> b"}},
        {"only an empty line", "\r\n", {}},
        {"no line break", "x", {"x -> "}},
        {"line feeds", "a\nb\nc\nd", {"a -> b", "c -> d"}},
        {"carriage returns", "a\rb\rc\rd", {"a -> b", "c -> d"}},
        {"UTF-8 mark", "\xEF\xBB\xBF\xC3\xA9\r\nb\r\n", {"\xC3\xA9 -> b"}},
        {"UTF-16 mark",
         std::string("\xFF\xFE"
                     "a\0\r\0\n\0b\0",
                     10),
         {"a -> b"}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpressionList expressions;
        EXPECT_TRUE(readLinePairs(c.bytes.data(), c.bytes.size(), 1252, expressions));
        EXPECT_EQ(pairsOf(expressions), c.pairs);
    }
}

// Line breaks are looked for 16 bytes at a time: each kind of break at every place in and around
// two such blocks, with lines of every length up to beyond them, before and after one another.
TEST(LinePairs, BreaksAtEveryPlaceAroundBlocksOfSixteen) {
    for (const std::string lineBreak : {"\n", "\r", "\r\n"}) {
        for (std::size_t length = 1; length <= 40; ++length) {
            SCOPED_TRACE(testing::Message() << length << " before " << lineBreak.size());
            const std::string first(length, 's');
            const std::string second(41 - length, 'r');
            const std::string bytes = first + lineBreak + second + lineBreak + second + lineBreak +
                                      first + lineBreak + "\xC3\xA9" + first;
            ExpressionList expressions;
            EXPECT_TRUE(readLinePairs(bytes.data(), bytes.size(), 1252, expressions));
            EXPECT_EQ(pairsOf(expressions),
                      (std::vector<std::string>{first + " -> " + second, second + " -> " + first,
                                                "\xC3\xA9" + first + " -> "}));
        }
    }
}

// Without a mark, text that is all well-formed UTF-8 is UTF-8; any other is in the ANSI code
// page, as block text of sectioned scripts is.
TEST(LinePairs, TextWithoutMarkIsUtf8OrInTheAnsiCodePage) {
    struct Case {
        const char* name;
        std::string bytes;
        unsigned codePage;
        std::vector<std::string> pairs;
    };
    const Case cases[] = {
        {"Western", "\x80\r\n\xE9\x81", 1252, {"\xE2\x82\xAC -> \xC3\xA9\xC2\x81"}},
        {"Cyrillic", "\xC0\r\nb", 1251, {"\xD0\x90 -> b"}},
        {"UTF-8", "\xC3\xA9\r\n\xF0\x9F\x98\x80", 1252, {"\xC3\xA9 -> \xF0\x9F\x98\x80"}},
        {"a sequence cut off at the end is no UTF-8", "a\r\n\xC3", 1252, {"a -> \xC3\x83"}},
        {"an overlong form is no UTF-8", "\xC0\xAF\r\nb", 1252, {"\xC3\x80\xC2\xAF -> b"}},
        {"UTF-16 big-endian mark", std::string("\xFE\xFF\0a\0\n\0b", 8), 1252, {"a -> b"}},
        {"UTF-32 little-endian mark",
         std::string("\xFF\xFE\0\0a\0\0\0\r\0\0\0\xAC\x20\0\0", 16),
         1252,
         {"a -> \xE2\x82\xAC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpressionList expressions;
        EXPECT_TRUE(readLinePairs(c.bytes.data(), c.bytes.size(), c.codePage, expressions));
        EXPECT_EQ(pairsOf(expressions), c.pairs);
    }
}

// A program, an image or UTF-16 text without a mark is no list of lines.
TEST(LinePairs, TextHoldingANulIsRefused) {
    const std::string cases[] = {
        std::string("a\r\nb\0c\r\n", 7),
        std::string("a\0\r\0\n\0b\0", 8),
        std::string("\xFF\xFE"
                    "a\0\0\0",
                    6),
        std::string("\0", 1),
    };
    for (const std::string& bytes : cases) {
        ExpressionList expressions;
        EXPECT_FALSE(readLinePairs(bytes.data(), bytes.size(), 1252, expressions));
        EXPECT_TRUE(expressions.empty());
    }
}

TEST(LinePairs, ExpressionsCarryTheDefaults) {
    const std::string bytes = "a\r\nb\r\n";
    ExpressionList expressions;
    readLinePairs(bytes.data(), bytes.size(), 1252, expressions);
    ASSERT_EQ(expressions.size(), 1u);
    const Expression& expression = *expressions[0];
    EXPECT_TRUE(expression.caseSensitive);
    EXPECT_FALSE(expression.wholeWord || expression.regularExpression ||
                 expression.ignoreWhitespace || expression.htmlMode || expression.ignored);
    EXPECT_EQ(expression.operation, kOperationReplace);
    EXPECT_EQ(expression.repeatCount, 1);
    EXPECT_TRUE(expression.comment.empty());
}

// A file is read in pieces: a line, a CR LF or a UTF-8 sequence cut by a piece's end reads as
// in one piece, wherever the cut falls.
TEST(LinePairs, PiecesGiveTheSamePairsWhereverTheyAreCut) {
    struct Collect : ScriptSink {
        void takeExpression(std::unique_ptr<Expression>& expression) override {
            expressions.push_back(std::move(expression));
        }
        ExpressionList expressions;
    };
    const std::string texts[] = {
        "a\r\nb\r\n\r\nc\rd\ne\r\n\r\n\r\nf",
        "\xC3\xA9t\xC3\xA9\r\n\xF0\x9F\x98\x80\r\r\n\n",
        "\r\n\r\nsearch only\r",
    };
    for (const std::string& text : texts) {
        ExpressionList whole;
        readLinePairs(text.data(), text.size(), 1252, whole);
        for (std::size_t first = 0; first <= text.size(); ++first) {
            for (std::size_t second = first; second <= text.size(); ++second) {
                SCOPED_TRACE(testing::Message() << "cut at " << first << " and " << second);
                Collect sink;
                LinePairScanner scanner(kCodePageUtf8, sink);
                scanner.add(text.data(), first);
                scanner.add(text.data() + first, second - first);
                scanner.add(text.data() + second, text.size() - second);
                scanner.finish();
                EXPECT_EQ(pairsOf(sink.expressions), pairsOf(whole));
                EXPECT_EQ(scanner.pairCount(), whole.size());
            }
        }
    }
}

// The reader hands the file to the line reader in pieces of kReadPieceSize bytes: lines that
// end, or CR LF pairs that are cut, on and around each piece boundary read as in one piece.
TEST_F(ReaderTest, LinePairsAcrossReadPieces) {
    for (const std::size_t at : {kReadPieceSize - 2, kReadPieceSize - 1, kReadPieceSize,
                                 kReadPieceSize + 1, 2 * kReadPieceSize - 1, 2 * kReadPieceSize}) {
        SCOPED_TRACE(at);
        // A first search line that fills the file up to `at`, then CR LF and short pairs.
        std::string bytes(at, 's');
        bytes += "\r\nr1\r\ns2\r\nr2\r\n";
        bytes += std::string(kReadPieceSize, 't') + "\r\n\xC3\xA9";
        ExpressionList whole;
        readLinePairs(bytes.data(), bytes.size(), 1252, whole);
        const LegacyScript& script = read(bytes);
        EXPECT_EQ(pairsOf(script.expressions), pairsOf(whole));
        EXPECT_EQ(script.expressions.size(), 3u);
    }
}

// A NUL anywhere in a file without sections makes it binary, also after many pairs.
TEST_F(ReaderTest, NulAfterManyPairsYieldsNothing) {
    std::string bytes;
    while (bytes.size() < 3 * kReadPieceSize) {
        bytes += "search\r\nreplace\r\n";
    }
    const LegacyScript& script = read(bytes + std::string("x\0y", 3));
    EXPECT_TRUE(script.binary);
    EXPECT_TRUE(script.expressions.empty());
    EXPECT_TRUE(script.findings.empty());
}

} // namespace
} // namespace qv::test
