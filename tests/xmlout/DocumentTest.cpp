#include "XmlOutTest.h"
#include "xmlout/ScriptWriter.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::documentWith;

std::unique_ptr<Expression> expressionFor(const std::string& search, const std::string& replace) {
    auto expression = std::make_unique<Expression>();
    expression->searchText = search;
    expression->replaceText = replace;
    return expression;
}

std::unique_ptr<FileListEntry> entryFor(const wxString& folder, const wxString& mask) {
    return std::make_unique<FileListEntry>(FilterSettings(), folder, mask, false, -1, false);
}

TEST(Document, WorkedExampleFromRecords) {
    ScriptOptions options;
    options.showFiles = false;
    ExpressionList expressions;
    expressions.push_back(expressionFor("old", "new"));
    expressions.back()->wholeWord = true;
    FileList files;
    files.push_back(
        std::make_unique<FileListEntry>(FilterSettings(), "C:\\Data\\", "*.txt", false, 0, true));

    test::TempFolder folder;
    const std::string path = folder.file("a.qvk");
    ASSERT_TRUE(writeScriptDocument(path, expressions, files, &options));
    EXPECT_EQ(test::readBytes(path), test::readBytes(test::examplePath("basic.qvk")));
}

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
