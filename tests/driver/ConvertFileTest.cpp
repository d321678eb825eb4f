// One legacy script in, one XML script out: what the conversion writes and when it writes
// nothing.
#include "driver/ConvertFile.h"

#include "platform/LinuxHost.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

const std::string kDeclarationAndRoot = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                        "<kt_qv_script>\n";

std::string crlf(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

class ConvertFile : public ::testing::Test {
protected:
    // Converts a script with the given bytes; the path block texts name drive C:.
    bool convert(const std::string& name, const std::string& bytes) {
        writeBytes(folder_.file(name), bytes);
        return convertFile(folder_.file(name), host_);
    }

    std::string output(const std::string& name) { return readBytes(folder_.file(name)); }

    TempFolder folder_;
    LinuxHost host_{{{'C', folder_.path()}}, "C:\\", 1252};
};

TEST_F(ConvertFile, SearchAndReplaceOnlyWritesDefaultOptionsAndTheExpression) {
    ASSERT_TRUE(convert("a.txt", crlf({"[Script]", "[Search]", "old", "[Replace]", "new",
                                       "[End of Quorvane Script]"})));
    EXPECT_EQ(output("a.qvk"), kDeclarationAndRoot +
                                   "    <kt_qv_options/>\n"
                                   "    <kt_qv_info>\n"
                                   "        <search_string>old</search_string>\n"
                                   "        <replace_string>new</replace_string>\n"
                                   "    </kt_qv_info>\n"
                                   "</kt_qv_script>\n");
}

TEST_F(ConvertFile, OptionsAloneAreWorthAFile) {
    ASSERT_TRUE(
        convert("a.txt", crlf({"[Script]", "[Options]", "One hit=1", "[End of Quorvane Script]"})));
    EXPECT_EQ(output("a.qvk"),
              kDeclarationAndRoot + "    <kt_qv_options one_hit=\"1\"/>\n</kt_qv_script>\n");
}

TEST_F(ConvertFile, PathsWithoutOptionsSearchSubfoldersWithDefaultSorting) {
    ASSERT_TRUE(convert("a.txt", crlf({"[Script]", "[Path]", "C:\\A\\*.c", "[Path]", "C:\\B\\*.h",
                                       "[End of Quorvane Script]"})));
    const std::string entry = "    <kt_file_list_info search_subdir=\"1\" sort_file_names=\"0\""
                              " sort_ascending=\"1\">\n";
    EXPECT_EQ(output("a.qvk"), kDeclarationAndRoot + "    <kt_qv_options/>\n" + entry +
                                   "        <mask>*.c</mask>\n"
                                   "        <path>C:\\A\\</path>\n"
                                   "    </kt_file_list_info>\n" +
                                   entry +
                                   "        <mask>*.h</mask>\n"
                                   "        <path>C:\\B\\</path>\n"
                                   "    </kt_file_list_info>\n"
                                   "</kt_qv_script>\n");
}

TEST_F(ConvertFile, OptionsGiveEveryEntryTheirFilterAndSortingAndNoSubfolders) {
    ASSERT_TRUE(
        convert("a.txt", crlf({"[Script]", "[Options]", "Sort File Names=2", "Sort Ascending=0",
                               "Min Size Filter=1024", "[Path]", "C:\\A\\*.c", "[Path]",
                               "C:\\B\\*.h", "[End of Quorvane Script]"})));
    const std::string entry = "    <kt_file_list_info sort_file_names=\"2\">\n"
                              "        <filter>\n"
                              "            <min_size>1024.000000</min_size>\n"
                              "        </filter>\n";
    EXPECT_EQ(output("a.qvk"), kDeclarationAndRoot + "    <kt_qv_options/>\n" + entry +
                                   "        <mask>*.c</mask>\n"
                                   "        <path>C:\\A\\</path>\n"
                                   "    </kt_file_list_info>\n" +
                                   entry +
                                   "        <mask>*.h</mask>\n"
                                   "        <path>C:\\B\\</path>\n"
                                   "    </kt_file_list_info>\n"
                                   "</kt_qv_script>\n");
}

TEST_F(ConvertFile, NothingToConvertWritesNothingAndKeepsAnOldOutput) {
    EXPECT_FALSE(convert("empty.txt", ""));
    EXPECT_FALSE(exists(folder_.file("empty.qvk")));

    writeBytes(folder_.file("blank.qvk"), "earlier");
    EXPECT_FALSE(convert("blank.txt", "\r\n\r\n"));
    EXPECT_EQ(output("blank.qvk"), "earlier");

    EXPECT_FALSE(convertFile(folder_.file("missing.txt"), host_));
    EXPECT_FALSE(exists(folder_.file("missing.qvk")));
}

TEST_F(ConvertFile, InputsDifferingInExtensionShareOneOutputTheLaterWins) {
    ASSERT_TRUE(convert("a.txt", "first\r\none\r\n"));
    ASSERT_TRUE(convert("a.ini", "second\r\ntwo\r\n"));
    EXPECT_NE(output("a.qvk").find("<search_string>second</search_string>"), std::string::npos);
}

TEST_F(ConvertFile, QvkInputIsNeverRewritten) {
    const std::string bytes = "x\r\ny\r\n";
    EXPECT_FALSE(convert("a.qvk", bytes));
    EXPECT_EQ(output("a.qvk"), bytes);
}

} // namespace
} // namespace qv::test
