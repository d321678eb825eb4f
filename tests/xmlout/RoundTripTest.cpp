/*
 * Writes a complete script document to disk and loads it with the wxWidgets XML parser, to show
 * that the saved file is well formed and that its texts survive. The inputs put markup, control
 * characters, lone surrogates and characters beyond the basic plane into texts of each kind. The
 * helpers child and childText then look up elements by name in the parsed tree, and the test
 * compares their contents with the expected texts.
 */
#include "XmlOutTest.h"
#include "support/ScriptFiles.h"
#include "xmlout/ScriptWriter.h"

#include <gtest/gtest.h>
#include <wx/xml/xml.h>

namespace qv {
namespace {

using test::testUtf8OfUnits;
using test::units;

// Looks at direct children only and returns the first match. The type check skips the text nodes a
// parser may keep for the whitespace between tags. The parent must not be null, which is why the
// test asserts each element before looking inside it.
const wxXmlNode* child(const wxXmlNode* parent, const wxString& name) {
    for (const wxXmlNode* node = parent->GetChildren(); node != nullptr; node = node->GetNext()) {
        if (node->GetType() == wxXML_ELEMENT_NODE && node->GetName() == name) {
            return node;
        }
    }
    return nullptr;
}

// The text of the named child, or "<missing>" when there is no such child.
wxString childText(const wxXmlNode* parent, const wxString& name) {
    const wxXmlNode* node = child(parent, name);
    return node != nullptr ? node->GetNodeContent() : wxString("<missing>");
}

// A parser reads back every text that went in: search and replacement texts with their
// character references as plain text, other texts with U+FFFD for what XML cannot carry.
TEST(RoundTrip, ParserReadsBackTheTextsThatWentIn) {
    ScriptOptions options;
    options.beforeHit = units(U"<\x01>");
    options.outputFile = units(U"out \"1\".txt");
    options.backupPath = units(U"C:\\Back\U0001F600up\\");
    ExpressionList expressions;
    auto expression = std::make_unique<Expression>();
    // The search and replacement texts are UTF-8 strings while the other texts are wide, hence the
    // two helpers for building them.
    expression->searchText =
        testUtf8OfUnits(U"a&b\r\nc<d>\"e'\t\x01\xFFFE\xD800 caf\u00e9 \U0001F600");
    expression->replaceText = testUtf8OfUnits(U"&amp;\x0B");
    expression->comment = units(U"tab\tand\x1F lone \xDC00 & <done>");
    expressions.push_back(std::move(expression));
    FileList files;
    FilterSettings filter;
    filter.minSize = 7;
    files.push_back(
        FileListEntry(filter, units(U"C:\\A&B\\\x02"), units(U"*.\u00e9"), true, 0, true));

    test::TempFolder folder;
    const std::string path = folder.file("round.qvk");
    ASSERT_TRUE(writeScriptDocument(path, expressions, files, &options));

    wxXmlDocument document;
    ASSERT_TRUE(document.Load(path));
    const wxXmlNode* root = document.GetRoot();
    ASSERT_EQ(root->GetName(), "kt_qv_script");

    const wxXmlNode* optionsElement = child(root, "kt_qv_options");
    ASSERT_NE(optionsElement, nullptr);
    // U+0001 is lost for good: other texts have no character references to fall back on, so the
    // reader sees U+FFFD.
    EXPECT_EQ(childText(optionsElement, "before_hit"), units(U"<\xFFFD>"));
    EXPECT_EQ(childText(optionsElement, "output_file"), units(U"out \"1\".txt"));
    EXPECT_EQ(childText(optionsElement, "backup_path"), units(U"C:\\Back\U0001F600up\\"));

    const wxXmlNode* info = child(root, "kt_qv_info");
    ASSERT_NE(info, nullptr);
    // The parser undoes only the saver's escaping, so "&amp;#38;" comes back as the five
    // characters "&#38;" and not as "&". This is also what preserves the line break: a literal CR
    // LF would be read as LF alone, while "&#13;&#10;" keeps both.
    EXPECT_EQ(childText(info, "search_string"),
              units(U"a&#38;b&#13;&#10;c<d>\"e'\t&#1;&#65534;&#55296; caf\u00e9 \U0001F600"));
    // The "&" of the original "&amp;" became "&#38;", leaving "amp;" behind it as plain text; 0x0B
    // is 11.
    EXPECT_EQ(childText(info, "replace_string"), units(U"&#38;amp;&#11;"));
    EXPECT_EQ(childText(info, "comment"), units(U"tab\tand\xFFFD lone \xFFFD & <done>"));

    const wxXmlNode* fileList = child(root, "kt_file_list_info");
    ASSERT_NE(fileList, nullptr);
    EXPECT_EQ(childText(fileList, "path"), units(U"C:\\A&B\\\xFFFD"));
    EXPECT_EQ(childText(fileList, "mask"), units(U"*.\u00e9"));
    // The size of 7 was given as a whole number but is saved with six decimals.
    EXPECT_EQ(childText(child(fileList, "filter"), "min_size"), "7.000000");
    EXPECT_EQ(fileList->GetAttribute("sort_file_names"), "0");
}

} // namespace
} // namespace qv
