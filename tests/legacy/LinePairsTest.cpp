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
    TempFolder folder;
    const std::string path = folder.file("pairs.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path, c.bytes);
        ExpressionList expressions;
        readLinePairs(wxString::FromUTF8(path), expressions);
        EXPECT_EQ(pairsOf(expressions), c.pairs);
    }
}

TEST(LinePairs, ExpressionsCarryTheDefaultsAndMissingFilesGiveNone) {
    TempFolder folder;
    writeBytes(folder.file("pairs.txt"), "a\r\nb\r\n");
    ExpressionList expressions;
    readLinePairs(wxString::FromUTF8(folder.file("pairs.txt")), expressions);
    ASSERT_EQ(expressions.size(), 1u);
    const Expression& expression = *expressions[0];
    EXPECT_TRUE(expression.caseSensitive);
    EXPECT_FALSE(expression.wholeWord || expression.regularExpression ||
                 expression.ignoreWhitespace || expression.htmlMode || expression.ignored);
    EXPECT_EQ(expression.operation, kOperationReplace);
    EXPECT_EQ(expression.repeatCount, 1);
    EXPECT_TRUE(expression.comment.empty());

    readLinePairs(wxString::FromUTF8(folder.file("missing.txt")), expressions);
    EXPECT_EQ(expressions.size(), 1u);
}

} // namespace
} // namespace qv::test
