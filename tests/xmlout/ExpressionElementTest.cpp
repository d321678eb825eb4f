/*
 * Saves single Expression objects below an otherwise plain root and compares the resulting text
 * with what the format expects. Each test fills in an Expression, passes it through
 * renderExpression, and checks either the whole document or one fragment of it. Search and
 * replacement texts are escaped twice, first into character references by the element writer and
 * then by the saver, while the comment goes through the saver alone. The tests share no state, so
 * their order does not matter.
 */
#include "XmlOutTest.h"
#include "xmlout/ElementWriters.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::documentWith;
using test::renderRootWith;
using test::testUtf8OfUnits;
using test::units;

std::string renderExpression(const Expression& expression) {
    return renderRootWith(
        [&](XmlTree& tree, XmlElement& root) { writeExpressionElement(expression, tree, root); });
}

TEST(ExpressionElement, EveryAttributeAndChildInOrder) {
    Expression expression;
    expression.caseSensitive = false;
    expression.wholeWord = true;
    expression.regularExpression = true;
    expression.ignoreWhitespace = true;
    expression.htmlMode = true;
    expression.ignored = true;
    expression.repeatCount = 3;
    expression.operation = 2;
    // The comment mixes a bare "&" with a ready-made "&amp;". The saver escapes the first and
    // leaves the second as it is, so both end up as "&amp;" in the file.
    expression.comment = "a & b &amp; c\r\nnext";
    expression.searchText = "x\r\ny&z";
    // The same "&amp;" in a replacement text is not left alone: its "&" is substituted first,
    // which gives "&#38;amp;" and, once saved, "&amp;#38;amp;".
    expression.replaceText = "&amp;<b>\t'\"";
    EXPECT_EQ(renderExpression(expression), test::golden("expression_full.qvk"));
}

TEST(ExpressionElement, DefaultsGiveNoAttributesAndEmptyTexts) {
    EXPECT_EQ(renderExpression(Expression()),
              documentWith("\n    <kt_qv_info>"
                           "\n        <search_string></search_string>"
                           "\n        <replace_string></replace_string>"
                           "\n    </kt_qv_info>"));
}

TEST(ExpressionElement, CountsAreWrittenOnlyAboveTheirDefaults) {
    struct Case {
        std::int32_t repeatCount;
        std::int32_t operation;
        std::string attributes;
    };
    // The defaults are 1 for the repeat count and 0 for the operation. Values below them, such as
    // 0 and -5 or -1, leave no attribute, just like the defaults themselves.
    const Case cases[] = {
        {1, 0, ""},
        {0, -1, ""},
        {-5, 0, ""},
        {2, 0, " repeat=\"2\""},
        {1, 1, " operation=\"1\""},
        {2147483647, 2, " repeat=\"2147483647\" operation=\"2\""},
    };
    for (const Case& c : cases) {
        Expression expression;
        expression.repeatCount = c.repeatCount;
        expression.operation = c.operation;
        const std::string saved = renderExpression(expression);
        // The pattern runs from the tag name to the closing ">", so an attribute too many fails
        // the case as surely as a missing one.
        EXPECT_NE(saved.find("\n    <kt_qv_info" + c.attributes + ">\n"), std::string::npos)
            << saved;
    }
}

TEST(ExpressionElement, CommentOnlyWhenNotEmpty) {
    Expression expression;
    EXPECT_EQ(renderExpression(expression).find("<comment>"), std::string::npos);
    // A single blank is enough to get the element written: the rule is about an empty comment, not
    // a blank one.
    expression.comment = " ";
    EXPECT_NE(renderExpression(expression).find("\n        <comment> </comment>\n"),
              std::string::npos);
}

// What a search or replacement text looks like in the saved file: "&", line breaks and the
// characters XML cannot carry become character references, which the saver escapes once more.
TEST(ExpressionElement, SubstitutesCharactersInSearchAndReplacementTexts) {
    struct Case {
        std::u32string_view text;
        std::string saved;
    };
    // For "a&b" the writer makes "a&#38;b", and the saver then escapes the new "&", giving
    // "a&amp;#38;b". "<" and ">" are not substituted and get only the saver's "&lt;" and "&gt;".
    // The text with a NUL needs its length of 3 spelled out, since a view built from the bare
    // literal would end at the NUL. A surrogate pair joins into one character, but a lone half is
    // written by its number, as 0xD800 is 55296.
    const Case cases[] = {
        {U"a&b", "a&amp;#38;b"},
        {U"x\r\ny", "x&amp;#13;&amp;#10;y"},
        {U"&amp;", "&amp;#38;amp;"},
        {U"&#38;", "&amp;#38;#38;"},
        {U"a<b>", "a&lt;b&gt;"},
        {U"\t\"'", "\t\"'"},
        {U"caf\u00e9", "caf\xC3\xA9"},
        {U"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u32string_view(U"a\0b", 3), "a&amp;#0;b"},
        {U"\x01\x08\x0B\x0C\x0E\x1F", "&amp;#1;&amp;#8;&amp;#11;&amp;#12;&amp;#14;&amp;#31;"},
        {U"\xFFFE\xFFFF", "&amp;#65534;&amp;#65535;"},
        {U"\xD800z\xDFFF", "&amp;#55296;z&amp;#57343;"},
        {U"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        Expression expression;
        expression.searchText = testUtf8OfUnits(c.text);
        expression.replaceText = testUtf8OfUnits(c.text);
        EXPECT_EQ(renderExpression(expression), documentWith("\n    <kt_qv_info>"
                                                             "\n        <search_string>" +
                                                             c.saved +
                                                             "</search_string>"
                                                             "\n        <replace_string>" +
                                                             c.saved +
                                                             "</replace_string>"
                                                             "\n    </kt_qv_info>"))
            << c.saved;
    }
}

TEST(ExpressionElement, CommentGetsOnlyTheSaverEscaping) {
    Expression expression;
    // Neither U+0001 nor a lone surrogate can stand in XML. Without the substitution used for
    // search texts, each comes out as U+FFFD, whose UTF-8 bytes are EF BF BD.
    expression.comment = units(U"a&b\x01\xD800");
    EXPECT_NE(
        renderExpression(expression).find("<comment>a&amp;b\xEF\xBF\xBD\xEF\xBF\xBD</comment>"),
        std::string::npos);
}

} // namespace
} // namespace qv
