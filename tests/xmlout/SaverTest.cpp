#include "XmlOutTest.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::documentWith;
using test::kDeclaration;
using test::units;

// Adds a node behind the children `parent` already has.
wxXmlNode* append(wxXmlNode& parent, wxXmlNodeType type, const wxString& name,
                  const wxString& content = "") {
    auto* node = new wxXmlNode(type, name, content);
    parent.AddChild(node);
    return node;
}

struct EscapeCase {
    std::u32string_view value;
    std::string inText;
    std::string inAttribute;
};

TEST(Saver, EscapesTextAndAttributeValues) {
    const EscapeCase cases[] = {
        {U"a&b", "a&amp;b", "a&amp;b"},
        {U"&amp;", "&amp;", "&amp;"},
        {U"x&amp;y&&amp;", "x&amp;y&amp;&amp;", "x&amp;y&amp;&amp;"},
        {U"&amp", "&amp;amp", "&amp;amp"},
        {U"&AMP;", "&amp;AMP;", "&amp;AMP;"},
        {U"&#38;", "&amp;#38;", "&amp;#38;"},
        {U"<b>", "&lt;b&gt;", "&lt;b&gt;"},
        {U"]]>", "]]&gt;", "]]&gt;"},
        {U"say \"hi\"", "say \"hi\"", "say &quot;hi&quot;"},
        {U"'\t\r\n", "'\t\r\n", "'\t\r\n"},
        {U"caf\u00e9 \u20ac", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
        {U"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {U"\xD83D\xDE00", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {U"", "", ""},
    };
    for (const EscapeCase& c : cases) {
        wxXmlNode element(wxXML_ELEMENT_NODE, "e");
        element.AddAttribute("a", units(c.value));
        append(element, wxXML_TEXT_NODE, "text", units(c.value));
        EXPECT_EQ(renderDocument(element),
                  kDeclaration + "<e a=\"" + c.inAttribute + "\">" + c.inText + "</e>\n")
            << c.inText;
    }
}

TEST(Saver, WritesCharactersXmlCannotCarryAsReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    const std::u32string_view illegal[] = {
        std::u32string_view(U"\0", 1),
        U"\x01",
        U"\x08",
        U"\x0B",
        U"\x0C",
        U"\x1F",
        U"\xFFFE",
        U"\xFFFF",
        U"\xD800",
        U"\xDBFF",
        U"\xDC00",
        U"\x110000",
    };
    for (const std::u32string_view c : illegal) {
        wxXmlNode element(wxXML_ELEMENT_NODE, "e");
        element.AddAttribute("a", units(c));
        append(element, wxXML_TEXT_NODE, "text", "a" + units(c) + "b");
        EXPECT_EQ(renderDocument(element),
                  kDeclaration + "<e a=\"" + replacement + "\">a" + replacement + "b</e>\n")
            << static_cast<unsigned>(c[0]);
    }
    // A low surrogate before its high surrogate is no pair.
    wxXmlNode element(wxXML_ELEMENT_NODE, "e");
    append(element, wxXML_TEXT_NODE, "text", units(U"\xDE00\xD83D"));
    EXPECT_EQ(renderDocument(element), kDeclaration + "<e>" + replacement + replacement + "</e>\n");
}

TEST(Saver, IndentsFourSpacesPerLevelAndKeepsTextBesideItsTags) {
    wxXmlNode root(wxXML_ELEMENT_NODE, "kt_qv_script");
    auto* outer = append(root, wxXML_ELEMENT_NODE, "a");
    auto* middle = append(*outer, wxXML_ELEMENT_NODE, "b");
    auto* inner = append(*middle, wxXML_ELEMENT_NODE, "c");
    append(*inner, wxXML_TEXT_NODE, "text", "x\ny");
    auto* emptyText = append(*outer, wxXML_ELEMENT_NODE, "d");
    append(*emptyText, wxXML_TEXT_NODE, "text", "");
    auto* childless = append(*outer, wxXML_ELEMENT_NODE, "e");
    childless->AddAttribute("k", "1");
    append(root, wxXML_ELEMENT_NODE, "f");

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
    wxXmlNode root(wxXML_ELEMENT_NODE, "kt_qv_script");
    EXPECT_EQ(renderDocument(root), kDeclaration + "<kt_qv_script/>\n");
}

// The saver hands its bytes on in pieces of one buffer: characters of several bytes and escapes
// that a piece's end cuts through must come out whole, and the pieces together are the document.
TEST(Saver, LongTextsComeOutWholeAcrossItsBuffer) {
    // Characters of one to four bytes and escapes, 33 bytes in text and 37 in an attribute, so
    // that the buffer's end falls on a different byte of them each time.
    const std::u32string_view piece = U"abc<\u00e9&amp;&\u20ac\U0001F600\"\r\n>";
    const std::string inText = "abc&lt;\xC3\xA9&amp;&amp;\xE2\x82\xAC\xF0\x9F\x98\x80\"\r\n&gt;";
    const std::string inAttribute =
        "abc&lt;\xC3\xA9&amp;&amp;\xE2\x82\xAC\xF0\x9F\x98\x80&quot;\r\n&gt;";
    wxString text = "x";
    std::string expectedText = "x";
    std::string expectedAttribute = "x";
    for (int i = 0; i < 40000; ++i) {
        text += units(piece);
        expectedText += inText;
        expectedAttribute += inAttribute;
    }
    wxXmlNode element(wxXML_ELEMENT_NODE, "e");
    element.AddAttribute("a", text);
    append(element, wxXML_TEXT_NODE, "text", text);
    const std::string expected =
        kDeclaration + "<e a=\"" + expectedAttribute + "\">" + expectedText + "</e>\n";

    std::string joined;
    std::size_t pieces = 0;
    EXPECT_TRUE(renderDocument(element, [&](const char* data, std::size_t length) {
        joined.append(data, length);
        ++pieces;
        return true;
    }));
    EXPECT_GT(pieces, 2u);
    EXPECT_TRUE(joined == expected);
    EXPECT_TRUE(renderDocument(element) == expected);
}

TEST(Saver, StopsAtAWriteThatFails) {
    wxXmlNode element(wxXML_ELEMENT_NODE, "e");
    append(element, wxXML_TEXT_NODE, "text", wxString('a', 300000));
    int calls = 0;
    EXPECT_FALSE(renderDocument(element, [&calls](const char*, std::size_t) {
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace qv
