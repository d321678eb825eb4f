// What the command tells besides its result lines: why a file was not converted, what did not
// carry over from one that was, and the exit status. Run as a real process in temporary folders.
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Builds the whole expected output for a script with one search/replacement pair. The arguments go
// in verbatim, with nothing escaped, so a caller passes text as it stands in the XML, in UTF-8,
// and the options as a complete element. The kt_qv_info element gets no attributes; a pair with
// flags has to be spelled out by the test.
std::string document(const std::string& options, const std::string& search,
                     const std::string& replace) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<kt_qv_script>\n    " + options +
           "\n    <kt_qv_info>\n        <search_string>" + search +
           "</search_string>\n        <replace_string>" + replace +
           "</replace_string>\n    </kt_qv_info>\n</kt_qv_script>\n";
}

// The bytes C3 A9 are one é in UTF-8 but two characters, Ã and ©, in code page 1252. With no
// byte-order mark in front, the same script shows both readings: without --utf8 and with it.
const std::string kUtf8Script = "[Script]\r\n[Search]\r\ncaf\xC3\xA9\r\n[Replace]\r\nbar\r\n"
                                "[End of Quorvane Script]\r\n";

// The batch of a migration as it comes: scripts saved on Linux, without a title line, in the
// Western code page, in UTF-8 without a mark, next to a program, two inputs with one output, a
// read-only output and an empty file.
TEST(Report, MixedBatchGivesResultsReasonsWarningsAndStatus) {
    TempFolder folder;
    writeBytes(folder.file("lf.txt"), "[Script]\n[Options]\nShow_Files=0\n[Search]\nold\n"
                                      "[Replace]\nnew\n[End of Quorvane Script]\n");
    // No [Script] line comes first, and the /W flag must survive as whole_word="1" in the output.
    writeBytes(folder.file("untitled.txt"),
               "[Search /W]\r\nfirst\r\n[Replace]\r\nsecond\r\n[End of Quorvane Script]\r\n");
    // Byte 80 is the euro sign in code page 1252 and cannot start a character in UTF-8. With no
    // section header, the two lines are taken as a search text and its replacement.
    writeBytes(folder.file("euro.txt"), "\x80 sign\r\nEUR\r\n");
    writeBytes(folder.file("utf8.txt"), kUtf8Script);
    // The converter's own binary serves as the program: its NUL characters are what gets it
    // refused.
    fs::copy_file(QV_BINARY_PATH, folder.file("program.txt"));
    // Both job files map to job.qvk. Their contents differ, so the output tells which of them was
    // written.
    writeBytes(folder.file("job.txt"), "a\r\nb\r\n");
    writeBytes(folder.file("job.ini"), "c\r\nd\r\n");
    writeBytes(folder.file("readonly.txt"), "a\r\nb\r\n");
    writeBytes(folder.file("readonly.qvk"), "older");
    // Without the read-only mode, readonly.txt would not be refused and the expectations below
    // would mean nothing, so the test stops here if chmod fails.
    ASSERT_EQ(::chmod(folder.file("readonly.qvk").c_str(), 0444), 0);
    writeBytes(folder.file("empty.txt"), "");

    // The mask takes in every name, so readonly.qvk, there before the run, is itself an input.
    const RunResult run = runConverter({"*"}, folder.path());
    // Four failures make the status 1 although five other files were converted.
    EXPECT_EQ(run.exitCode, 1);
    // The files come in name order, letter case ignored: of job.ini and job.txt, job.ini is
    // converted.
    const auto converted = [](const std::string& path) { return path + " was converted"; };
    // Also used for readonly.qvk, which standard output words like a failure; only the closing
    // summary counts it as skipped.
    const auto failed = [](const std::string& path) { return path + " could NOT be converted"; };
    EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{
                                    failed(folder.file("empty.txt")),
                                    converted(folder.file("euro.txt")),
                                    converted(folder.file("job.ini")),
                                    failed(folder.file("job.txt")),
                                    converted(folder.file("lf.txt")),
                                    failed(folder.file("program.txt")),
                                    failed(folder.file("readonly.qvk")),
                                    failed(folder.file("readonly.txt")),
                                    converted(folder.file("untitled.txt")),
                                    converted(folder.file("utf8.txt")),
                                    "5 file(s) converted",
                                }));

    const std::string prefix = "qvconvert: ";
    // Lines follow the order of the files, and the summary comes last. Its numbers cover all ten
    // inputs: 5 converted, 4 not converted (empty, job.txt, program, readonly.txt) and 1 skipped
    // (readonly.qvk). The three warnings are the line pairs of euro.txt and job.ini and the
    // unmarked UTF-8 of utf8.txt; lf.txt and untitled.txt convert without a word.
    EXPECT_EQ(linesOf(run.err),
              (std::vector<std::string>{
                  prefix + folder.file("empty.txt") + ": nothing convertible found",
                  prefix + "warning: " + folder.file("euro.txt") +
                      ": no sections found: read as 1 search/replacement pair",
                  prefix + "warning: " + folder.file("job.ini") +
                      ": no sections found: read as 1 search/replacement pair",
                  prefix + folder.file("job.txt") + ": its output " + folder.file("job.qvk") +
                      " was already written for " + folder.file("job.ini") + " in this run",
                  prefix + folder.file("program.txt") +
                      ": a binary file, no script (its text holds a NUL character)",
                  prefix + folder.file("readonly.qvk") + ": an XML script already: not read",
                  prefix + folder.file("readonly.txt") + ": cannot write " +
                      folder.file("readonly.qvk") + ": it is read-only",
                  prefix + "warning: " + folder.file("utf8.txt") +
                      ": UTF-8 text without a byte-order mark, read in code page 1252; --utf8 "
                      "reads it as UTF-8",
                  prefix + "5 converted, 3 of them with warnings (2 read as line pairs, 1 UTF-8 "
                           "without mark), 4 not converted, 1 skipped",
              }));

    // Bare line feeds give the same result as CR LF would, and Show_Files=0 becomes an attribute.
    EXPECT_EQ(readBytes(folder.file("lf.qvk")),
              document("<kt_qv_options show_files=\"0\"/>", "old", "new"));
    // Written out in full because document() cannot put whole_word on the pair.
    EXPECT_EQ(readBytes(folder.file("untitled.qvk")),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<kt_qv_script>\n"
              "    <kt_qv_options/>\n"
              "    <kt_qv_info whole_word=\"1\">\n"
              "        <search_string>first</search_string>\n"
              "        <replace_string>second</replace_string>\n"
              "    </kt_qv_info>\n</kt_qv_script>\n");
    // Byte 80 has become U+20AC, which is E2 82 AC in UTF-8.
    EXPECT_EQ(readBytes(folder.file("euro.qvk")),
              document("<kt_qv_options/>", "\xE2\x82\xAC sign", "EUR"));
    // Read in the Western code page as the script format says, garbled and warned about.
    EXPECT_EQ(readBytes(folder.file("utf8.qvk")),
              document("<kt_qv_options/>", "caf\xC3\x83\xC2\xA9", "bar"));
    // The pair c and d comes from job.ini: the refused job.txt, with a and b, did not overwrite
    // it.
    EXPECT_EQ(readBytes(folder.file("job.qvk")), document("<kt_qv_options/>", "c", "d"));
    EXPECT_EQ(readBytes(folder.file("readonly.qvk")), "older");
    // A file that is refused leaves no output behind, not even an empty one.
    EXPECT_FALSE(exists(folder.file("program.qvk")));
    EXPECT_FALSE(exists(folder.file("empty.qvk")));
}

TEST(Report, Utf8OptionReadsUnmarkedUtf8AsUtf8) {
    TempFolder folder;
    writeBytes(folder.file("utf8.txt"), kUtf8Script);
    // A real Western script is not well-formed UTF-8 and stays in its code page.
    writeBytes(folder.file("western.txt"), "[Script]\r\n[Search]\r\ncaf\xE9\r\n[Replace]\r\nbar\r\n"
                                           "[End of Quorvane Script]\r\n");
    const RunResult run = runConverter({"--utf8", "*.txt"}, folder.path());
    EXPECT_EQ(run.exitCode, 0);
    // Neither the warning about a missing mark nor a closing summary appears, since both files
    // convert without findings.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readBytes(folder.file("utf8.qvk")),
              document("<kt_qv_options/>", "caf\xC3\xA9", "bar"));
    // Byte E9 read in code page 1252 is the same é that utf8.txt holds as C3 A9, so both outputs
    // are equal byte for byte.
    EXPECT_EQ(readBytes(folder.file("western.qvk")),
              document("<kt_qv_options/>", "caf\xC3\xA9", "bar"));
}

// One line per kind of finding, repeats counted; --quiet keeps the reasons only.
TEST(Report, WarningsSummariseWhatDidNotCarryOver) {
    TempFolder folder;
    // Each odd line sets off one finding: two unknown keys, four values that cannot be taken as
    // written, one setting without a place in the XML, and the unknown flags Q and Z. Show_Files=0
    // and the W of /WQ are valid and must not be mentioned.
    writeBytes(folder.file("a.txt"), "[Script]\r\n[Options]\r\nShow_Files=0\r\nColour=red\r\n"
                                     "Font=Arial\r\n\r\nOne hit=yes\r\nMax Display Chars=1,024\r\n"
                                     "Min Date Filter=someday\r\nBuffer Size=1000\r\n"
                                     "Script Loop=3\r\n"
                                     "[Search /WQ]\r\nx\r\n[Replace /Z]\r\ny\r\n"
                                     "[End of Quorvane Script]\r\n");
    // Gives the run a reason for a failure next to the warnings, so that the quiet runs have
    // something to keep.
    writeBytes(folder.file("b.txt"), "");
    const std::string a = "qvconvert: warning: " + folder.file("a.txt") + ": ";
    const std::string noNumber = " (no number right after the key and its one separator character)";
    // Each line quotes its first finding and puts the others in brackets. Of the four values, One
    // hit=yes leads and "3 more" follow.
    const std::vector<std::string> warnings = {
        a + "options line with an unknown key skipped: Colour=red (and 1 more: Font=Arial)",
        a + "option value not read as written: One hit=yes read as 0" + noNumber +
            " (and 3 more: Max Display Chars=1,024 read as 1 (the number ends at \",\"); "
            "Min Date Filter=someday read as no date; Buffer Size raised to 32768)",
        a + "unknown flag letter ignored: Q in [Search /WQ] (and 1 more: Z in [Replace /Z])",
        a + "not carried over, the XML script has no place for it: Script Loop=3",
    };
    const std::string reason = "qvconvert: " + folder.file("b.txt") + ": nothing convertible found";

    const RunResult run = runConverter({"*.txt"}, folder.path());
    std::vector<std::string> expected = warnings;
    expected.push_back(reason);
    // The summary counts files, not findings: a.txt has two unknown keys and four misread values,
    // yet each kind counts 1.
    expected.push_back("qvconvert: 1 converted, 1 of them with warnings (1 setting without place, "
                       "1 unknown option key, 1 value not as written, 1 unknown flag letter), 1 "
                       "not converted");
    EXPECT_EQ(linesOf(run.err), expected);

    // These runs convert a.txt again over the a.qvk of the run before. The mask *.txt keeps that
    // output from being listed as an input, so standard output can be compared with the first
    // run's.
    for (const char* quiet : {"-q", "--quiet"}) {
        const RunResult quietRun = runConverter({quiet, "*.txt"}, folder.path());
        // An exact match: the four warnings and the closing summary are both gone.
        EXPECT_EQ(quietRun.err, reason + "\n");
        EXPECT_EQ(quietRun.out, run.out);
        EXPECT_EQ(quietRun.exitCode, 1);
    }
}

// A read that fails part-way is no end of the file: the file is not converted, and why is told.
TEST(Report, ReadErrorIsTold) {
    // Reading the process's own memory from address 0 fails.
    const RunResult run = runConverter({"/proc/self/mem"}, "/");
    EXPECT_EQ(run.out, "/proc/self/mem could NOT be converted\nNo files were converted!\n");
    // The system's own error text follows the reason. A run of one file ends without a summary
    // line.
    EXPECT_EQ(run.err, "qvconvert: /proc/self/mem: cannot be read: Input/output error\n");
    EXPECT_EQ(run.exitCode, 1);
}

} // namespace
} // namespace qv::test
