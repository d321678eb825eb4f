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

// A command line that cannot be used exits with 2.
TEST(Command, WithoutMaskPrintsTheUsageLine) {
    TempFolder folder;
    // Options without a mask are as unusable as an empty command line: both print the usage line
    // on standard output and the pointer to the help on standard error.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"-q", "--utf8"}}) {
        RunResult run = runConverter(args, folder.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, std::string("Usage is: ") + QV_BINARY_PATH + " <fileMask>\n");
        EXPECT_EQ(run.err, "qvconvert: see qvconvert --help\n");
    }
}

// The help text is pinned by its opening and by chosen passages. The rest of the test holds that a
// command line the converter cannot use ends with 2 before any file is touched.
TEST(Command, Options) {
    TempFolder folder;
    RunResult help = runConverter({"--help"}, folder.path());
    EXPECT_EQ(help.exitCode, 0);
    // The opening is compared character for character, with its line breaks and indentation, so a
    // new option in the usage lines has to be added here too.
    EXPECT_TRUE(help.out.starts_with(
        "Usage: qvconvert [-n] [-r] [-k] [--follow-links] [-q] [--utf8] [--codepage N] "
        "[--strict] [--base-folder DIR] [-o DIR] [--report FILE] [--] <fileMask>...\n       "
        "qvconvert [options] -\n       qvconvert -h | --version\n"))
        << help.out;
    // Each passage is looked for on its own, so their order is free. Those with a line break in
    // them also fix where the help wraps: rewrapping that paragraph fails the test even when its
    // words stay.
    for (const char* shown :
         {"-n, --dry-run", "-r, --recursive", "-k, --no-clobber", "--follow-links", "-q, --quiet",
          "--utf8", "--codepage N", "--strict", "--base-folder DIR", "-o, --output-dir DIR",
          "--report FILE", "-h, --help", "--version", "Exit status", "130",
          "No\nfiles were converted!", "qvconvert -n '/home/me/scripts/*.txt'",
          // A report that fails on the way is no unusable command line.
          "or the report could not be written to the end; 2 when the command line\ncannot be used "
          "(also a report that cannot be created, or an output folder\nthat cannot be opened)",
          "qvconvert -k -r '/home/me/scripts/*.txt'", "qvconvert - <job.txt >job.qvk"}) {
        EXPECT_NE(help.out.find(shown), std::string::npos) << shown;
    }
    // Both names give the same text, and the argument after them is not handled as a mask: no line
    // about "x" appears.
    EXPECT_EQ(runConverter({"-h", "x"}, folder.path()).out, help.out);
    RunResult version = runConverter({"--version", "x"}, folder.path());
    EXPECT_EQ(version.out, "qvconvert " QV_VERSION "\n");

    // An unknown option, wherever it stands, converts nothing.
    writeBytes(folder.file("a.txt"), "[Script]\r\n[Search]\r\nold\r\n[Replace]\r\nnew\r\n");
    // Short options are not taken bundled ("-nx"), long ones not shortened ("--dry"), and letter
    // case counts ("-H", "-Q", "--Report"). The elements become std::string so that the expected
    // message can be put together with +.
    for (const std::string option :
         {"-H", "--bogus", "-nx", "--dry", "-Q", "--bogus=1", "--Report"}) {
        RunResult unknown = runConverter({"-n", "*.txt", option}, folder.path());
        EXPECT_EQ(unknown.exitCode, 2);
        // These are dry runs, which write no output in any case. The empty standard output is what
        // shows that a.txt was not even considered: a run that went ahead would have printed a
        // line for it.
        EXPECT_EQ(unknown.out, "");
        EXPECT_EQ(unknown.err,
                  "qvconvert: unknown option '" + option + "'; see qvconvert --help\n");
    }
    // An option without the value it takes.
    RunResult noValue = runConverter({"*.txt", "--report"}, folder.path());
    EXPECT_EQ(noValue.exitCode, 2);
    EXPECT_EQ(noValue.err,
              "qvconvert: option '--report' needs a value after it; see qvconvert --help\n");
    EXPECT_FALSE(exists(folder.file("a.qvk")));
    // After "--" a mask may begin with "-".
    RunResult mask = runConverter({"--", "-h"}, folder.path());
    // Without the "--" before it, the same argument would print the help.
    EXPECT_EQ(mask.out, "No files found for: " + folder.path() + "/-h\n");
}

// "--name=value" gives a long option its value in one argument; an option without a value takes
// none that way, and an empty value is no value.
TEST(Command, LongOptionValueAfterEqualsSign) {
    TempFolder folder;
    // The three bytes CF F0 E8 are Cyrillic letters in windows-1251 and no valid UTF-8, so the
    // output can only be right if the code page given was used.
    writeBytes(folder.file("ru.txt"), "[Script]\r\n[Search]\r\n\xCF\xF0\xE8\r\n[Replace]\r\nx\r\n"
                                      "[End of Quorvane Script]\r\n");
    const RunResult run =
        runConverter({"--codepage=1251", "--report=log.json", "ru.txt"}, folder.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    // CF, F0 and E8 become the UTF-8 pairs D0 9F, D1 80 and D0 B8. The "<" at the end makes sure
    // that nothing follows them in the element.
    EXPECT_NE(readBytes(folder.file("ru.qvk")).find("<search_string>\xD0\x9F\xD1\x80\xD0\xB8<"),
              std::string::npos);
    EXPECT_NE(readBytes(folder.file("log.json")).find("\"encoding\": \"windows-1251\""),
              std::string::npos);

    // The argument is split at its first equals sign: "--codepage==1251" leaves the value "=1251",
    // which is refused as a whole. "12x" is not cut down to 12 either. An empty value still counts
    // as one for an option that takes none, as "--help=" shows.
    const struct {
        std::string argument;
        std::string error;
    } refused[] = {
        {"--dry-run=1", "option '--dry-run' takes no value"},
        {"--help=", "option '--help' takes no value"},
        {"--report=", "option '--report' needs a value after it"},
        {"--codepage=", "option '--codepage' needs a value after it"},
        {"--codepage=12x", "unknown code page '12x'"},
        {"--codepage==1251", "unknown code page '=1251'"},
    };
    for (const auto& c : refused) {
        // The run above left ru.qvk behind, and the check at the end of each round would find that
        // one. Removing a file that is not there is no error, so the later rounds pass here too.
        fs::remove(folder.file("ru.qvk"));
        const RunResult bad = runConverter({"ru.txt", c.argument}, folder.path());
        EXPECT_EQ(bad.exitCode, 2) << c.argument;
        EXPECT_EQ(bad.err, "qvconvert: " + c.error + "; see qvconvert --help\n");
        EXPECT_FALSE(exists(folder.file("ru.qvk"))) << c.argument;
    }
}

// The README of the Windows download lists every option of the help, and no other, in both the
// slash form and every name the option has.
TEST(Command, WindowsReadmeListsEveryOption) {
    TempFolder folder;
    // Both lists are read from the texts themselves and brought to one spelling, the readme's
    // slash form, before they are compared. The layout of the two texts therefore matters: an
    // option's line begins with two spaces, and the list ends at the first empty line.
    const std::string help = runConverter({"--help"}, folder.path()).out;
    // Each option's names, then the name of its value ("N", "FILE") when it takes one.
    std::vector<std::vector<std::string>> helpOptions;
    // When the heading is missing, find gives npos and substr throws, so the test fails here
    // instead of comparing an empty list.
    std::istringstream helpLines(help.substr(help.find("Options:\n")));
    for (std::string line; std::getline(helpLines, line) && !line.empty();) {
        // The line of the bare "--" is passed over, since it is no option with a name; the last
        // check of this test looks for it in the readme.
        if (line.starts_with("  -") && !line.starts_with("  -- ")) {
            std::vector<std::string> names;
            std::istringstream words(line);
            for (std::string word; words >> word;) {
                if (word.ends_with(",")) {
                    word.pop_back();
                }
                // A word of capitals only is taken as the name of the option's value, and the
                // first other word without a dash begins the description and ends the loop. A
                // description must therefore not begin with a word all in capitals.
                const bool valueName = !word.starts_with("-") &&
                                       std::all_of(word.begin(), word.end(),
                                                   [](char c) { return c >= 'A' && c <= 'Z'; });
                if (!word.starts_with("-") && !valueName) {
                    break;
                }
                // Dashes are dropped, and a value name is marked by a space in front: "-o,
                // --output-dir DIR" gives "o", "output-dir" and " DIR".
                names.push_back(valueName ? " " + word : word.substr(word.find_first_not_of('-')));
            }
            helpOptions.push_back(names);
        }
    }
    // Guards the reading above as well as the help: a line that is misread or missed shows here
    // first. A new option changes this number and needs its line in the readme.
    ASSERT_EQ(helpOptions.size(), 13u) << help;

    const std::string readme = readBytes(QV_DOCS_DIR "/windows/README.txt");
    // The + 1 steps over the line break that was searched for. Otherwise the first line read would
    // be empty and end the loop at once.
    std::istringstream readmeLines(readme.substr(readme.find("\nOptions ") + 1));
    std::vector<std::string> listed;
    for (std::string line; std::getline(readmeLines, line) && !line.empty();) {
        if (line.starts_with("  /")) {
            // The names run from the slash to the first two spaces in a row. In "  /q, /quiet
            // Text" these are found at 12, so 10 characters are taken: "/q, /quiet".
            listed.push_back(line.substr(2, line.find("  ", 2) - 2));
        }
    }
    std::vector<std::string> expected;
    for (const std::vector<std::string>& names : helpOptions) {
        std::string slashForms;
        for (const std::string& name : names) {
            // Builds "/o", then "/o, /output-dir", then "/o, /output-dir DIR": a value name brings
            // its own space and gets neither comma nor slash.
            slashForms += name.starts_with(" ") ? name : (slashForms.empty() ? "/" : ", /") + name;
        }
        // The help's own slash names.
        if (names.back() == "help") {
            slashForms = "/?, /h, /help";
        }
        expected.push_back(slashForms);
    }
    // Comparing the vectors compares the order too: the readme has to list the options in the
    // order of the help.
    EXPECT_EQ(listed, expected) << readme;
    EXPECT_NE(readme.find("\n  --    "), std::string::npos);
}

TEST(Command, MaskWithoutFolderThatMatchesNothingNamesTheWorkingFolder) {
    TempFolder folder;
    RunResult run = runConverter({"*.txt"}, folder.path());
    // The command line itself was usable, so the status is 1, not 2.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "No files found for: " + folder.path() + "/*.txt\n");
}

// One line on standard error, and nothing on standard output, for a folder that is not there
// or is a file.
TEST(Command, MissingFolderGivesOneLine) {
    TempFolder folder;
    writeBytes(folder.file("file"), "");
    for (const std::string& missing :
         {folder.file("missing"), folder.file("file"), std::string("gone")}) {
        RunResult run = runConverter({missing + "/*.txt"}, folder.path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        // The folder is named as it was given, "gone" without the working folder in front, unlike
        // in the line for a mask that matches nothing.
        EXPECT_EQ(run.err, "qvconvert: " + missing + ": no such folder\n");
    }
}

// The hint is quoted as a POSIX shell reads it back, also a name with a quote in it.
TEST(Command, FolderWithoutSeparatorSaysHowToNameItsFiles) {
    TempFolder folder;
    fs::create_directory(folder.file("scripts"));
    // The folder is not empty, yet naming it alone does not reach its files: a.txt gets no line.
    writeBytes(folder.file("scripts/a.txt"), "");
    fs::create_directory(folder.file("it's"));
    // Inside single quotes a shell knows no escape, so a quote in the name closes the quoting,
    // stands escaped by a backslash, and opens it again: it's becomes 'it'\''s'.
    const struct {
        std::string argument;
        std::string quoted;
    } cases[] = {
        {"scripts", "scripts"},
        {folder.file("scripts"), folder.file("scripts")},
        {"it's", "it'\\''s"},
    };
    for (const auto& c : cases) {
        RunResult run = runConverter({c.argument}, folder.path());
        EXPECT_EQ(run.exitCode, 1);
        // All the folders stand directly in the working folder, so the last part of the name gives
        // the same expected line for the relative and the absolute argument.
        EXPECT_EQ(run.out, "No files found for: " + folder.path() + "/" +
                               fs::path(c.argument).filename().string() + "\n");
        EXPECT_EQ(run.err, "qvconvert: " + c.argument + " is a folder: to convert its files use '" +
                               c.quoted + "/*.txt' or '" + c.quoted +
                               "/'\nqvconvert: see qvconvert --help\n");
    }
}

TEST(Command, BackslashesAreNameCharactersHere) {
    TempFolder folder;
    RunResult run = runConverter({"sub\\*.txt"}, folder.path());
    // The whole argument is one name mask in the working folder. Were the backslash a separator,
    // "sub" would be a missing folder, which prints nothing on standard output.
    EXPECT_EQ(run.out, "No files found for: " + folder.path() + "/sub\\*.txt\n");
}

TEST(Command, EachUnconvertibleFileGetsItsLineThenTheNoneLine) {
    TempFolder folder;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        writeBytes(folder.file(name), ""); // an empty script holds nothing to convert
    }
    // The mask must not take this file: it would add a fourth line and a fourth reason.
    writeBytes(folder.file("other.ini"), "");
    RunResult run = runConverter({"*.txt"}, folder.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{
                                    folder.file("a.txt") + " could NOT be converted",
                                    folder.file("b.txt") + " could NOT be converted",
                                    folder.file("c.txt") + " could NOT be converted",
                                    "No files were converted!",
                                }));
    EXPECT_EQ(linesOf(run.err),
              (std::vector<std::string>{
                  "qvconvert: " + folder.file("a.txt") + ": nothing convertible found",
                  "qvconvert: " + folder.file("b.txt") + ": nothing convertible found",
                  "qvconvert: " + folder.file("c.txt") + ": nothing convertible found",
                  "qvconvert: 0 converted, 3 not converted",
              }));
    EXPECT_FALSE(exists(folder.file("a.qvk")));
}

// Masks match as on Windows, letter case ignored and "*.*" taking names without a dot too, and
// the files come in name order, letter case ignored, whatever order the folder holds them in.
TEST(Command, MasksMatchAsOnWindowsAndFilesComeInNameOrder) {
    TempFolder folder;
    // In plain byte order "B.txt" and "JOB.TXT" would come before "a.Txt", so the expected lists
    // show that letter case is ignored in sorting. "Notes" is the name without a dot, taken by
    // "*.*" and by "NOTES.*".
    for (const char* name : {"JOB.TXT", "c.txt", "Notes", "a.Txt", "b.ini", "B.txt"}) {
        writeBytes(folder.file(name), "[Script]\r\n[Search]\r\nold\r\n[Replace]\r\nnew\r\n");
    }
    struct Case {
        const char* mask;
        std::vector<const char*> names;
    };
    const Case cases[] = {
        {"*.txt", {"a.Txt", "B.txt", "c.txt", "JOB.TXT"}},
        {"*.*", {"a.Txt", "b.ini", "B.txt", "c.txt", "JOB.TXT", "Notes"}},
        {"NOTES.*", {"Notes"}},
        {"?.TXT", {"a.Txt", "B.txt", "c.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // The outputs of the round before have to go, since "*.*" would match them and add lines
        // of their own.
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            if (entry.path().extension() == ".qvk") {
                fs::remove(entry.path());
            }
        }
        std::string expected;
        for (const char* name : c.names) {
            expected += folder.file(name) + " was converted\n";
        }
        expected += std::to_string(c.names.size()) + " file(s) converted\n";
        EXPECT_EQ(runConverter({c.mask}, folder.path()).out, expected);
    }
}

TEST(Command, HiddenFilesSpecialFilesAndSubfoldersAreNotListed) {
    TempFolder folder;
    writeBytes(folder.file("plain.txt"), "");
    writeBytes(folder.file(".hidden.txt"), "[x]\r\n");
    // Opening a pipe for reading waits until someone writes to it, so a converter that tried to
    // read this one would hang the test.
    ASSERT_EQ(mkfifo(folder.file("pipe.txt").c_str(), 0600), 0);
    fs::create_directory(folder.file("sub.txt"));
    writeBytes(folder.file("sub.txt/inner.txt"), "");
    // A link to itself leads to no file and gets no line at all, whereas the link to plain.txt is
    // listed and then skipped with a reason.
    fs::create_symlink("loop.txt", folder.file("loop.txt"));
    fs::create_symlink("plain.txt", folder.file("link.txt"));

    // An empty mask after the folder matches every name.
    RunResult run = runConverter({folder.path() + "/"}, "/");
    // The skipped link has the same line here as a failed file; only the summary on standard error
    // counts the two apart.
    EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{
                                    folder.file("link.txt") + " could NOT be converted",
                                    folder.file("plain.txt") + " could NOT be converted",
                                    "No files were converted!",
                                }));
    // The listing says nothing on standard error: only the two files' reasons are there, and the
    // summary.
    EXPECT_EQ(linesOf(run.err),
              (std::vector<std::string>{
                  "qvconvert: " + folder.file("link.txt") +
                      ": a symbolic link, not followed: name its target, or use --follow-links",
                  "qvconvert: " + folder.file("plain.txt") + ": nothing convertible found",
                  "qvconvert: 0 converted, 1 not converted, 1 skipped",
              }));
}

TEST(Command, PercentSignsArePrintedAsTheyAre) {
    TempFolder folder;
    // A name used as a printf format by mistake would come out changed, or read arguments that
    // were never passed.
    writeBytes(folder.file("100%d %s.txt"), "");
    RunResult run = runConverter({folder.path() + "/*.txt"}, "/");
    EXPECT_EQ(run.out, folder.file("100%d %s.txt") + " could NOT be converted\n" +
                           "No files were converted!\n");
}

TEST(Command, QvkInputIsLeftUntouched) {
    TempFolder folder;
    // The content is a script in the text form, which would convert under another name: the
    // extension alone decides that the file is passed over.
    const std::string earlier = "[Script]\r\n[Search]\r\nold\r\n[Replace]\r\nnew\r\n"
                                "[End of Quorvane Script]\r\n";
    writeBytes(folder.file("a.qvk"), earlier);
    RunResult run = runConverter({"*.qvk"}, folder.path());
    EXPECT_EQ(run.out,
              folder.file("a.qvk") + " could NOT be converted\nNo files were converted!\n");
    EXPECT_EQ(run.err,
              "qvconvert: " + folder.file("a.qvk") + ": an XML script already: not read\n");
    // Passing over an XML script is no failure of the run.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(readBytes(folder.file("a.qvk")), earlier);
}

TEST(Command, WorkedExampleConvertsByteForByte) {
    TempFolder folder;
    // The example is copied into the temporary folder because the output is written beside its
    // input.
    writeBytes(folder.file("a.txt"), readBytes(examplePath("basic.txt")));
    RunResult run = runConverter({"a.txt"}, folder.path());
    EXPECT_EQ(run.out, folder.file("a.txt") + " was converted\n1 file(s) converted\n");
    EXPECT_EQ(readBytes(folder.file("a.qvk")), readBytes(examplePath("basic.qvk")));
}

TEST(Command, CountsOnlyTheConvertedFiles) {
    TempFolder folder;
    // Two lines without any section header are read as one pair of search and replacement, which
    // converts with a warning.
    writeBytes(folder.file("one.txt"), "a\r\nb\r\n");
    writeBytes(folder.file("two.txt"), "c\r\nd\r\n");
    writeBytes(folder.file("empty.txt"), "");
    // This mask matches outputs as well, and one.qvk is written before the turn of two.txt comes.
    RunResult run = runConverter({folder.path() + "/*"}, "/");
    EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{
                                    folder.file("empty.txt") + " could NOT be converted",
                                    folder.file("one.txt") + " was converted",
                                    folder.file("two.txt") + " was converted",
                                    "2 file(s) converted",
                                }));
    // One file that fails is enough for status 1, although the other two were converted.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(linesOf(run.err),
              (std::vector<std::string>{
                  "qvconvert: " + folder.file("empty.txt") + ": nothing convertible found",
                  "qvconvert: warning: " + folder.file("one.txt") +
                      ": no sections found: read as 1 search/replacement pair",
                  "qvconvert: warning: " + folder.file("two.txt") +
                      ": no sections found: read as 1 search/replacement pair",
                  "qvconvert: 2 converted, 2 of them with warnings (2 read as line pairs), 1 not "
                  "converted",
              }));
    // Outputs made during the run are not converted in the same run.
    EXPECT_EQ(run.out.find(".qvk"), std::string::npos);
}

} // namespace
} // namespace qv::test
