// Runs over a folder that was converted before: --no-clobber keeps what exists, and the closing
// summary says how many files need a look; through the binary in temporary folders.
#include "support/Json.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace qv::test {
namespace {

const std::string kEnd = "[End of Quorvane Script]\r\n";
// The lines of what the binary printed, without the CR of Windows line ends.
std::vector<std::string> printedLines(std::string text) {
    std::erase(text, '\r');
    return linesOf(text);
}

// A file whose output exists is passed over, its output kept as it was: a line for it, its
// reason, "skipped" in the report, and no failure in the exit status; in a dry run the same.
TEST(NoClobber, FilesWithAnOutputArePassedOver) {
    TempFolder folder;
    writeBytes(folder.file("a.txt"), kScript);
    writeBytes(folder.file("a.qvk"), "kept");
    writeBytes(folder.file("b.txt"), kScript);
#ifndef _WIN32
    // A link there, even one that leads nowhere, is an output that exists.
    writeBytes(folder.file("c.txt"), kScript);
    ASSERT_EQ(::symlink("nowhere", folder.file("c.qvk").c_str()), 0);
#endif
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-n", "--no-clobber", "*.txt"},
          std::vector<std::string>{"-k", "--report", "log.json", "*.txt"}}) {
        const bool dry = args[0] == "-n";
        const RunResult run = runConverter(args, folder.path());
        EXPECT_EQ(run.exitCode, 0);
        std::vector<std::string> out = {folder.file("a.txt") + " could NOT be converted",
                                        folder.file("b.txt") +
                                            (dry ? " would be converted" : " was converted")};
        std::vector<std::string> err = {"qvconvert: " + folder.file("a.txt") +
                                        ": its output exists (--no-clobber)"};
#ifndef _WIN32
        out.push_back(folder.file("c.txt") + " could NOT be converted");
        err.push_back("qvconvert: " + folder.file("c.txt") + ": its output exists (--no-clobber)");
#endif
        out.push_back(dry ? "1 file(s) would be converted" : "1 file(s) converted");
        EXPECT_EQ(printedLines(run.out), out);
        EXPECT_EQ(printedLines(run.err), err);
        EXPECT_EQ(readBytes(folder.file("a.qvk")), "kept");
        EXPECT_EQ(exists(folder.file("b.qvk")), !dry);
    }
    const std::optional<JsonValue> first =
        parseJson(printedLines(readBytes(folder.file("log.json"))).at(0));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ((*first)["result"].text, "skipped");
    EXPECT_EQ((*first)["reason"].text, "its output exists (--no-clobber)");

    // Run again, every output is there: nothing is converted, and nothing failed.
    const RunResult again = runConverter({"-k", "*.txt"}, folder.path());
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(printedLines(again.out).back(), "No files were converted!");
}

// A run of several files in which one was not converted or has warnings ends with one line on
// standard error that counts them, the kinds that most files have first; a run without either,
// a run of one file and a quiet run do not.
TEST(Summary, CountsWhatNeedsALook) {
    TempFolder folder;
    const std::string expression = "[Script]\r\n[Expression]\r\nx\r\n[Search]\r\na\r\n[Replace]\r\n"
                                   "b\r\n";
    writeBytes(folder.file("bad.txt"), "");
    writeBytes(folder.file("ok.txt"), kScript);
    writeBytes(folder.file("w1.txt"), expression + kEnd);
    writeBytes(folder.file("w2.txt"), expression + "[Path]\r\nSub\\*.txt\r\n" + kEnd);
    writeBytes(folder.file("x.qvk"), "");
    const std::string kinds = "2 of them with warnings (2 expression section, 1 relative folder)";
    // In this order: each run after the first real one also lists its outputs, as skipped.
    const struct {
        std::vector<std::string> args;
        std::string summary; // empty: none
    } cases[] = {
        {{"-n", "*.*"},
         "qvconvert: 3 would be converted, " + kinds + ", 1 would not be converted, 1 skipped"},
        {{"*.*"}, "qvconvert: 3 converted, " + kinds + ", 1 not converted, 1 skipped"},
        {{"--strict", "ok.txt", "w1.txt"}, "qvconvert: 1 converted, 1 not converted"},
        {{"-q", "*.*"}, ""},
        {{"ok.txt", "x.qvk"}, ""},
        {{"bad.txt"}, ""},
    };
    for (const auto& c : cases) {
        const RunResult run = runConverter(c.args, folder.path());
        const std::vector<std::string> err = printedLines(run.err);
        const auto summaries = std::count_if(err.begin(), err.end(), [](const std::string& line) {
            return line.starts_with("qvconvert: ") && line.size() > 11 && line[11] >= '0' &&
                   line[11] <= '9';
        });
        EXPECT_EQ(summaries, c.summary.empty() ? 0 : 1) << run.err;
        if (!c.summary.empty()) {
            EXPECT_EQ(err.back(), c.summary);
        }
    }
}

} // namespace
} // namespace qv::test
