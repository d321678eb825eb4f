// qvconvert.exe run as a real process in temporary folders. Its output goes to a file, so the
// lines are UTF-8, and the C runtime ends them with CR LF.
#include "support/Json.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <windows.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// A script whose only content is a [Path block holding `block`.
std::string pathScript(const std::string& block) {
    return "[Script]\r\n[Path]\r\n" + block + "\r\n[End of Quorvane Script]\r\n";
}

// The printed lines in their order, each without its CR LF; a line not ended by CR LF is kept
// with what it has.
std::vector<std::string> crLfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.ends_with('\r')) {
            line.pop_back();
        } else {
            line += "<no CR>";
        }
        lines.push_back(line);
    }
    return lines;
}

// The text of the <path> element of an XML script.
std::string pathElement(const std::string& document) {
    const std::size_t start = document.find("<path>");
    const std::size_t end = document.find("</path>");
    if (start == std::string::npos || end == std::string::npos) {
        return "(no path in: " + document + ")";
    }
    return document.substr(start + 6, end - start - 6);
}

TEST(WindowsCommand, UsageHelpAndNoFilesLines) {
    TempFolder folder;
    RunResult usage = runConverter({}, folder.path());
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(usage.out.starts_with("Usage is: ")) << usage.out;
    EXPECT_TRUE(usage.out.ends_with("qvconvert.exe <fileMask>\r\n")) << usage.out;
    EXPECT_EQ(usage.err, "qvconvert: see qvconvert --help\r\n");

    // "/?", "/h" and "/help" ask for help as of every Windows command, which lists both forms
    // of each option; the exit status of an interrupt is 1.
    for (const char* asked : {"--help", "/?", "/h", "/HELP"}) {
        RunResult help = runConverter({"*.txt", asked}, folder.path());
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_NE(help.out.find("qvconvert -n C:\\Scripts\\*.txt "), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("or the report could not be written to the end; 2 when the "
                                "command line\r\ncannot be used (also a report that cannot be "
                                "created, or an output folder\r\nthat cannot be opened); 1 when "
                                "Ctrl-C"),
                  std::string::npos)
            << help.out;
        for (const char* shown :
             {"qvconvert -h | /? | --version", "  /n, -n, --dry-run  ", "  /utf8, --utf8  ",
              "  /report FILE, --report FILE\r\n", "  /follow-links, --follow-links\r\n",
              "  /?, /h, -h, --help\r\n", "  /k, -k, --no-clobber\r\n",
              "slash and its long name (/dry-run"}) {
            EXPECT_NE(help.out.find(shown), std::string::npos) << shown << help.out;
        }
    }
    RunResult unknown = runConverter({"-n", "-x", "*.txt"}, folder.path());
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "qvconvert: unknown option '-x'; see qvconvert --help\r\n");

    for (const char* bad : {"/x", "/report2", "/N/"}) {
        RunResult slash = runConverter({bad}, folder.path());
        if (std::string(bad) == "/N/") {
            // A further slash makes it a path (of the current drive's root).
            EXPECT_EQ(slash.err.find("unknown option"), std::string::npos) << slash.err;
            continue;
        }
        EXPECT_EQ(slash.exitCode, 2) << bad;
        EXPECT_EQ(slash.err,
                  "qvconvert: unknown option '" + std::string(bad) + "'; see qvconvert --help\r\n");
    }

    // A missing folder: one line on standard error.
    const std::string missing = folder.file("missing");
    RunResult none = runConverter({missing + "\\*.txt"}, folder.path());
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "qvconvert: " + missing + ": no such folder\r\n");
}

// Masks in the order given, each file once; a dry run prints what the run then does, with
// "would be", and writes nothing; recursion leaves hidden folders out.
TEST(WindowsCommand, SeveralMasksDryRunAndRecursion) {
    TempFolder folder;
    for (const char* name : {"b.txt", "a.txt", "JOB.ini", "sub\\c.txt", "Hid\\h.txt"}) {
        fs::create_directories(systemPath(folder.file(name)).parent_path());
        writeBytes(folder.file(name), kScript);
    }
    ASSERT_TRUE(SetFileAttributesW(systemPath(folder.file("Hid")).c_str(),
                                   FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
    writeBytes(folder.file("ro.txt"), kScript);
    writeBytes(folder.file("ro.qvk"), "old output");
    ASSERT_TRUE(
        SetFileAttributesW(systemPath(folder.file("ro.qvk")).c_str(), FILE_ATTRIBUTE_READONLY));
    const std::vector<std::string> masks = {"B.TXT", "*.txt", "job.*", "none.txt", "-r"};

    const RunResult dry = runConverter(
        [&] {
            std::vector<std::string> args = masks;
            args.push_back("--dry-run");
            return args;
        }(),
        folder.path());
    EXPECT_FALSE(exists(folder.file("a.qvk")));
    EXPECT_FALSE(exists(folder.file("sub\\c.qvk")));
    const RunResult run = runConverter(masks, folder.path());

    const auto lines = [&folder](const std::string& done) {
        return folder.file("b.txt") + done + folder.file("a.txt") + done + folder.file("ro.txt") +
               " could NOT be converted\r\n" + folder.file("sub\\c.txt") + done +
               folder.file("JOB.ini") + done + "No files found for: " + folder.file("none.txt") +
               "\r\n";
    };
    EXPECT_EQ(dry.out, lines(" would be converted\r\n") + "4 file(s) would be converted\r\n");
    EXPECT_EQ(run.out, lines(" was converted\r\n") + "4 file(s) converted\r\n");
    const std::string reasons = "qvconvert: " + folder.file("ro.txt") + ": cannot write " +
                                folder.file("ro.qvk") +
                                ": it is read-only\r\nqvconvert: see qvconvert --help\r\n";
    EXPECT_EQ(dry.err, reasons + "qvconvert: 4 would be converted, 1 would not be converted\r\n");
    EXPECT_EQ(run.err, reasons + "qvconvert: 4 converted, 1 not converted\r\n");
    EXPECT_EQ(dry.exitCode, 1);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(exists(folder.file("Hid\\h.qvk")));

    // Every mask is listed before the first file is converted: the outputs of this run are
    // no inputs of it.
    for (const char* name : {"a.qvk", "b.qvk", "JOB.qvk"}) {
        fs::remove(systemPath(folder.file(name)));
    }
    const RunResult outputs = runConverter({"a.txt", "*.qvk"}, folder.path());
    EXPECT_EQ(outputs.out, folder.file("a.txt") + " was converted\r\n" + folder.file("ro.qvk") +
                               " could NOT be converted\r\n1 file(s) converted\r\n");

    // job.txt and JOB.ini make one output on Windows, also when it is not there yet.
    writeBytes(folder.file("job.txt"), kScript);
    fs::remove(systemPath(folder.file("JOB.qvk")));
    const RunResult both = runConverter({"-n", "job.txt", "job.ini"}, folder.path());
    EXPECT_EQ(both.out, folder.file("job.txt") + " would be converted\r\n" +
                            folder.file("JOB.ini") + " could NOT be converted\r\n" +
                            "1 file(s) would be converted\r\n");
}

// /o writes the outputs into another tree at the places of their inputs, folders made as needed,
// the same bytes as beside their inputs; an output folder within the tree read is not read; a
// file where a folder would go leaves the files for it unconverted; a dry run makes no folder.
TEST(WindowsCommand, OutputDirMirrorsTheTree) {
    TempFolder folder;
    for (const char* name :
         {"src\\a.txt", "src\\sub\\deep\\c.txt", "src\\file\\d.txt", "src\\out\\old.txt"}) {
        fs::create_directories(systemPath(folder.file(name)).parent_path());
        writeBytes(folder.file(name), kScript);
    }
    writeBytes(folder.file("src\\out\\file"), "a file where a folder would go");

    const RunResult dry =
        runConverter({"/n", "/r", "--output-dir=src\\out", "src\\*.txt"}, folder.path());
    EXPECT_EQ(dry.out, "src\\a.txt would be converted to src\\out\\a.qvk\r\n"
                       "src\\file\\d.txt could NOT be converted\r\n"
                       "src\\sub\\deep\\c.txt would be converted to src\\out\\sub\\deep\\c.qvk\r\n"
                       "2 file(s) would be converted\r\n");
    EXPECT_FALSE(exists(folder.file("src\\out\\sub")));

    const RunResult run = runConverter({"/R", "/O", "src\\out", "src\\*.txt"}, folder.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "src\\a.txt was converted to src\\out\\a.qvk\r\n"
                       "src\\file\\d.txt could NOT be converted\r\n"
                       "src\\sub\\deep\\c.txt was converted to src\\out\\sub\\deep\\c.qvk\r\n"
                       "2 file(s) converted\r\n");
    EXPECT_TRUE(run.err.starts_with(
        "qvconvert: src\\file\\d.txt: its output folder src\\out\\file cannot be made: "))
        << run.err;
    EXPECT_FALSE(exists(folder.file("src\\out\\out\\old.qvk")));
    EXPECT_FALSE(exists(folder.file("src\\a.qvk")));

    ASSERT_EQ(runConverter({"src\\a.txt", "src\\sub\\deep\\c.txt"}, folder.path()).exitCode, 0);
    EXPECT_EQ(readBytes(folder.file("src\\out\\a.qvk")), readBytes(folder.file("src\\a.qvk")));
    EXPECT_EQ(readBytes(folder.file("src\\out\\sub\\deep\\c.qvk")),
              readBytes(folder.file("src\\sub\\deep\\c.qvk")));
}

// Hidden files are not listed, a read-only output is not replaced, any name is converted and
// shown, a percent sign is printed as it is, and the mask's letter case does not count.
// The hints paste into cmd: double quotes, no separator doubled, no backslash before a closing
// quote (cmd's programs read \" as a quote inside the text), and a drive alone is the drive's
// current folder. A hidden file named exactly is not converted, and a line says why.
TEST(WindowsCommand, HintsSayHowToNameTheFiles) {
    TempFolder folder;
    fs::create_directory(folder.file("scripts"));
    writeBytes(folder.file("Hidden.txt"), kScript);
    ASSERT_TRUE(
        SetFileAttributesW(systemPath(folder.file("Hidden.txt")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    const std::string drive = folder.path().substr(0, 2);
    const std::string seeHelp = "qvconvert: see qvconvert --help\r\n";
    const struct {
        std::string argument;
        std::string out;
        std::string err;
    } cases[] = {
        {"scripts", folder.file("scripts"),
         "qvconvert: scripts is a folder: to convert its files use \"scripts\\*.txt\" or "
         "\"scripts\\*.*\"\r\n"},
        {drive, drive,
         "qvconvert: " + drive + " is a folder: to convert its files use \"" +
             folder.file("*.txt") + "\" or \"" + folder.file("*.*") + "\"\r\n"},
        {"hidden.TXT", folder.file("hidden.TXT"),
         "qvconvert: " + folder.file("hidden.TXT") +
             " is hidden, and hidden files are not converted: clear its hidden and system "
             "attributes (attrib -h -s \"" +
             folder.file("hidden.TXT") + "\") to convert it\r\n"},
    };
    for (const auto& c : cases) {
        RunResult run = runConverter({c.argument}, folder.path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "No files found for: " + c.out + "\r\n");
        EXPECT_EQ(run.err, c.err + seeHelp);
    }
    EXPECT_FALSE(exists(folder.file("Hidden.qvk")));
}

// Slash options as every Windows command takes them, letter case ignored: "/n" is a dry run,
// not a mask after a conversion.
TEST(WindowsCommand, SlashOptionsAreOptions) {
    TempFolder folder;
    writeBytes(folder.file("a.txt"), kScript);
    fs::create_directory(systemPath(folder.file("sub")));
    writeBytes(folder.file("sub\\b.txt"), kScript);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"/n", "*.txt"},
                                                 {"*.txt", "/DRY-RUN"},
                                                 {"/N", "/R", "/q", "*.txt"},
                                                 {"/utf8", "/Dry-Run", "*.txt"}}) {
        RunResult run = runConverter(args, folder.path());
        EXPECT_EQ(run.exitCode, 0) << args[0];
        EXPECT_TRUE(run.out.starts_with(folder.file("a.txt") + " would be converted\r\n"))
            << run.out;
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(exists(folder.file("a.qvk")));
    }
    // After "--" it is a mask again: the file n of the current drive's root, shown with its
    // drive.
    RunResult mask = runConverter({"--", "/n"}, folder.path());
    EXPECT_EQ(mask.exitCode, 1);
    EXPECT_EQ(mask.out, "No files found for: " + folder.path().substr(0, 2) + "\\n\r\n");
}

// "X:name" is a name in the current folder of drive X; "/" separates folders as "\" does; the
// lines show the folder the files were found in.
TEST(WindowsCommand, DriveRelativeMasksAndForwardSlashes) {
    TempFolder folder;
    writeBytes(folder.file("a.txt"), kScript);
    fs::create_directory(systemPath(folder.file("sub")));
    writeBytes(folder.file("sub\\b.txt"), kScript);
    const std::string drive = folder.path().substr(0, 2);
    std::string forward = folder.path();
    std::replace(forward.begin(), forward.end(), '\\', '/');
    const struct {
        std::string mask;
        std::string listed;
    } cases[] = {
        {drive + "a*.txt", folder.file("a.txt")},
        {drive + "sub\\*.txt", drive + "sub\\b.txt"},
        {drive + "sub/*.txt", drive + "sub\\b.txt"},
        {"sub/", "sub\\b.txt"},
        {forward + "/a.txt", folder.file("a.txt")},
        {forward + "/sub/*.*", folder.file("sub\\b.txt")},
        // From the current drive's root: shown with the drive.
        {folder.path().substr(2) + "\\a*.txt", folder.file("a.txt")},
        {forward.substr(2) + "/sub/b.txt", folder.file("sub\\b.txt")},
    };
    for (const auto& c : cases) {
        RunResult run = runConverter({"-n", c.mask}, folder.path());
        EXPECT_EQ(run.exitCode, 0) << c.mask << run.err;
        EXPECT_EQ(run.out, c.listed + " would be converted\r\n1 file(s) would be converted\r\n")
            << c.mask;
    }
}

// The report under Windows: JSON lines (ended by LF alone), backslashes escaped.
TEST(WindowsCommand, ReportHasOneJsonLinePerFile) {
    TempFolder folder;
    writeBytes(folder.file("a.txt"), kScript);
    writeBytes(folder.file("empty.txt"), "");
    const std::string nonLatin = "\xCE\xA9.txt"; // Ω.txt
    writeBytes(folder.file(nonLatin), kScript);
    RunResult run = runConverter({"/Report", "report.json", "*.txt"}, folder.path());
    EXPECT_EQ(run.exitCode, 1);
    const std::string text = readBytes(folder.file("report.json"));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::optional<JsonValue> value = parseJson(line);
        ASSERT_TRUE(value.has_value()) << line;
        lines.push_back({(*value)["input"].text,
                         (*value)["output"].isNull() ? "null" : (*value)["output"].text,
                         (*value)["result"].text});
    }
    EXPECT_EQ(lines, (std::vector<std::vector<std::string>>{
                         {folder.file("a.txt"), folder.file("a.qvk"), "converted"},
                         {folder.file("empty.txt"), "null", "not converted"},
                         {folder.file(nonLatin), folder.file("\xCE\xA9.qvk"), "converted"},
                     }));
}

// A C1 control or a bidirectional override in a name or in a script's text is shown escaped,
// on the lines and in the report; a JSON reader gets the name back as it is.
TEST(WindowsCommand, ControlsAndOverridesAreEscaped) {
    TempFolder folder;
    const std::string bidi = "bidi \xE2\x80\xAEtxt.exe.txt";
    const std::string csi = "csi \xC2\x9B"
                            "1A.txt";
    writeBytes(folder.file(bidi), kScript);
    writeBytes(folder.file(csi), kScript);
    writeBytes(folder.file("text.txt"),
               "\xEF\xBB\xBF[Script]\r\n[Options]\r\nCol\xE2\x81\xA6our=red\r\n"
               "[Search]\r\nx\r\n[Replace]\r\ny\r\n"
               "[End of Quorvane Script]\r\n");
    RunResult run = runConverter({"/Report", "report.json", "*.txt"}, folder.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(crLfLines(run.out), (std::vector<std::string>{
                                      folder.file("bidi \\u202etxt.exe.txt") + " was converted",
                                      folder.file("csi \\u009b1A.txt") + " was converted",
                                      folder.file("text.txt") + " was converted",
                                      "3 file(s) converted",
                                  }));
    EXPECT_EQ(crLfLines(run.err),
              (std::vector<std::string>{"qvconvert: warning: " + folder.file("text.txt") +
                                            ": options line with an unknown key skipped: "
                                            "Col\\u2066our=red",
                                        "qvconvert: 3 converted, 1 of them with warnings (1 "
                                        "unknown option key)"}));
    const std::string text = readBytes(folder.file("report.json"));
    EXPECT_EQ(text.find("\xC2\x9B"), std::string::npos) << text;
    EXPECT_EQ(text.find("\xE2\x80\xAE"), std::string::npos) << text;
    std::vector<std::string> inputs;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::optional<JsonValue> value = parseJson(line);
        ASSERT_TRUE(value.has_value()) << line;
        inputs.push_back((*value)["input"].text);
    }
    EXPECT_EQ(inputs, (std::vector<std::string>{folder.file(bidi), folder.file(csi),
                                                folder.file("text.txt")}));
}

// The system matches the masks; the files come in name order, letter case ignored.
TEST(WindowsCommand, FilesComeInNameOrder) {
    TempFolder folder;
    for (const char* name : {"JOB.TXT", "c.txt", "Notes", "a.Txt", "B.txt"}) {
        writeBytes(folder.file(name), kScript);
    }
    std::string expected;
    for (const char* name : {"a.Txt", "B.txt", "c.txt", "JOB.TXT", "Notes"}) {
        expected += folder.file(name) + " was converted\r\n";
    }
    EXPECT_EQ(runConverter({"*.*"}, folder.path()).out, expected + "5 file(s) converted\r\n");
}

TEST(WindowsCommand, BatchWithHiddenReadOnlyAndNonLatinNames) {
    TempFolder folder;
    const std::string nonLatin =
        "\xCE\xA9\xD0\xBC\xD0\xB5\xD0\xB3\xD0\xB0 \xE6\x97\xA5"; // Ωмега 日
    for (const std::string& name :
         {std::string("a.txt"), std::string("Hidden.txt"), std::string("ro.txt"), nonLatin + ".txt",
          std::string("100%d.TXT")}) {
        writeBytes(folder.file(name), kScript);
    }
    ASSERT_TRUE(
        SetFileAttributesW(systemPath(folder.file("Hidden.txt")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    writeBytes(folder.file("ro.qvk"), "old output");
    ASSERT_TRUE(
        SetFileAttributesW(systemPath(folder.file("ro.qvk")).c_str(), FILE_ATTRIBUTE_READONLY));

    RunResult run = runConverter({folder.path() + "\\*.Txt"}, folder.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(crLfLines(run.out), (std::vector<std::string>{
                                      folder.file("100%d.TXT") + " was converted",
                                      folder.file("a.txt") + " was converted",
                                      folder.file("ro.txt") + " could NOT be converted",
                                      folder.file(nonLatin + ".txt") + " was converted",
                                      "3 file(s) converted",
                                  }));
    EXPECT_EQ(readBytes(folder.file(nonLatin + ".qvk")), readBytes(folder.file("a.qvk")));
    EXPECT_FALSE(exists(folder.file("Hidden.qvk")));
    EXPECT_EQ(readBytes(folder.file("ro.qvk")), "old output");
    EXPECT_EQ(run.err, "qvconvert: " + folder.file("ro.txt") + ": cannot write " +
                           folder.file("ro.qvk") +
                           ": it is read-only\r\nqvconvert: 3 converted, 1 not converted\r\n");
}

TEST(WindowsCommand, PathBlocksUseTheDrivesCurrentFolders) {
    TempFolder folder;
    fs::create_directory(folder.file("Sub"));
    writeBytes(folder.file("perdrive.txt"), pathScript("Q:;*.txt"));
    writeBytes(folder.file("rootonly.txt"), pathScript("R:;*.txt"));
    // "Sub" is entered to resolve it; the next file must not see it entered.
    writeBytes(folder.file("relative1.txt"), pathScript("Sub\\*.txt"));
    writeBytes(folder.file("relative2.txt"), pathScript("*.ini"));

    RunResult run = runConverter({"*.txt"}, folder.path(), {"=Q:=Q:\\Work\\Old"});
    EXPECT_TRUE(run.out.ends_with("4 file(s) converted\r\n")) << run.out;
    EXPECT_EQ(pathElement(readBytes(folder.file("perdrive.qvk"))), "Q:\\Work\\Old\\");
    EXPECT_EQ(pathElement(readBytes(folder.file("rootonly.qvk"))), "R:\\");
    const std::string sub = pathElement(readBytes(folder.file("relative1.qvk")));
    const std::string current = pathElement(readBytes(folder.file("relative2.qvk")));
    EXPECT_EQ(sub, current + "Sub\\");
    EXPECT_TRUE(current.ends_with(fs::path(folder.path()).filename().string() + "\\")) << current;
}

// Scripts without a byte-order mark are read in the system's ANSI code page, with a byte-order
// mark in UTF-8. Under Wine the code page follows the locale of the process, which the converter
// inherits from the test: the tests run in the Western one, and once more in the Russian one
// with QV_EXPECT_CODE_PAGE=1251 (see CMakeLists.txt).
TEST(WindowsCommand, AnsiScriptsFollowTheSystemCodePage) {
    const char* expected = std::getenv("QV_EXPECT_CODE_PAGE");
    const unsigned codePage = GetACP();
    EXPECT_EQ(codePage, expected != nullptr ? std::stoul(expected) : 1252u);
    ASSERT_TRUE(codePage == 1252 || codePage == 1251) << codePage;

    TempFolder folder;
    const std::string ansi = "[Script]\r\n[Search]\r\n\xC0\xFF\r\n[Replace]\r\nx\r\n"
                             "[End of Quorvane Script]\r\n";
    writeBytes(folder.file("ansi.txt"), ansi);
    writeBytes(folder.file("utf8.txt"), "\xEF\xBB\xBF" + ansi);

    RunResult run = runConverter({"*.txt"}, folder.path());
    EXPECT_TRUE(run.out.ends_with("2 file(s) converted\r\n")) << run.out;
    const std::string text = codePage == 1251 ? "\xD0\x90\xD1\x8F"  // U+0410 U+044F
                                              : "\xC3\x80\xC3\xBF"; // U+00C0 U+00FF
    EXPECT_NE(
        readBytes(folder.file("ansi.qvk")).find("<search_string>" + text + "</search_string>"),
        std::string::npos);
    EXPECT_NE(readBytes(folder.file("utf8.qvk"))
                  .find("<search_string>\xEF\xBF\xBD\xEF\xBF\xBD</search_string>"),
              std::string::npos);
}

TEST(WindowsCommand, DeviceNamesAreNeverConverted) {
    TempFolder folder;
    for (const char* device : {"NUL", "CON", "nul.txt"}) {
        RunResult run = runConverter({device}, folder.path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out.find(" was converted"), std::string::npos) << device << run.out;
    }
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

// A tree deeper than the 260 characters plain paths allow: its files are listed, read and
// replaced, and a report written there, named in the lines as the user gave them (also with
// "..") and converted byte for byte as anywhere else.
TEST(WindowsCommand, TreesBeyondTheOldPathLimit) {
    TempFolder folder;
    writeBytes(folder.file("s.txt"), kScript);
    ASSERT_EQ(runConverter({"s.txt"}, folder.path()).exitCode, 0);
    const std::string expected = readBytes(folder.file("s.qvk"));

    std::string relative = "deep";
    for (char name = 'a'; name < 'm'; ++name) {
        relative += "\\" + std::string(30, name);
    }
    const std::string deep = folder.file(relative);
    ASSERT_GT(deep.size(), 300u);
    fs::create_directories(systemPath(deep));
    writeBytes(deep + "\\s.txt", kScript);

    const RunResult recursive = runConverter({"-r", "deep\\*.txt"}, folder.path());
    EXPECT_EQ(recursive.out, relative + "\\s.txt was converted\r\n1 file(s) converted\r\n");
    EXPECT_EQ(recursive.exitCode, 0) << recursive.err;
    EXPECT_EQ(readBytes(deep + "\\s.qvk"), expected);

    // Named through "..", its output replaced, a report beside it.
    fs::remove(systemPath(deep + "\\s.qvk"));
    writeBytes(deep + "\\s.qvk", "old output");
    const std::string viaParent = deep + "\\..\\" + std::string(30, 'l') + "\\S.TXT";
    const std::string report = deep + "\\report.json";
    const RunResult named = runConverter({viaParent, "--report", report}, folder.path());
    const std::string shown = deep + "\\..\\" + std::string(30, 'l') + "\\s.txt";
    EXPECT_EQ(named.out, shown + " was converted\r\n1 file(s) converted\r\n");
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(readBytes(deep + "\\s.qvk"), expected);
    std::string reported = readBytes(report);
    ASSERT_TRUE(reported.ends_with('\n')) << reported;
    reported.pop_back();
    const std::optional<JsonValue> line = parseJson(reported);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ((*line)["input"].text, shown);
    EXPECT_EQ((*line)["result"].text, "converted");
}

// The executable's manifest, which the system reads when it starts the program: long paths,
// and the Windows versions from 7 on.
TEST(WindowsCommand, ManifestDeclaresLongPathsAndTheWindowsVersions) {
    const HMODULE program =
        LoadLibraryExW(systemPath(QV_BINARY_PATH).c_str(), nullptr,
                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr);
    const HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    const HGLOBAL loaded = LoadResource(program, found);
    ASSERT_NE(loaded, nullptr);
    const std::string manifest(static_cast<const char*>(LockResource(loaded)),
                               SizeofResource(program, found));
    FreeLibrary(program);
    EXPECT_NE(manifest.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                            "WindowsSettings\">true</longPathAware>"),
              std::string::npos)
        << manifest;
    for (const char* windows :
         {"35138b9a-5d96-4fbd-8e2d-a2440225f93a", "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
          "1f676c76-80e1-4239-95bb-83d0f6d0da78", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) {
        EXPECT_NE(manifest.find("<supportedOS Id=\"{" + std::string(windows) + "}\"/>"),
                  std::string::npos)
            << windows;
    }
}

// The reasons and warnings on standard error, and the exit status: an XML script passed over
// does not count against it, a failure does; --quiet keeps the reasons only. Two inputs whose
// outputs differ only in letter case make one output on Windows.
TEST(WindowsCommand, ReasonsWarningsAndExitStatus) {
    TempFolder folder;
    writeBytes(folder.file("loop.txt"),
               "[Script]\r\n[Options]\r\nScript Loop=3\r\n[Search]\r\nold\r\n[Replace]\r\nnew\r\n"
               "[End of Quorvane Script]\r\n");
    writeBytes(folder.file("done.qvk"), "<kt_qv_script/>");
    const std::string warning = "qvconvert: warning: " + folder.file("loop.txt") +
                                ": not carried over, the XML script has no place for it: "
                                "Script Loop=3";
    const std::string passedOver =
        "qvconvert: " + folder.file("done.qvk") + ": an XML script already: not read";

    const struct {
        std::vector<std::string> args;
        std::vector<std::string> err;
    } allConverted[] = {
        {{"*"},
         {passedOver, warning,
          "qvconvert: 1 converted, 1 of them with warnings (1 setting without place), 1 skipped"}},
        {{"-q", "*"}, {passedOver}},
        {{"--quiet", "*"}, {passedOver}},
    };
    for (const auto& c : allConverted) {
        // The output of the run before would be listed as an XML script passed over.
        fs::remove(systemPath(folder.file("loop.qvk")));
        RunResult run = runConverter(c.args, folder.path());
        EXPECT_EQ(run.exitCode, 0) << c.args[0];
        EXPECT_EQ(crLfLines(run.out), (std::vector<std::string>{
                                          folder.file("done.qvk") + " could NOT be converted",
                                          folder.file("loop.txt") + " was converted",
                                          "1 file(s) converted",
                                      }))
            << c.args[0];
        EXPECT_EQ(crLfLines(run.err), c.err) << c.args[0];
    }

    writeBytes(folder.file("job.txt"), kScript);
    writeBytes(folder.file("JOB.ini"), kScript);
    RunResult run = runConverter({"-q", "j*"}, folder.path());
    EXPECT_EQ(run.exitCode, 1);
    // Name order, letter case ignored: JOB.ini comes first and is converted.
    EXPECT_EQ(run.out, folder.file("JOB.ini") + " was converted\r\n" + folder.file("job.txt") +
                           " could NOT be converted\r\n1 file(s) converted\r\n");
    EXPECT_EQ(run.err, "qvconvert: " + folder.file("job.txt") + ": its output " +
                           folder.file("job.qvk") + " was already written for " +
                           folder.file("JOB.ini") + " in this run\r\n");
}

} // namespace
} // namespace qv::test
