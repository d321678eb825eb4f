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

} // namespace
} // namespace qv::test
