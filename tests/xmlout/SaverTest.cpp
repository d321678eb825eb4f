#include "XmlOutTest.h"

#include <gtest/gtest.h>
#include <vector>

namespace qv {
namespace {

using test::renderDocument;

using test::documentWith;
using test::kDeclaration;
using test::renderRootWith;
using test::units;

// The saved root holding one element "e" with the attribute a="<attribute>" and `text`.
std::string renderTextElement(std::string_view text, std::string_view attribute) {
    XmlTree tree("kt_qv_script");
    tree.prependUtf8TextElement(tree.root(), "e", text);
    tree.addAttribute(*tree.root().firstChild, "a", attribute);
    return renderDocument(tree.root());
}

std::string savedTextElement(const std::string& text, const std::string& attribute) {
    return documentWith("\n    <e a=\"" + attribute + "\">" + text + "</e>");
}

struct EscapeCase {
    std::string value;
    std::string inText;
    std::string inAttribute;
};

TEST(Saver, EscapesTextAndAttributeValues) {
    const EscapeCase cases[] = {
        {"a&b", "a&amp;b", "a&amp;b"},
        {"&amp;", "&amp;", "&amp;"},
        {"x&amp;y&&amp;", "x&amp;y&amp;&amp;", "x&amp;y&amp;&amp;"},
        {"&amp", "&amp;amp", "&amp;amp"},
        {"&AMP;", "&amp;AMP;", "&amp;AMP;"},
        {"&#38;", "&amp;#38;", "&amp;#38;"},
        {"<b>", "&lt;b&gt;", "&lt;b&gt;"},
        {"]]>", "]]&gt;", "]]&gt;"},
        {"say \"hi\"", "say \"hi\"", "say &quot;hi&quot;"},
        {"'\t\r\n", "'\t\r\n", "'\t\r\n"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"", "", ""},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(renderTextElement(c.value, c.value), savedTextElement(c.inText, c.inAttribute))
            << c.inText;
    }
}

// Texts enter the tree as wide characters and are held as UTF-8.
// Indents are four spaces a level, also below the levels a document of this format reaches: the
// saver writes them from a run of spaces that holds eight levels, so levels on and around its
// multiples come out whole.
TEST(Saver, IndentOfEveryDepth) {
    for (const int depth : {7, 8, 9, 10, 16, 17, 25}) {
        SCOPED_TRACE(depth);
        XmlTree tree("kt_qv_script");
        XmlElement* parent = &tree.root();
        for (int level = 1; level <= depth; ++level) {
            parent = &tree.prependElement(*parent, "e");
        }
        std::string expected;
        for (int level = 1; level <= depth; ++level) {
            expected += "\n" + std::string(static_cast<std::size_t>(level) * 4, ' ') +
                        (level == depth ? "<e/>" : "<e>");
        }
        for (int level = depth - 1; level >= 1; --level) {
            expected += "\n" + std::string(static_cast<std::size_t>(level) * 4, ' ') + "</e>";
        }
        EXPECT_EQ(renderDocument(tree.root()), documentWith(expected));
    }
}

TEST(Saver, WritesTextsAsUtf8AndCharactersXmlCannotCarryAsReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        std::u32string_view text;
        std::string saved;
    };
    const Case cases[] = {
        {U"caf\u00e9 \u20ac", "caf\xC3\xA9 \xE2\x82\xAC"},
        {U"\U0001F600", "\xF0\x9F\x98\x80"},
        {U"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {U"a<&\r\n", "a&lt;&amp;\r\n"},
        {std::u32string_view(U"a\0b", 3), "a" + replacement + "b"},
        {U"\x01\x08\x0B\x0C\x1F",
         replacement + replacement + replacement + replacement + replacement},
        {U"\xFFFE\xFFFF", replacement + replacement},
        {U"\xD800z\xDBFF\xDC00", replacement + "z" + "\xF4\x8F\xB0\x80"},
        // A low surrogate before its high surrogate is no pair.
        {U"\xDE00\xD83D", replacement + replacement},
        {U"\x110000", replacement},
    };
    for (const Case& c : cases) {
        XmlTree tree("kt_qv_script");
        tree.prependTextElement(tree.root(), "e", units(c.text));
        EXPECT_EQ(renderDocument(tree.root()), documentWith("\n    <e>" + c.saved + "</e>"))
            << c.saved;
    }
}

TEST(Saver, IndentsFourSpacesPerLevelAndKeepsTextBesideItsTags) {
    XmlTree tree("kt_qv_script");
    XmlElement& root = tree.root();
    // Elements are added in front of their siblings, so the last one comes first.
    tree.prependElement(root, "f");
    XmlElement& outer = tree.prependElement(root, "a");
    tree.addAttribute(tree.prependElement(outer, "e"), "k", "1");
    tree.prependUtf8TextElement(outer, "d", "");
    XmlElement& middle = tree.prependElement(outer, "b");
    tree.prependUtf8TextElement(middle, "c", "x\ny");

    EXPECT_EQ(renderDocument(root), documentWith("\n    <a>"
                                                 "\n        <b>"
                                                 "\n            <c>x\ny</c>"
                                                 "\n        </b>"
                                                 "\n        <d></d>"
                                                 "\n        <e k=\"1\"/>"
                                                 "\n    </a>"
                                                 "\n    <f/>"));
}

TEST(Saver, RootWithoutChildrenIsAnEmptyElementTag) {
    XmlTree tree("kt_qv_script");
    EXPECT_EQ(renderDocument(tree.root()), kDeclaration + "<kt_qv_script/>\n");
}

TEST(Saver, AttributesInTheOrderAdded) {
    XmlTree tree("kt_qv_script");
    XmlElement& element = tree.prependElement(tree.root(), "e");
    tree.addAttribute(element, "z", "1");
    tree.addAttribute(element, "a", "2");
    tree.addAttribute(element, "m", "");
    EXPECT_EQ(renderDocument(tree.root()), documentWith("\n    <e z=\"1\" a=\"2\" m=\"\"/>"));
}

// The saver hands its bytes on in pieces of one buffer: characters of several bytes and escapes
// that a piece's end cuts through must come out whole, and the pieces together are the document.
TEST(Saver, LongTextsComeOutWholeAcrossItsBuffer) {
    // Characters of one to four bytes and escapes, 33 bytes in text and 37 in an attribute, so
    // that the buffer's end falls on a different byte of them each time.
    const std::string piece = "abc<\xC3\xA9&amp;&\xE2\x82\xAC\xF0\x9F\x98\x80\"\r\n>";
    const std::string inText = "abc&lt;\xC3\xA9&amp;&amp;\xE2\x82\xAC\xF0\x9F\x98\x80\"\r\n&gt;";
    const std::string inAttribute =
        "abc&lt;\xC3\xA9&amp;&amp;\xE2\x82\xAC\xF0\x9F\x98\x80&quot;\r\n&gt;";
    std::string text = "x";
    std::string expectedText = "x";
    std::string expectedAttribute = "x";
    for (int i = 0; i < 40000; ++i) {
        text += piece;
        expectedText += inText;
        expectedAttribute += inAttribute;
    }
    XmlTree tree("e");
    XmlElement& element = tree.prependElement(tree.root(), "f");
    tree.addAttribute(element, "a", text);
    tree.prependUtf8TextElement(element, "g", text);
    const std::string expected = kDeclaration + "<e>\n    <f a=\"" + expectedAttribute +
                                 "\">\n        <g>" + expectedText + "</g>\n    </f>\n</e>\n";

    std::string joined;
    std::size_t pieces = 0;
    EXPECT_TRUE(renderDocument(tree.root(), [&](const char* data, std::size_t length) {
        joined.append(data, length);
        ++pieces;
        return true;
    }));
    EXPECT_GT(pieces, 2u);
    EXPECT_TRUE(joined == expected);
    EXPECT_TRUE(renderDocument(tree.root()) == expected);
}

// Documents that end on the saver's buffer's end, on a page, and a byte either side of each,
// once and twice over: every piece but the last is whole pages, at most the buffer's size; the
// last is handed on whole, and no empty piece follows it.
TEST(Saver, DocumentsEndingOnTheBuffersEndAndOnPages) {
    constexpr std::size_t kBuffer = kSaverBufferSize;
    constexpr std::size_t kPage = kWritePageSize;
    const std::string empty = renderRootWith(
        [](XmlTree& tree, XmlElement& root) { tree.prependUtf8TextElement(root, "t", ""); });
    for (const std::size_t end :
         {kBuffer, 2 * kBuffer, kBuffer + kPage, 2 * kBuffer + 3 * kPage, 5 * kPage}) {
        for (const std::size_t size : {end - 1, end, end + 1}) {
            SCOPED_TRACE(size);
            const std::string text(size - empty.size(), 'x');
            XmlTree tree("kt_qv_script");
            tree.prependUtf8TextElement(tree.root(), "t", text);
            std::string joined;
            std::vector<std::size_t> pieces;
            EXPECT_TRUE(renderDocument(tree.root(), [&](const char* data, std::size_t length) {
                joined.append(data, length);
                pieces.push_back(length);
                return true;
            }));
            EXPECT_TRUE(joined == documentWith("\n    <t>" + text + "</t>"));
            EXPECT_EQ(joined.size(), size);
            ASSERT_FALSE(pieces.empty());
            EXPECT_GT(pieces.back(), 0u);
            for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
                EXPECT_EQ(pieces[i] % kPage, 0u) << "piece " << i;
                EXPECT_LE(pieces[i], kBuffer) << "piece " << i;
            }
            EXPECT_EQ(pieces.size() > 1, size > kBuffer);
        }
    }
}

// Texts saved straight into the buffer make it hand a piece over before it is full: those pieces
// too are whole pages, the rest of a page staying behind. Short and long texts (saved in pieces of
// their own), after leads of sizes all over a page.
TEST(Saver, TextsSavedIntoTheBufferLeaveWholePages) {
    constexpr std::size_t kBuffer = kSaverBufferSize;
    constexpr std::size_t kPage = kWritePageSize;
    for (const std::size_t textLength : {6u, 999u, 69999u, 300000u}) {
        std::string text;
        std::string saved;
        while (text.size() < textLength) {
            text += "ab<";
            saved += "ab&lt;";
        }
        for (std::size_t lead = 0; lead < kPage; lead += 683) {
            SCOPED_TRACE(std::to_string(textLength) + " after " + std::to_string(lead));
            std::string joined;
            std::vector<std::size_t> pieces;
            const ChunkWriter keep = [&](const char* data, std::size_t length) {
                joined.append(data, length);
                pieces.push_back(length);
                return true;
            };
            DocumentOutput out(keep);
            out.put(std::string(lead, '.'));
            std::string expected(lead, '.');
            while (expected.size() < 3 * kBuffer) {
                putSavedUtf8Text(out, text, TextForm::AsIs);
                expected += saved;
            }
            EXPECT_TRUE(out.finish());
            EXPECT_TRUE(joined == expected);
            EXPECT_GT(pieces.size(), 2u);
            for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
                EXPECT_EQ(pieces[i] % kPage, 0u) << "piece " << i;
                EXPECT_LE(pieces[i], kBuffer) << "piece " << i;
            }
        }
    }
}

// Indents are copied into the buffer as one piece of fixed size when it has room for that piece:
// a chain of elements whose indents grow and then shrink again, starting at every place from
// well before the buffer's end to beyond it.
TEST(Saver, IndentsAroundTheBuffersEnd) {
    constexpr std::size_t kBuffer = kSaverBufferSize;
    constexpr int kDepth = 9;
    const std::string head = kDeclaration + "<kt_qv_script>\n    <t>";
    for (std::size_t lead = kBuffer - 300; lead <= kBuffer + 2; ++lead) {
        SCOPED_TRACE(lead);
        const std::string text(lead - head.size(), 'x');
        XmlTree tree("kt_qv_script");
        XmlElement* parent = &tree.root();
        for (int level = 1; level <= kDepth; ++level) {
            parent = &tree.prependElement(*parent, "e");
        }
        tree.prependUtf8TextElement(tree.root(), "t", text);
        std::string expected = "\n    <t>" + text + "</t>";
        for (int level = 1; level <= kDepth; ++level) {
            expected += "\n" + std::string(static_cast<std::size_t>(level) * 4, ' ') +
                        (level == kDepth ? "<e/>" : "<e>");
        }
        for (int level = kDepth - 1; level >= 1; --level) {
            expected += "\n" + std::string(static_cast<std::size_t>(level) * 4, ' ') + "</e>";
        }
        std::string joined;
        EXPECT_TRUE(renderDocument(tree.root(), [&](const char* data, std::size_t length) {
            EXPECT_LE(length, kBuffer);
            joined.append(data, length);
            return true;
        }));
        EXPECT_TRUE(joined == documentWith(expected));
    }
}

// Pieces of up to 64 bytes are copied by moves of fixed size (of 4, 8, 16 or 32 bytes) when the
// buffer has room for 64: pieces of every size up to beyond that, shrinking and then growing,
// starting at every place from before the buffer's end to beyond it.
TEST(Saver, ShortPiecesAroundTheBuffersEnd) {
    constexpr std::size_t kBuffer = kSaverBufferSize;
    std::string pieces;
    std::vector<std::size_t> sizes;
    for (std::size_t size = 66; size-- > 0;) {
        sizes.push_back(size);
    }
    for (std::size_t size = 0; size <= 65; ++size) {
        sizes.push_back(size);
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        pieces += std::string(sizes[i], static_cast<char>('a' + i % 26));
    }
    for (std::size_t lead = kBuffer - 140; lead <= kBuffer + 2; ++lead) {
        SCOPED_TRACE(lead);
        std::string joined;
        const ChunkWriter keep = [&joined](const char* data, std::size_t length) {
            joined.append(data, length);
            return true;
        };
        DocumentOutput out(keep);
        out.put(std::string(lead, '.'));
        std::size_t from = 0;
        for (const std::size_t size : sizes) {
            out.put(std::string_view(pieces).substr(from, size));
            from += size;
        }
        EXPECT_TRUE(out.finish());
        EXPECT_TRUE(joined == std::string(lead, '.') + pieces);
    }
}

TEST(Saver, StopsAtAWriteThatFails) {
    XmlTree tree("e");
    tree.prependUtf8TextElement(tree.root(), "f", std::string(300000, 'a'));
    int calls = 0;
    EXPECT_FALSE(renderDocument(tree.root(), [&calls](const char*, std::size_t) {
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 1);
}

// A tree of many elements and texts of every size spreads over many blocks; every text must
// come back as it went in.
TEST(XmlTree, HoldsManyTextsOfEverySize) {
    XmlTree tree("r");
    std::vector<std::string> texts;
    for (std::size_t size : {0u, 1u, 100u, 5000u, 70000u, 300000u, 3u, 65535u, 65536u}) {
        for (int copy = 0; copy < 20; ++copy) {
            texts.emplace_back(size, static_cast<char>('a' + copy));
            tree.prependTextElement(tree.root(), "t", wxString(texts.back()));
        }
    }
    // Prepended, so the last text comes first.
    std::string expected = kDeclaration + "<r>";
    for (auto text = texts.rbegin(); text != texts.rend(); ++text) {
        expected += "\n    <t>" + *text + "</t>";
    }
    EXPECT_TRUE(renderDocument(tree.root()) == expected + "\n</r>\n");
}

} // namespace
} // namespace qv
