// One legacy script in, one XML script out: what the conversion writes and when it writes
// nothing.
#include "driver/ConvertFile.h"

#include "platform/EmulatedDrives.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Tests that compare a whole output file start from this prefix and add the closing tag
// themselves. Its lines end in a bare \n although the input scripts use CR LF, so the comparisons
// also pin the line ends.
const std::string kDeclarationAndRoot = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                        "<kt_qv_script>\n";

// The last line gets its CR LF too: {"a", "b"} becomes "a\r\nb\r\n".
std::string crlf(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// GoogleTest builds a new fixture for every test, so each one starts with its own temporary folder
// and names such as a.txt can be reused. Tests that need the failure, the error or the findings
// call convertFile directly, because convert() reduces the result to a bool.
class ConvertFile : public ::testing::Test {
protected:
    // Converts a script with the given bytes; the path block texts name drive C:.
    bool convert(const std::string& name, const std::string& bytes) {
        // The input is created or overwritten here, so a test for a missing file cannot go through
        // this helper.
        writeBytes(folder_.file(name), bytes);
        return convertFile(folder_.file(name), host_).converted();
    }

    std::string output(const std::string& name) { return readBytes(folder_.file(name)); }

    // Must stay declared before host_: members are initialized in declaration order, and host_
    // takes its folder from folder_.path().
    TempFolder folder_;
    EmulatedDrives host_{{{'C', folder_.path()}}, "C:\\", 1252};
};

TEST_F(ConvertFile, SearchAndReplaceOnlyWritesDefaultOptionsAndTheExpression) {
    ASSERT_TRUE(convert("a.txt", crlf({"[Script]", "[Search]", "old", "[Replace]", "new",
                                       "[End of Quorvane Script]"})));
    // The options element is expected even though the script has no [Options] section. The output
    // name comes from the input by swapping the extension, a.txt to a.qvk.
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
    // A path is split after its last backslash: C:\A\*.c gives the mask *.c and the path C:\A\,
    // which keeps its trailing backslash.
    ASSERT_TRUE(convert("a.txt", crlf({"[Script]", "[Path]", "C:\\A\\*.c", "[Path]", "C:\\B\\*.h",
                                       "[End of Quorvane Script]"})));
    // Both entries open with the same text, since the defaults apply to every path alike. Here
    // sort_file_names is written out although it is 0.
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
    // Sort Ascending=0 leaves no attribute behind, and without search_subdir the subfolders are
    // not searched. The size is written with six decimals, 1024 as 1024.000000, and the filter
    // comes before the mask. These settings belong to the file entries, which is why kt_qv_options
    // stays empty.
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

    // The old output has to exist before the conversion, so that a truncated or deleted file would
    // show up in the comparison below.
    writeBytes(folder_.file("blank.qvk"), "earlier");
    EXPECT_FALSE(convert("blank.txt", "\r\n\r\n"));
    EXPECT_EQ(output("blank.qvk"), "earlier");

    // Called directly because convert() would first create the input.
    EXPECT_FALSE(convertFile(folder_.file("missing.txt"), host_).converted());
    EXPECT_FALSE(exists(folder_.file("missing.qvk")));
}

TEST_F(ConvertFile, EachFailureSaysWhy) {
    writeBytes(folder_.file("read-only.qvk"), "earlier");
    // No write permission on Linux, the read-only attribute on Windows.
    std::filesystem::permissions(systemPath(folder_.file("read-only.qvk")),
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    // A folder occupies the output's name, so folder.txt can be read but its result has nowhere to
    // go.
    ASSERT_TRUE(std::filesystem::create_directory(systemPath(folder_.file("folder.qvk"))));
    const struct {
        const char* name;
        // The binary case gives its length, 1 + 3 + 2 + 2 + 2 = 10 bytes, because a string built
        // from the bare literal would end at the first NUL. The literal is split after \x7F since
        // the E that follows would otherwise be read as another hex digit.
        std::string bytes;
        ConvertFailure failure;
        // An empty error_code means that no file error goes with the failure; in this table only
        // the CannotWrite cases carry one.
        std::error_code error;
    } cases[] = {
        {"empty.txt", "", ConvertFailure::NothingFound, {}},
        {"binary.txt",
         std::string("\x7F"
                     "ELF\x02\x01\0\0\r\n",
                     10),
         ConvertFailure::Binary,
         {}},
        {"a.qvk", "x\r\ny\r\n", ConvertFailure::AlreadyXml, {}},
        {"read-only.txt", "x\r\ny\r\n", ConvertFailure::CannotWrite, FileError::ReadOnly},
        {"folder.txt", "x\r\ny\r\n", ConvertFailure::CannotWrite, FileError::IsFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(folder_.file(c.name), c.bytes);
        const ConvertResult result = convertFile(folder_.file(c.name), host_);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(result.error, c.error);
    }
    // This input already bears the output's extension, so converting it would overwrite the script
    // itself. Its content is plain line pairs, so the AlreadyXml verdict cannot come from the
    // text.
    EXPECT_EQ(output("a.qvk"), "x\r\ny\r\n");
    EXPECT_EQ(output("read-only.qvk"), "earlier");

    // Kept out of the table because the loop writes every input before converting it.
    const ConvertResult missing = convertFile(folder_.file("missing.txt"), host_);
    EXPECT_EQ(missing.failure, ConvertFailure::CannotRead);
    // Comparing with std::errc goes through the portable error condition, so the differing system
    // codes of Linux and Windows both match.
    EXPECT_EQ(missing.error, std::errc::no_such_file_or_directory);
}

// The document is written while the script is read: a verdict that comes only near the end of a
// long file still leaves the old output as it was and nothing else behind.
TEST_F(ConvertFile, LateVerdictLeavesTheOldOutputAndNothingElse) {
    std::string sections = "[Script]\r\n";
    std::string pairs;
    // Each round adds 38 bytes to sections and 17 to pairs. Starting from the 10 bytes of the
    // header, 7895 rounds bring sections to 300020 bytes, while pairs ends at 134215.
    while (sections.size() < 300000) {
        sections += "[Search]\r\nsearch\r\n[Replace]\r\nreplace\r\n";
        pairs += "search\r\nreplace\r\n";
    }
    // The NUL is appended as std::string(1, '\0') because a "\0" literal would add nothing. In the
    // last case a single header without text below it outweighs the thousands of pairs before it.
    const struct {
        const char* name;
        std::string bytes;
        ConvertFailure failure;
    } cases[] = {
        {"nul-in-last-block", sections + "[Search]\r\nx" + std::string(1, '\0'),
         ConvertFailure::Binary},
        {"nul-after-pairs", pairs + "x" + std::string(1, '\0'), ConvertFailure::Binary},
        {"header-line-after-pairs", pairs + "[Replace]\r\n", ConvertFailure::EmptySections},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        writeBytes(folder_.file(name + ".qvk"), "earlier");
        writeBytes(folder_.file(name + ".txt"), c.bytes);
        EXPECT_EQ(convertFile(folder_.file(name + ".txt"), host_).failure, c.failure);
        EXPECT_EQ(output(name + ".qvk"), "earlier");
    }
    // Every case leaves exactly its .txt and its .qvk, six entries in total; a leftover temporary
    // file would raise the count.
    const auto entries = std::filesystem::directory_iterator(systemPath(folder_.path()));
    EXPECT_EQ(std::distance(begin(entries), end(entries)),
              static_cast<std::ptrdiff_t>(2 * std::size(cases)));
}

// A file that begins as line pairs is converted as it is read, and converted again as what it
// turns out to be: a sectioned script once a header comes, ANSI text once a byte is no UTF-8.
// Only the second conversion is written (with its thread from the first expression, too), and a
// dry run tells the same.
TEST_F(ConvertFile, FileThatBeginsAsLinePairsIsConvertedAsWhatItTurnsOutToBe) {
    std::string pairs;
    while (pairs.size() < 300000) {
        pairs += "search\r\nreplace\r\n";
    }
    const std::string late = "[Search]\r\nlate\r\n[Replace]\r\nfound\r\n";
    const std::string expression = "    <kt_qv_info>\n"
                                   "        <search_string>late</search_string>\n"
                                   "        <replace_string>found</replace_string>\n"
                                   "    </kt_qv_info>\n";
    for (const std::size_t threadFrom : {ConvertSettings::kThreadFrom, std::size_t{0}}) {
        SCOPED_TRACE(threadFrom);
        ConvertSettings settings;
        settings.threadFrom = threadFrom;
        writeBytes(folder_.file("late.txt"), "[Script]\r\n" + pairs + late);
        // The byte E9 followed by CR is not valid UTF-8, and it comes only after some 300000 bytes
        // that are.
        writeBytes(folder_.file("ansi.txt"), pairs + "caf\xE9\r\nx\r\n");
        // The dry run goes first, so the outputs read below are those of the real conversion that
        // follows it.
        for (const bool dryRun : {true, false}) {
            settings.dryRun = dryRun;
            EXPECT_TRUE(convertFile(folder_.file("late.txt"), host_, settings).converted());
            EXPECT_TRUE(convertFile(folder_.file("ansi.txt"), host_, settings).converted());
        }
        const std::string sectioned = output("late.qvk");
        EXPECT_NE(sectioned.find(expression), std::string::npos) << sectioned;
        // The pairs ahead of the first header must be gone, which shows that nothing of the first
        // attempt was kept.
        EXPECT_EQ(sectioned.find("<search_string>search"), std::string::npos);
        const std::string ansi = output("ansi.qvk");
        // The ANSI byte E9 is é, written in UTF-8 as the two bytes C3 A9.
        EXPECT_NE(ansi.find("<search_string>caf\xC3\xA9</search_string>"), std::string::npos);
        const auto entries = std::filesystem::directory_iterator(systemPath(folder_.path()));
        // Two inputs and two outputs. The second pass of the loop overwrites the same four files,
        // so the count holds for both.
        EXPECT_EQ(std::distance(begin(entries), end(entries)), 4);
    }
}

// job.txt and job.ini both make job.qvk: within one run only the first is written, also when
// the second names the output by another path (through a folder link on Linux, in other
// letters on Windows).
TEST_F(ConvertFile, AnOutputOfTheRunIsNeverWrittenAgain) {
#ifdef _WIN32
    const std::string otherPath = folder_.file("JOB");
#else
    // The link points back to the folder that holds it, so again/job.qvk and job.qvk are one file
    // under two spellings, which comparing the path text would miss.
    std::filesystem::create_directory_symlink(folder_.path(), folder_.file("again"));
    const std::string otherPath = folder_.file("again/job");
#endif
    // The record of outputs lives here and is handed to every call; job.txt has to be converted
    // first for the later calls to find it.
    RunOutputs run;
    writeBytes(folder_.file("job.txt"), "first\r\none\r\n");
    writeBytes(folder_.file("job.ini"), "second\r\ntwo\r\n");
    ASSERT_TRUE(convertFile(folder_.file("job.txt"), host_, {}, &run).converted());
    // No input exists under otherPath, so getting WrittenEarlier and not CannotRead shows that the
    // output is checked before the input is read.
    for (const std::string& later : {folder_.file("job.ini"), otherPath}) {
        const ConvertResult result = convertFile(later, host_, {}, &run);
        EXPECT_EQ(result.failure, ConvertFailure::WrittenEarlier);
        EXPECT_EQ(result.earlierInput, folder_.file("job.txt"));
    }
    EXPECT_NE(output("job.qvk").find("<search_string>first</search_string>"), std::string::npos);
}

// What the XML script has no place for is found, not dropped in silence.
TEST_F(ConvertFile, SettingsWithoutPlaceAreFindings) {
    writeBytes(folder_.file("a.txt"),
               crlf({"[Script]", "[Options]", "Script Loop=3", "Unzip Dir=C:\\Temp",
                     "Count across files=1", "[End of Quorvane Script]"}));
    const ConvertResult result = convertFile(folder_.file("a.txt"), host_);
    ASSERT_TRUE(result.converted());
    // An assertion, not an expectation, because the next line indexes the list.
    ASSERT_EQ(result.findings.list().size(), 1u);
    const Finding& finding = result.findings.list()[0];
    EXPECT_EQ(finding.kind, FindingKind::SettingWithoutPlace);
    // The three settings share one finding, listed in script order with their values.
    EXPECT_EQ(finding.example, "Script Loop=3, Unzip Dir=C:\\Temp, Count across files=1");

    // The same kinds of setting with the values 1 and 0 give no finding: the value decides, not
    // the mere presence of the line.
    writeBytes(folder_.file("b.txt"), crlf({"[Script]", "[Options]", "Script Loop=1",
                                            "Count across files=0", "[End of Quorvane Script]"}));
    EXPECT_TRUE(convertFile(folder_.file("b.txt"), host_).findings.empty());
}

} // namespace
} // namespace qv::test
