/*
 * Tests the XML script writer on whole documents, comparing the bytes it produces with a stored
 * example, with literal text or with a tree rendered in one piece. Most cases build expressions,
 * file entries and options by hand, write them to a file in a temporary folder and read that back.
 * The recurring-settings case collects the streamed output in memory instead and holds it against
 * the tree-based element writer. The last case checks only the rule that turns labels into element
 * names.
 */
#include "XmlOutTest.h"
#include "support/ScriptFiles.h"
#include "xmlout/ElementWriters.h"
#include "xmlout/ScriptWriter.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::renderDocument;

using test::documentWith;

std::unique_ptr<Expression> expressionFor(const std::string& search, const std::string& replace) {
    auto expression = std::make_unique<Expression>();
    expression->searchText = search;
    expression->replaceText = replace;
    return expression;
}

// With these arguments an entry is saved with just its mask and path, as the expected bytes of the
// order test show.
FileListEntry entryFor(const wxString& folder, const wxString& mask) {
    return FileListEntry(FilterSettings(), folder, mask, false, -1, false);
}

// Covers options, an expression and a file entry that each carry a non-default setting, and
// compares the result byte for byte with the stored basic.qvk.
TEST(Document, WorkedExampleFromRecords) {
    ScriptOptions options;
    options.showFiles = false;
    ExpressionList expressions;
    expressions.push_back(expressionFor("old", "new"));
    expressions.back()->wholeWord = true;
    FileList files;
    files.push_back(FileListEntry(FilterSettings(), "C:\\Data\\", "*.txt", false, 0, true));

    test::TempFolder folder;
    const std::string path = folder.file("a.qvk");
    ASSERT_TRUE(writeScriptDocument(path, expressions, files, &options));
    EXPECT_EQ(test::readBytes(path), test::readBytes(test::examplePath("basic.qvk")));
}

// Two expressions and two entries are needed to show that each list keeps its own order. The empty
// replacements also pin down that an empty text is saved as a start and an end tag, not as an
// empty-element tag.
TEST(Document, RootChildrenInOptionsExpressionsFileListOrder) {
    ScriptOptions options;
    ExpressionList expressions;
    expressions.push_back(expressionFor("e1", ""));
    expressions.push_back(expressionFor("e2", ""));
    FileList files;
    files.push_back(entryFor("f1", "m1"));
    files.push_back(entryFor("f2", "m2"));

    test::TempFolder folder;
    const std::string path = folder.file("order.qvk");
    ASSERT_TRUE(writeScriptDocument(path, expressions, files, &options));
    EXPECT_EQ(test::readBytes(path), documentWith("\n    <kt_qv_options/>"
                                                  "\n    <kt_qv_info>"
                                                  "\n        <search_string>e1</search_string>"
                                                  "\n        <replace_string></replace_string>"
                                                  "\n    </kt_qv_info>"
                                                  "\n    <kt_qv_info>"
                                                  "\n        <search_string>e2</search_string>"
                                                  "\n        <replace_string></replace_string>"
                                                  "\n    </kt_qv_info>"
                                                  "\n    <kt_file_list_info>"
                                                  "\n        <mask>m1</mask>"
                                                  "\n        <path>f1</path>"
                                                  "\n    </kt_file_list_info>"
                                                  "\n    <kt_file_list_info>"
                                                  "\n        <mask>m2</mask>"
                                                  "\n        <path>f2</path>"
                                                  "\n    </kt_file_list_info>"));
}

// Expressions that differ only in their texts are saved from a saved form with holes, one for
// each of a few settings lately seen, once their settings come again: runs of every length, of
// several settings, settings that take turns (more of them than the writer keeps forms for),
// with a comment, with empty texts, texts that need escaping and a text longer than the saver's
// buffer, each give the bytes of the whole document saved from one tree.
TEST(Document, ExpressionsWithRecurringSettings) {
    // Each kind from 0 to 12 gives a different combination of settings. Kinds 5 and up differ only
    // in the repeat count, which equals the kind, so they supply as many distinct settings as the
    // test wants.
    const auto withSettings = [](int kind, Expression& expression) {
        expression.caseSensitive = kind != 1;
        expression.wholeWord = kind == 2;
        expression.repeatCount = kind == 3 ? 7 : kind >= 5 ? kind : 1;
        expression.comment = kind == 4 ? wxString("note") : wxString();
    };
    const std::string texts[] = {"", "a<b>&amp;&\r\n\xC3\xA9", std::string(70000, 'x') + "<",
                                 "\xE4\xB8\xAD\t\x01", "plain"};
    ExpressionList expressions;
    const auto add = [&](int kind) {
        const std::size_t next = expressions.size();
        auto expression = std::make_unique<Expression>();
        withSettings(kind, *expression);
        // The two indexes step differently, so texts meet in varied pairs: expression 0 takes
        // texts 0 and 1, expression 1 takes 1 and 4, expression 2 has the long text on both sides.
        // The pairs repeat after five expressions.
        expression->searchText = texts[next % std::size(texts)];
        expression->replaceText = texts[(next * 3 + 1) % std::size(texts)];
        expressions.push_back(std::move(expression));
    };
    // Each listed kind adds 1 + 2 + ... + 6 = 21 expressions, 189 for the nine entries. As 21 is
    // not a multiple of five, a kind that returns later starts at another text pair.
    for (const int kind : {0, 1, 0, 2, 3, 4, 0, 1, 1}) {
        for (std::size_t run = 1; run <= 6; ++run) {
            for (std::size_t i = 0; i < run; ++i) {
                add(kind);
            }
        }
    }
    for (std::size_t round = 0; round < 4; ++round) {
        // No kind follows itself here, not even from one round to the next. Kinds 0, 2 and 3 come
        // back after three expressions, while the others return only after a full round of 16.
        for (const int kind : {0, 2, 3, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1}) {
            add(kind);
        }
    }
    XmlTree tree("kt_qv_script");
    // The element writer puts each element in front of the earlier ones, so walking the list
    // backwards leaves the tree in list order.
    for (auto expression = expressions.rbegin(); expression != expressions.rend(); ++expression) {
        writeExpressionElement(**expression, tree, tree.root());
    }
    std::string streamed;
    // The callback appends to a string it captures by reference, so that string has to outlive the
    // document writer using it.
    const ContentWriter keep = [&streamed](const char* data, std::size_t length) {
        streamed.append(data, length);
        return true;
    };
    ScriptDocumentWriter document(keep);
    for (const auto& expression : expressions) {
        document.addExpression(*expression);
    }
    // An empty file list ends the document, matching the tree, which holds expressions only.
    EXPECT_TRUE(document.finish(FileList()));
    // Comparing inside EXPECT_TRUE keeps a failure from printing both documents, which run to over
    // seven million bytes because of the long text.
    EXPECT_TRUE(streamed == renderDocument(tree.root()));
}

// Default options still give an empty options element, whereas a null pointer leaves the element
// out, and the root then has no children at all. The second write goes to the same path and has to
// replace the first document completely.
TEST(Document, SmallestDocuments) {
    test::TempFolder folder;
    const std::string path = folder.file("small.qvk");
    const ScriptOptions defaults;
    ASSERT_TRUE(writeScriptDocument(path, {}, {}, &defaults));
    EXPECT_EQ(test::readBytes(path),
              test::kDeclaration + "<kt_qv_script>\n    <kt_qv_options/>\n</kt_qv_script>\n");

    ASSERT_TRUE(writeScriptDocument(path, {}, {}, nullptr));
    EXPECT_EQ(test::readBytes(path), test::kDeclaration + "<kt_qv_script/>\n");
}

// Blanks are converted one for one, neither trimmed nor merged, so "  A  b " keeps its length of
// seven as "__a__b_".
TEST(Document, ElementNamesFromLabels) {
    const std::pair<const char*, const char*> cases[] = {
        {"Show Hits on one line", "show_hits_on_one_line"},
        {"Output_File", "output_file"},
        {"Prompt_flag", "prompt_flag"},
        {"HTML Mode", "html_mode"},
        {"  A  b ", "__a__b_"},
        {"", ""},
    };
    for (const auto& [label, name] : cases) {
        EXPECT_EQ(elementName(label), name);
    }
    // Only ASCII letters change: the names are the same in every locale.
    EXPECT_EQ(elementName("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");
}

} // namespace
} // namespace qv
