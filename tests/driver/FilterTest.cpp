// "-" converts the script on standard input to standard output, as a filter; through the binary
// in temporary folders.
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

const std::string kEnd = "[End of Quorvane Script]\r\n";

std::string repeated(const std::string& text, std::size_t times) {
    std::string all;
    for (std::size_t n = 0; n < times; ++n) {
        all += text;
    }
    return all;
}

// Each example, a script with warnings and a file of line pairs that is read twice come out of the
// filter as the bytes a conversion of the file writes; the warnings name standard input where they
// name the file.
TEST(Filter, WritesTheBytesAFileConversionWrites) {
    TempFolder folder;
    std::vector<std::string> scripts = {
        "[Script]\r\n[Expression]\r\nsum=a+b\r\n[Search /Q]\r\na\r\n[Replace]\r\nb\r\n[Path]\r\n"
        "Sub\\*.txt\r\n" +
            kEnd,
        "one\r\nuno\r\ntwo\r\ndos\r\n",
        // Past the first window, a byte that is no UTF-8 sends the reader back to the start.
        std::string(100000, 'a') + "\r\nb\r\nc\xE9\r\nd\r\n",
        // The same after more than a saver's buffer of document: what went to the scratch file
        // is dropped.
        repeated("search\r\nreplace\r\n", 40000) + "c\xE9\r\nd\r\n",
    };
    for (const auto& entry : fs::directory_iterator(QV_EXAMPLES_DIR)) {
        if (entry.path().extension() == ".txt") {
            scripts.push_back(readBytes(entry.path().string()));
        }
    }
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        const std::string& script = scripts[i];
        writeBytes(folder.file("in.txt"), script);
        const RunResult file = runConverter({"in.txt"}, folder.path());
        ASSERT_EQ(file.exitCode, 0) << i << file.err;
        std::string warnings = file.err;
        for (std::size_t at; (at = warnings.find(folder.file("in.txt"))) != std::string::npos;) {
            warnings.replace(at, folder.file("in.txt").size(), "standard input");
        }
        std::vector<RunOptions> inputs(1);
        inputs[0].inputFile = folder.file("in.txt");
#ifndef _WIN32
        inputs.push_back(inputs[0]);
        inputs[1].inputThroughPipe = true;
#endif
        for (const RunOptions& input : inputs) {
            const RunResult run = runConverter({"-"}, folder.path(), input);
            EXPECT_EQ(run.exitCode, 0) << i;
            EXPECT_TRUE(run.out == readBytes(folder.file("in.qvk"))) << i;
            EXPECT_EQ(run.err, warnings) << i;
        }
    }
}

// A script that does not convert puts nothing on standard output, nor does a dry run; the exit
// status is that of a run over one file. Quiet, a warned script is converted without a word.
TEST(Filter, WritesNothingButAWholeScript) {
    TempFolder folder;
    const std::string warned =
        "[Script]\r\n[Expression]\r\nx\r\n[Search]\r\na\r\n[Replace]\r\nb\r\n" + kEnd;
    const struct {
        std::string script;
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    } cases[] = {
        {"", {"-"}, 1, "qvconvert: standard input: nothing convertible found"},
        // The NUL comes after the first window's worth of line pairs.
        {std::string(70000, 'a') + "\r\nb\r\n" + std::string(1, '\0') + "\r\n",
         {"-"},
         1,
         "qvconvert: standard input: a binary file, no script (its text holds a NUL character)"},
        {warned,
         {"--strict", "-"},
         1,
         "qvconvert: standard input: not converted under --strict: an [Expression] section, not "
         "carried over: the XML script has no place for it"},

        {"[Script]\r\n[Search]\r\na\r\n[Replace]\r\nb\r\n" + kEnd, {"-n", "-"}, 0, ""},
    };
    for (const auto& c : cases) {
        writeBytes(folder.file("in.txt"), c.script);
        RunOptions input;
        input.inputFile = folder.file("in.txt");
        const RunResult run = runConverter(c.args, folder.path(), input);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.err;
        EXPECT_EQ(run.out, "") << c.err;
        EXPECT_EQ(run.err, c.err.empty() ? c.err : c.err + kLineEnd);
    }
    writeBytes(folder.file("in.txt"), warned);
    RunOptions input;
    input.inputFile = folder.file("in.txt");
    const RunResult quiet = runConverter({"-q", "-"}, folder.path(), input);
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_NE(quiet.out.find("<search_string>a</search_string>"), std::string::npos);
}

// Nothing that lists, keeps or records files goes with standard input, and no mask does: the
// command line is refused, and nothing is converted.
TEST(Filter, CombinationsThatNeedFilesAreRefused) {
    TempFolder folder;
    writeBytes(folder.file("a.txt"), "[Script]\r\n[Search]\r\na\r\n[Replace]\r\nb\r\n" + kEnd);
    const struct {
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {{"-", "a.txt"}, "'-' (standard input) is converted alone: give no other mask with it"},
        {{"-", "--", "-"}, "'-' (standard input) is converted alone: give no other mask with it"},
        {{"-r", "-"}, "'-' (standard input) has no subfolders: -r is for masks"},
        {{"-", "--follow-links"}, "'-' (standard input) is no link: --follow-links is for masks"},
        {{"-", "--no-clobber"},
         "'-' (standard input) has no output file to keep: --no-clobber is for masks"},
        {{"--report", "log.json", "-"},
         "'-' (standard input) is no file to record: --report is for masks"},
        {{"-o", ".", "-"},
         "'-' (standard input) is written to standard output: --output-dir is for masks"},
    };
    for (const auto& c : cases) {
        RunOptions input;
        input.inputFile = folder.file("a.txt");
        const RunResult run = runConverter(c.args, folder.path(), input);
        EXPECT_EQ(run.exitCode, 2) << c.reason;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "qvconvert: " + c.reason + "; see qvconvert --help" + kLineEnd);
    }
    EXPECT_FALSE(exists(folder.file("a.qvk")));
    EXPECT_FALSE(exists(folder.file("log.json")));
}

} // namespace
} // namespace qv::test
