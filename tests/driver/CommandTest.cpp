// The qvconvert command, run as a real process in temporary folders.
#include "support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// The printed lines in sorted order: the listing order is the file system's.
std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(Command, WithoutArgumentPrintsTheUsageLine) {
    TempFolder folder;
    RunResult run = runConverter({}, folder.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, std::string("Usage is: ") + QV_BINARY_PATH + " <fileMask>\n");
}

TEST(Command, HelpAndVersionAreTheOnlyOptions) {
    TempFolder folder;
    RunResult help = runConverter({"--help"}, folder.path());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: qvconvert <fileMask>\n")) << help.out;
    RunResult version = runConverter({"--version", "x"}, folder.path());
    EXPECT_EQ(version.out, "qvconvert " QV_VERSION "\n");
    // Anything else is a mask, even when it looks like an option.
    RunResult other = runConverter({"-h"}, folder.path());
    EXPECT_EQ(other.out, "No files found for: " + folder.path() + "/-h\n");
}

TEST(Command, MaskWithoutFolderThatMatchesNothingNamesTheWorkingFolder) {
    TempFolder folder;
    RunResult run = runConverter({"*.txt"}, folder.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "No files found for: " + folder.path() + "/*.txt\n");
}

TEST(Command, MissingFolderGivesADiagnosticAndNoFilesLine) {
    TempFolder folder;
    const std::string missing = folder.file("missing");
    RunResult run = runConverter({missing + "/*.txt"}, folder.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "No files found for: " + missing + "/*.txt\n");
    EXPECT_NE(run.err.find("missing"), std::string::npos) << run.err;
}

TEST(Command, BackslashesAreNameCharactersHere) {
    TempFolder folder;
    RunResult run = runConverter({"sub\\*.txt"}, folder.path());
    EXPECT_EQ(run.out, "No files found for: " + folder.path() + "/sub\\*.txt\n");
}

TEST(Command, EachUnconvertibleFileGetsItsLineThenTheNoneLine) {
    TempFolder folder;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        writeBytes(folder.file(name), ""); // an empty script holds nothing to convert
    }
    writeBytes(folder.file("other.ini"), "");
    RunResult run = runConverter({"*.txt", "ignored", "also ignored"}, folder.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(sortedLines(run.out), (std::vector<std::string>{
                                        folder.file("a.txt") + " could NOT be converted",
                                        folder.file("b.txt") + " could NOT be converted",
                                        folder.file("c.txt") + " could NOT be converted",
                                        "No files were converted!",
                                    }));
    EXPECT_TRUE(run.out.ends_with("No files were converted!\n"));
    EXPECT_FALSE(exists(folder.file("a.qvk")));
}

TEST(Command, HiddenFilesSpecialFilesAndSubfoldersAreNotListed) {
    TempFolder folder;
    writeBytes(folder.file("plain.txt"), "");
    writeBytes(folder.file(".hidden.txt"), "[x]\r\n");
    ASSERT_EQ(mkfifo(folder.file("pipe.txt").c_str(), 0600), 0);
    fs::create_directory(folder.file("sub.txt"));
    writeBytes(folder.file("sub.txt/inner.txt"), "");
    fs::create_symlink("loop.txt", folder.file("loop.txt"));
    fs::create_symlink("plain.txt", folder.file("link.txt"));

    // An empty mask after the folder matches every name.
    RunResult run = runConverter({folder.path() + "/"}, "/");
    EXPECT_EQ(sortedLines(run.out), (std::vector<std::string>{
                                        folder.file("link.txt") + " could NOT be converted",
                                        folder.file("plain.txt") + " could NOT be converted",
                                        "No files were converted!",
                                    }));
    EXPECT_EQ(run.err, "");
}

TEST(Command, PercentSignsArePrintedAsTheyAre) {
    TempFolder folder;
    writeBytes(folder.file("100%d %s.txt"), "");
    RunResult run = runConverter({folder.path() + "/*.txt"}, "/");
    EXPECT_EQ(run.out, folder.file("100%d %s.txt") + " could NOT be converted\n" +
                           "No files were converted!\n");
}

TEST(Command, QvkInputIsLeftUntouched) {
    TempFolder folder;
    const std::string earlier = "[Script]\r\n[Search]\r\nold\r\n[Replace]\r\nnew\r\n"
                                "[End of Quorvane Script]\r\n";
    writeBytes(folder.file("a.qvk"), earlier);
    RunResult run = runConverter({"*.qvk"}, folder.path());
    EXPECT_EQ(run.out,
              folder.file("a.qvk") + " could NOT be converted\nNo files were converted!\n");
    EXPECT_EQ(readBytes(folder.file("a.qvk")), earlier);
}

TEST(Command, WorkedExampleConvertsByteForByte) {
    TempFolder folder;
    writeBytes(folder.file("a.txt"), readBytes(fixturePath("driver/worked-example.txt")));
    RunResult run = runConverter({"a.txt"}, folder.path());
    EXPECT_EQ(run.out, folder.file("a.txt") + " was converted\n1 file(s) converted\n");
    EXPECT_EQ(readBytes(folder.file("a.qvk")), readBytes(fixturePath("driver/worked-example.qvk")));
}

TEST(Command, CountsOnlyTheConvertedFiles) {
    TempFolder folder;
    writeBytes(folder.file("one.txt"), "a\r\nb\r\n");
    writeBytes(folder.file("two.txt"), "c\r\nd\r\n");
    writeBytes(folder.file("empty.txt"), "");
    RunResult run = runConverter({folder.path() + "/*"}, "/");
    EXPECT_EQ(sortedLines(run.out), (std::vector<std::string>{
                                        folder.file("empty.txt") + " could NOT be converted",
                                        folder.file("one.txt") + " was converted",
                                        folder.file("two.txt") + " was converted",
                                        "2 file(s) converted",
                                    }));
    EXPECT_TRUE(run.out.ends_with("2 file(s) converted\n"));
    // The listing keeps every entry here: nothing to filter out, and nothing on standard error.
    EXPECT_EQ(run.err, "");
    // Outputs made during the run are not converted in the same run.
    EXPECT_EQ(run.out.find(".qvk"), std::string::npos);
}

} // namespace
} // namespace qv::test
