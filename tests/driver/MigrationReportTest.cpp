// The report of --report, run as a real process in temporary folders: one JSON object per line
// and per finished file, read back with a strict parser.
#include "support/Json.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// The report's lines, each parsed; a line that is not JSON fails the test.
std::vector<JsonValue> reportLines(const std::string& path) {
    const std::string text = readBytes(path);
    EXPECT_TRUE(text.empty() || text.ends_with("\n"));
    std::vector<JsonValue> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::optional<JsonValue> value = parseJson(line);
        EXPECT_TRUE(value.has_value()) << line;
        if (value) {
            lines.push_back(std::move(*value));
        }
    }
    return lines;
}

std::string orNull(const JsonValue& value) {
    return value.isNull() ? "null" : value.text;
}

// Every kind of result, names that JSON has to escape and one that is not UTF-8; warnings are
// in the report also with -q, and the members come in a fixed order. The encoding is that of
// each file read; a file not read has none.
TEST(MigrationReport, EachFileGetsOneLineWithItsResult) {
    TempFolder folder;
    TempFolder elsewhere;
    const std::string latin1 = "caf\xE9.txt";
    const std::string quoted = "say \"hi\" \\ back\x01.txt";
    writeBytes(folder.file("a.txt"), kScript);
    writeBytes(folder.file("b.txt"), "[Script]\r\n[Search /Z]\r\nx\r\n[Replace]\r\ny\r\n"
                                     "[End of Quorvane Script]\r\n");
    writeBytes(folder.file("empty.txt"), "");
    writeBytes(folder.file("done.qvk"), "<kt_qv_script/>");
    writeBytes(folder.file("job.ini"), kScript);
    writeBytes(folder.file("job.txt"), kScript);
    writeBytes(folder.file(latin1), kScript);
    writeBytes(folder.file(quoted), kScript);
    const std::string report = elsewhere.file("report.json");
    writeBytes(report, "{\"input\": \"an older report, replaced\"}\n");

    const struct {
        std::vector<std::string> args;
        const char* converted;
        const char* writtenEarlier;
    } runs[] = {
        {{"-q", "--report", report, "--codepage", "1252", "*"},
         "converted",
         " was already written for "},
        {{"*", "--report", report, "-n", "--codepage=1252"},
         "would be converted",
         " would already be made for "},
    };
    for (const auto& run : runs) {
        for (const std::string name : {"a", "b", "caf\xE9", "job", "say \"hi\" \\ back\x01"}) {
            fs::remove(folder.file(name + ".qvk"));
        }
        const RunResult result = runConverter(run.args, folder.path());
        EXPECT_EQ(result.exitCode, 1);
        const std::vector<JsonValue> lines = reportLines(report);
        ASSERT_EQ(lines.size(), 8u) << readBytes(report);
        const std::string converted = run.converted;
        // In name order, as the result lines.
        const struct {
            std::string input;
            std::string output;
            std::string result;
            std::string reason;
            std::string encoding;
            std::vector<std::string> warnings;
        } expected[] = {
            {"a.txt", "a.qvk", converted, "null", "windows-1252", {}},
            {"b.txt",
             "b.qvk",
             converted,
             "null",
             "windows-1252",
             {"unknown flag letter", "unknown flag letter ignored: Z in [Search /Z]"}},
            {latin1, "caf\xE9.qvk", converted, "null", "windows-1252", {}},
            {"done.qvk", "", "skipped", "an XML script already: not read", "null", {}},
            {"empty.txt", "", "not converted", "nothing convertible found", "null", {}},
            {"job.ini", "job.qvk", converted, "null", "windows-1252", {}},
            {"job.txt",
             "",
             "not converted",
             "its output " + folder.file("job.qvk") + run.writtenEarlier + folder.file("job.ini") +
                 " in this run",
             "null",
             {}},
            {quoted, "say \"hi\" \\ back\x01.qvk", converted, "null", "windows-1252", {}},
        };
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const JsonValue& line = lines[i];
            const auto& want = expected[i];
            SCOPED_TRACE(want.input);
            const bool notUtf8 = want.input == latin1;
            const std::vector<std::string> members =
                notUtf8
                    ? std::vector<std::string>{"input",  "input_bytes", "output",   "output_bytes",
                                               "result", "reason",      "encoding", "warnings"}
                    : std::vector<std::string>{"input",  "output",   "result",
                                               "reason", "encoding", "warnings"};
            EXPECT_EQ(line.memberOrder, members);
            // A byte that is no part of UTF-8 shows as U+FFFD; the bytes follow in hexadecimal.
            const auto shown = [notUtf8](std::string path) {
                return notUtf8 ? path.replace(path.find('\xE9'), 1, "\xEF\xBF\xBD") : path;
            };
            EXPECT_EQ(line["input"].text, shown(folder.file(want.input)));
            EXPECT_EQ(orNull(line["output"]),
                      want.output.empty() ? "null" : shown(folder.file(want.output)));
            if (notUtf8) {
                std::string hex;
                for (const char c : folder.file(latin1)) {
                    static const char kDigits[] = "0123456789abcdef";
                    const auto byte = static_cast<unsigned char>(c);
                    hex += kDigits[byte >> 4];
                    hex += kDigits[byte & 0xF];
                }
                EXPECT_EQ(line["input_bytes"].text, hex);
            }
            EXPECT_EQ(line["result"].text, want.result);
            EXPECT_EQ(orNull(line["reason"]), want.reason);
            EXPECT_EQ(orNull(line["encoding"]), want.encoding);
            std::vector<std::string> warnings;
            for (const JsonValue& warning : line["warnings"].items) {
                warnings.push_back(warning["kind"].text);
                warnings.push_back(warning["text"].text);
            }
            EXPECT_EQ(warnings, want.warnings);
        }
    }
}

// C1 controls and bidirectional overrides, in names and in a script's text: the lines and the
// report show them escaped, so that neither a terminal nor someone reading the report takes
// them for commands or reads a line in another order. A JSON reader gets each name back as it
// is; a name that is no UTF-8 keeps its bytes in hexadecimal.
TEST(MigrationReport, ControlsAndOverridesAreEscaped) {
    TempFolder folder;
    const std::string bidi = "bidi \xE2\x80\xAEtxt.exe.txt";
    const std::string csi = "csi \xC2\x9B"
                            "1A.txt";
    const std::string raw = "raw \x9B"
                            "1A.txt";
    for (const std::string& name : {bidi, csi, raw}) {
        writeBytes(folder.file(name), kScript);
    }
    writeBytes(folder.file("text.txt"), "\xEF\xBB\xBF[Script]\r\n[Options]\r\n"
                                        "Col\xE2\x81\xA6our\xC2\x9B"
                                        "1A=red\r\n"
                                        "[Search]\r\nx\r\n[Replace]\r\ny\r\n"
                                        "[End of Quorvane Script]\r\n");
    const std::string report = folder.file("report.json");

    const RunResult run = runConverter({"--report", report, "*.txt"}, folder.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{
                                    folder.file("bidi \\u202etxt.exe.txt") + " was converted",
                                    folder.file("csi \\u009b1A.txt") + " was converted",
                                    folder.file("raw \\x9b1A.txt") + " was converted",
                                    folder.file("text.txt") + " was converted",
                                    "4 file(s) converted",
                                }));
    const std::string unknownKey = "options line with an unknown key skipped: Col";
    EXPECT_EQ(run.err, "qvconvert: warning: " + folder.file("text.txt") + ": " + unknownKey +
                           "\\u2066our\\u009b1A=red\nqvconvert: 4 converted, 1 of them with "
                           "warnings (1 unknown option key)\n");

    const std::string text = readBytes(report);
    for (const std::string escape : {"\\u202e", "\\u009b", "\\u2066"}) {
        EXPECT_NE(text.find(escape), std::string::npos) << escape;
    }
    for (const std::string shown : {"\xE2\x80\xAE", "\xC2\x9B", "\x9B", "\xE2\x81\xA6"}) {
        EXPECT_EQ(text.find(shown), std::string::npos) << text;
    }
    const std::vector<JsonValue> lines = reportLines(report);
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0]["input"].text, folder.file(bidi));
    EXPECT_EQ(lines[1]["input"].text, folder.file(csi));
    EXPECT_EQ(lines[2]["input"].text, folder.file("raw \xEF\xBF\xBD"
                                                  "1A.txt"));
    EXPECT_NE(lines[2]["input_bytes"].text.find("726177209b3141"), std::string::npos);
    ASSERT_EQ(lines[3]["warnings"].items.size(), 1u);
    EXPECT_EQ(lines[3]["warnings"].items[0]["text"].text, unknownKey + "\xE2\x81\xA6our\xC2\x9B"
                                                                       "1A=red");
}

// The report is never a name an output of the run takes, nor a file that holds anything but an
// earlier report; anything but a file or a link is refused, and a link is replaced, not followed.
// Nothing is converted then, and the command line is what cannot be used.
TEST(MigrationReport, RefusesWhatItCannotWrite) {
    TempFolder folder;
    writeBytes(folder.file("a.txt"), kScript);
    writeBytes(folder.file("b.ini"), kScript);
    fs::create_directory(folder.file("sub"));
    const struct {
        std::string report;
        std::string why;
    } refused[] = {
        {"log.qvk", "its name ends in .qvk, as the outputs of a run do"},
        // A script named by mistake is kept, whether or not the run converts it.
        {"a.txt", "it holds something other than an earlier run's report, and is not replaced"},
        {"b.ini", "it holds something other than an earlier run's report, and is not replaced"},
        {"sub", "it is a folder"},
        {"sub/", "it is a folder"},
        {"/dev/null", "it is not a regular file"},
        {folder.file("missing/r.json"), "No such file or directory"},
    };
    for (const auto& c : refused) {
        const RunResult run = runConverter({"--report", c.report, "*.txt"}, folder.path());
        EXPECT_EQ(run.exitCode, 2) << c.report;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "qvconvert: " + c.report + ": cannot write the report: " + c.why + "\n");
        EXPECT_EQ(readBytes(folder.file("a.txt")), kScript);
        EXPECT_EQ(readBytes(folder.file("b.ini")), kScript);
        EXPECT_FALSE(exists(folder.file("a.qvk")));
        EXPECT_FALSE(exists(folder.file("log.qvk")));
    }

    writeBytes(folder.file("kept"), "kept");
    fs::create_symlink("kept", folder.file("link.json"));
    const RunResult run = runConverter({"--report", "link.json", "*.txt"}, folder.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(readBytes(folder.file("kept")), "kept");
    EXPECT_FALSE(fs::is_symlink(folder.file("link.json")));
    EXPECT_EQ(reportLines(folder.file("link.json")).size(), 1u);

    // A link to a folder that the user names is followed: the report goes where it leads.
    fs::create_directory_symlink(folder.file("sub"), folder.file("linked"));
    EXPECT_EQ(runConverter({"--report", "linked/r.json", "*.txt"}, folder.path()).exitCode, 0);
    EXPECT_EQ(reportLines(folder.file("sub/r.json")).size(), 1u);
}

// The report is private whatever the umask: it quotes scripts (an [Options] line with a
// password) and names files in folders other users may not list. An earlier report of that
// name, perhaps another user's in a shared folder, is replaced by a new file: it lends the report
// neither its owner nor its permissions, and keeps its content.
TEST(MigrationReport, IsANewFileOnlyItsOwnerReads) {
    TempFolder folder;
    writeBytes(folder.file("a.txt"), kScript);
    for (const mode_t umask : {mode_t{022}, mode_t{0}, mode_t{077}}) {
        SCOPED_TRACE(umask);
        writeBytes(folder.file("old.json"), "{\"input\": \"old\"}\n");
        ASSERT_EQ(::chmod(folder.file("old.json").c_str(), 0666), 0);
        fs::remove(folder.file("other name"));
        fs::create_hard_link(folder.file("old.json"), folder.file("other name"));
        if (runningAsRoot()) {
            ASSERT_EQ(::chown(folder.file("old.json").c_str(), kUnprivilegedId, kUnprivilegedId),
                      0);
        }
        RunOptions options;
        options.umask = umask;
        ASSERT_EQ(runConverter({"--report", "old.json", "*.txt"}, folder.path(), options).exitCode,
                  0);
        struct stat report {};
        ASSERT_EQ(::stat(folder.file("old.json").c_str(), &report), 0);
        EXPECT_EQ(report.st_uid, ::geteuid());
        EXPECT_EQ(report.st_mode & 07777, 0600u);
        EXPECT_EQ(readBytes(folder.file("other name")), "{\"input\": \"old\"}\n");
        EXPECT_EQ(reportLines(folder.file("old.json")).size(), 1u);
    }
}

// The report is never an input of its own run: a mask that matches it passes over it without a
// line, on the first run as on the next; what its name held before is never read as a script.
// Another name of the file it replaces keeps that file, which is converted.
TEST(MigrationReport, IsNeverAnInputOfItsOwnRun) {
    TempFolder folder;
    writeBytes(folder.file("a.txt"), kScript);
    for (const char* run : {"first", "again"}) {
        SCOPED_TRACE(run);
        const RunResult result = runConverter({"--report", "report.json", "*.*"}, folder.path());
        const std::string skipped =
            std::string(run) == "again" ? folder.file("a.qvk") + " could NOT be converted\n" : "";
        EXPECT_EQ(result.out,
                  skipped + folder.file("a.txt") + " was converted\n1 file(s) converted\n");
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(reportLines(folder.file("report.json")).size(),
                  std::string(run) == "again" ? 2u : 1u);
    }

    // A report whose name the mask matches is passed over too.
    fs::create_hard_link(folder.file("a.txt"), folder.file("hard.txt"));
    const RunResult result = runConverter({"--report", "b.txt", "*.txt"}, folder.path());
    EXPECT_EQ(result.out, folder.file("a.txt") + " was converted\n" + folder.file("hard.txt") +
                              " was converted\n2 file(s) converted\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(exists(folder.file("b.qvk")));
    EXPECT_EQ(reportLines(folder.file("b.txt")).size(), 2u);

    // Named by another path, or as its hard link's other name, the file is still the report.
    const RunResult other = runConverter({"--report", "./b.txt", "*.txt"}, folder.path());
    EXPECT_EQ(other.out, result.out);
    const RunResult onlyTheReport = runConverter({"--report", "b.txt", "b.txt"}, folder.path());
    EXPECT_EQ(onlyTheReport.out, "No files found for: " + folder.file("b.txt") + "\n");
    EXPECT_EQ(onlyTheReport.exitCode, 1);
}

// A report that cannot be written to the end (here: past a file-size limit) is told of once; the
// run goes on, converts every file and ends with the status of a run that did not all succeed.
TEST(MigrationReport, WriteFailureIsToldOnceAndFailsTheRun) {
    TempFolder folder;
    TempFolder elsewhere;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) {
        writeBytes(folder.file(name), kScript);
    }
    RunOptions options;
    options.fileSizeLimit = 400; // two lines of the report, and every output
    const std::string report = elsewhere.file("report.json");
    const RunResult run = runConverter({"--report", report, "*.txt"}, folder.path(), options);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.ends_with("5 file(s) converted\n")) << run.out;
    EXPECT_EQ(run.err, "qvconvert: " + report + ": cannot write the report: File too large\n");
    EXPECT_EQ(reportLines(report).size(), 2u);
}

} // namespace
} // namespace qv::test
