// Readings that change or drop what a script says are warned, each with its kind, and --strict
// leaves such a script unconverted; through the binary in temporary folders.
#include "driver/FileMessages.h"
#include "support/Json.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace qv::test {
namespace {

// A std::string rather than a bare literal, so that the literals before it in the scripts below
// can be joined to it with +.
const std::string kEnd = "[End of Quorvane Script]\r\n";
// A script whose options reach the document: the filter is written with a [Path] section only.
const std::string kPath = "[Path]\r\nC:\\Data\\*.txt\r\n";

// `lines` comes without its last line end, which is added here; several options would need \r\n
// between them. The search and replace pair is there so that the script has something to convert.
std::string withOptions(const std::string& lines) {
    return "[Script]\r\n[Options]\r\n" + lines + "\r\n[Search]\r\na\r\n[Replace]\r\nb\r\n" + kPath +
           kEnd;
}

// The script has no options and a single [Path] line, so a mask or folder that a row expects in
// the document can only stem from `line`.
std::string withPath(const std::string& line) {
    return "[Script]\r\n[Search]\r\na\r\n[Replace]\r\nb\r\n[Path]\r\n" + line + "\r\n" + kEnd;
}

// The report's one line.
JsonValue reportLine(const std::string& path) {
    // ADD_FAILURE and a return, because the fatal ASSERT macros work only in functions returning
    // void. The caller goes on with an empty value, and its own comparisons run against that.
    if (!exists(path)) {
        ADD_FAILURE() << "no report";
        return JsonValue();
    }
    // Only the first line is parsed and further ones are not looked at. With an empty report,
    // at(0) throws instead of reading past the end.
    const std::optional<JsonValue> line = parseJson(linesOf(readBytes(path)).at(0));
    EXPECT_TRUE(line.has_value());
    return line.value_or(JsonValue());
}

// A set, so a kind that is warned twice counts once: callers learn whether a kind came, not how
// often.
std::set<std::string> kindsIn(const JsonValue& line) {
    std::set<std::string> kinds;
    for (const JsonValue& warning : line["warnings"].items) {
        kinds.insert(warning["kind"].text);
    }
    return kinds;
}

// Each script, its warning's kind, and the document: as the format reads it (a text the header
// cuts, names taken as they stand), or mended (a date relative to the run is no date).
TEST(Warnings, EachReadingThatChangesTheScriptIsWarned) {
    // In the first row, for instance, the line "[Replaced] here" ends the search text, so the
    // document must hold "find" alone as the search string and "new" nowhere. In the row with
    // `Sub\..\Other\` and the base `C:\Jobs`, `Sub\..` cancels out and `C:\Jobs\Other\` is left.
    const struct {
        const char* name;
        std::string script;
        std::vector<std::string> args;
        // This kind must be among the warnings; others beside it do not fail the row.
        const char* kind;
        std::string inDocument;
        // Left empty where there is no text whose absence would show anything.
        std::string notInDocument;
    } cases[] = {
        {"[Replaced] in a search text",
         "[Script]\r\n[Search]\r\nfind\r\n[Replaced] here\r\n[Replace]\r\nnew\r\n" + kEnd,
         {},
         "word read as header",
         "<search_string>find</search_string>",
         "new"},
        {"[Paths] in a replacement",
         "[Script]\r\n[Search]\r\nx\r\n[Replace]\r\n[Paths] entry\r\n" + kEnd,
         {},
         "word read as header",
         "<kt_file_list_info",
         "entry"},
        {"[PATH_TO_FILE] in a replacement",
         "[Script]\r\n[Search]\r\nx\r\n[Replace]\r\ny\r\n[PATH_TO_FILE]\r\n" + kEnd,
         {},
         "word read as header",
         "<replace_string>y</replace_string>",
         "PATH_TO_FILE"},
        {"[Search2] begins the file and an expression",
         "[Search2]\r\nx\r\n[Replace]\r\ny\r\n" + kEnd,
         {},
         "word read as header",
         "<search_string>x</search_string>",
         ""},
        {"an [Expression] section",
         "[Script]\r\n[Expression]\r\nsum=a+b\r\n[Search]\r\na\r\n[Replace]\r\nb\r\n" + kEnd,
         {},
         "expression section",
         "<search_string>a</search_string>",
         "sum"},
        {"tomorrow",
         withOptions("Max Date Filter=tomorrow"),
         {},
         "relative date",
         "<mask>",
         "date"},
        {"today", withOptions("Min Date Filter=Today"), {}, "relative date", "<mask>", "date"},
        {"yesterday",
         withOptions("Min Date Filter=yesterday"),
         {},
         "relative date",
         "<mask>",
         "date"},
        {"a weekday", withOptions("Min Date Filter=Monday"), {}, "relative date", "<mask>", "date"},
        {"a day without a year",
         withOptions("Max Date Filter=3 April"),
         {},
         "relative date",
         "<mask>",
         "date"},
        {"a two-digit year",
         withOptions("Min Date Filter=1.1.24"),
         {},
         "two-digit year",
         "<min_date>0024-01-01</min_date>",
         ""},
        {"blanks around the separator",
         withOptions("Before Hit = ["),
         {},
         "value not as written",
         "<before_hit>= [</before_hit>",
         ""},
        {"a quoted [Path] line",
         withPath("\"C:\\My Data\\*.txt\""),
         {},
         "path read as plain names",
         "<mask>*.txt\"</mask>",
         ""},
        {"%VAR% in a [Path] line",
         withPath("C:\\%USERPROFILE%\\Docs\\*.txt"),
         {},
         "path read as plain names",
         "<path>C:\\%USERPROFILE%\\Docs\\</path>",
         ""},
        {"forward slashes in a [Path] line",
         withPath("C:/Data/sub/*.txt"),
         {},
         "path read as plain names",
         "<mask>C:/Data/sub/*.txt</mask>",
         ""},
        {"a relative folder",
         withPath("Sub\\*.txt"),
         {},
         "relative folder",
         "<mask>*.txt</mask>",
         ""},
        {"a relative folder with a base",
         withPath("Sub\\..\\Other\\*.txt"),
         {"--base-folder", "C:\\Jobs"},
         "relative folder",
         "<path>C:\\Jobs\\Other\\</path>",
         ""},
        {"a bare mask with a base",
         withPath("*.ini"),
         {"--base-folder", "C:\\Jobs"},
         "relative folder",
         "<path>C:\\Jobs\\</path>",
         ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A folder for each row, so that a script.qvk left by one row cannot pass for the document
        // of the next.
        TempFolder folder;
        writeBytes(folder.file("script.txt"), row.script);
        std::vector<std::string> args = row.args;
        // The row's own arguments go first and whole, so an option such as --base-folder keeps its
        // value right behind it.
        args.insert(args.end(), {"--report", folder.file("report.json"), "script.txt"});
        const RunResult result = runConverter(args, folder.path());
        // Without --strict a warning alone leaves the exit code at 0, and the report still says
        // "converted".
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const JsonValue line = reportLine(folder.file("report.json"));
        EXPECT_EQ(line["result"].text, "converted");
        EXPECT_TRUE(kindsIn(line).contains(row.kind)) << result.err;
        // Checked without a fatal assertion, so that a row without a document is reported and the
        // remaining rows still run.
        if (!exists(folder.file("script.qvk"))) {
            ADD_FAILURE() << "no document";
            continue;
        }
        const std::string document = readBytes(folder.file("script.qvk"));
        EXPECT_NE(document.find(row.inDocument), std::string::npos) << document;
        // An empty text is found at position 0 of every string, so without this condition the rows
        // that leave it empty would fail.
        if (!row.notInDocument.empty()) {
            EXPECT_EQ(document.find(row.notInDocument), std::string::npos) << document;
        }
    }
}

// A list of lines is no list once a line begins with a header word, also with more of a word
// after it; the reason names the line as written.
TEST(Warnings, HeaderWordLineTellsWhyALineListIsNotConverted) {
    TempFolder folder;
    writeBytes(folder.file("pairs.txt"), "a\r\nb\r\n[Paths] entry\r\nc\r\n");
    const RunResult result = runConverter({"pairs.txt"}, folder.path());
    EXPECT_EQ(result.exitCode, 1);
    // The whole error output is compared, so an additional message or a second line would fail the
    // test too.
    EXPECT_EQ(result.err, "qvconvert: " + folder.file("pairs.txt") +
                              ": its sections hold nothing to convert: text in brackets taken for "
                              "a section header: [Paths] read as a [Path] header" +
                              kLineEnd);
}

// Words that only begin like a header, and dates that name their year, are read in silence.
TEST(Warnings, WhatIsReadAsWrittenIsNotWarned) {
    TempFolder folder;
    // [Searchlight] must stay search text, while [Search2] and [Replaced] in the table above are
    // taken for headers: a change to how header words are matched has to keep both. The option has
    // no blanks around its equals sign, since those would be warned as well.
    writeBytes(folder.file("script.txt"),
               "[Script]\r\n[Options]\r\nMin Date Filter=3 April 2024\r\nBefore Hit=[\r\n"
               "[Search]\r\n[Searchlight] [Expressions] [Optionsx]\r\n[Replace]\r\ny\r\n" +
                   kPath + kEnd);
    const RunResult result = runConverter({"-n", "script.txt"}, folder.path());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
}

// Under --strict a script with a warning is not converted and its older output stays; one
// without converts as ever. A dry run says the same, and so does the report.
TEST(Warnings, StrictLeavesWarnedScriptsUnconverted) {
    TempFolder folder;
    writeBytes(folder.file("clean.txt"), "[Script]\r\n[Search]\r\na\r\n[Replace]\r\nb\r\n" + kEnd);
    writeBytes(folder.file("warned.txt"), withOptions("Min Date Filter=today"));
    // Put there before both runs, so that a run which wrote or emptied the file would show.
    writeBytes(folder.file("warned.qvk"), "an older output");
    const std::string reason =
        "qvconvert: " + folder.file("warned.txt") +
        ": not converted under --strict: date relative to the day of the run, not carried over "
        "(the XML script holds fixed dates): Min Date Filter=today read as no date" +
        kLineEnd;
    // The dry run has to come first: the real run creates clean.qvk, and after it the check that a
    // dry run leaves no such file would fail.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-n", "--strict", "*.txt"},
          std::vector<std::string>{"--strict", "--report", folder.file("report.json"), "*.txt"}}) {
        // Read from the first argument, so -n must stay at the front of its list.
        const bool dryRun = args[0] == "-n";
        SCOPED_TRACE(dryRun ? "dry run" : "run");
        const RunResult result = runConverter(args, folder.path());
        // One script left unconverted is enough for exit code 1, even though the other one
        // converts.
        EXPECT_EQ(result.exitCode, 1);
        // Compared whole, which also fixes the order, clean.txt before warned.txt. The closing
        // count takes in the converted script alone.
        EXPECT_EQ(result.out,
                  folder.file("clean.txt") + (dryRun ? " would be converted" : " was converted") +
                      kLineEnd + folder.file("warned.txt") + " could NOT be converted" + kLineEnd +
                      "1 file(s) " + (dryRun ? "would be converted" : "converted") + kLineEnd);
        EXPECT_EQ(result.err, reason + "qvconvert: 1 " +
                                  (dryRun ? "would be converted, 1 would not be converted"
                                          : "converted, 1 not converted") +
                                  kLineEnd);
        EXPECT_EQ(readBytes(folder.file("warned.qvk")), "an older output");
        EXPECT_EQ(exists(folder.file("clean.qvk")), !dryRun);
    }
    // Only the second run was given --report, so the two lines are its two scripts, in the order
    // of the output above.
    const std::vector<std::string> lines = linesOf(readBytes(folder.file("report.json")));
    ASSERT_EQ(lines.size(), 2u);
    const JsonValue warned = parseJson(lines[1]).value_or(JsonValue());
    EXPECT_EQ(warned["result"].text, "not converted");
    // The report gives the reason without the program's name, the file's path and the line end.
    // The expected text is therefore cut to begin at "not converted", and the line end is added to
    // the other side.
    EXPECT_EQ(warned["reason"].text + kLineEnd, reason.substr(reason.find("not converted")));
}

// A base folder must itself be absolute; on Linux a native one is seen through the drives.
TEST(Warnings, BaseFolderIsAnAbsoluteFolder) {
    TempFolder folder;
    writeBytes(folder.file("script.txt"), withPath("Sub\\*.txt"));
    const RunResult relative = runConverter({"--base-folder", "Jobs", "script.txt"}, folder.path());
    // Exit code 2 stands for arguments that cannot be used, unlike the 1 for a script that was not
    // converted.
    EXPECT_EQ(relative.exitCode, 2);
    EXPECT_EQ(relative.out, "");
    EXPECT_EQ(relative.err, std::string("qvconvert: --base-folder needs an absolute folder such as "
                                        "C:\\Jobs, not 'Jobs'; see qvconvert --help") +
                                kLineEnd);
    // Nothing may be written here; it also means that the document read below can only come from
    // the second run.
    EXPECT_FALSE(exists(folder.file("script.qvk")));
#ifndef _WIN32
    const RunResult native =
        runConverter({"--base-folder", "/srv/jobs", "script.txt"}, folder.path());
    EXPECT_EQ(native.exitCode, 0) << native.err;
    // /srv/jobs becomes `Z:\srv\jobs`, and the script's relative `Sub\` is appended to it. The
    // warning checked next names the same folder.
    EXPECT_NE(readBytes(folder.file("script.qvk")).find("<path>Z:\\srv\\jobs\\Sub\\</path>"),
              std::string::npos);
    EXPECT_NE(native.err.find("Sub\\*.txt taken in Z:\\srv\\jobs"), std::string::npos)
        << native.err;
#endif
}

// The kinds README lists are the kinds there are: its table of them, one "| `kind` |" row each.
TEST(Warnings, ReadmeListsEveryKind) {
    const std::string readme = readBytes(examplePath("../README.md"));
    const std::string start = "<!-- warning kinds -->";
    const std::size_t begin = readme.find(start);
    // Fatal, because substr below throws when its start lies past the end of the text, as npos
    // would.
    ASSERT_NE(begin, std::string::npos);
    const std::size_t end = readme.find("<!-- end of warning kinds -->", begin);
    ASSERT_NE(end, std::string::npos);
    // Multisets on both sides, so that a kind listed twice in the table is a difference too.
    std::multiset<std::string> listed;
    std::istringstream rows(readme.substr(begin, end - begin));
    for (std::string row; std::getline(rows, row);) {
        if (row.starts_with("| `")) {
            // The name starts at 3, behind the bar, the blank and the backquote. For "| `relative
            // date` |" the closing backquote is at 16, giving a length of 13. The table's other
            // rows lack this beginning and are passed over.
            listed.insert(row.substr(3, row.find('`', 3) - 3));
        }
    }
    std::multiset<std::string> kinds;
    // Every value from 0 to one below the count is cast to a kind, which relies on the enumerators
    // being numbered without gaps. A kind added to the code but not to the README makes the two
    // differ.
    for (std::size_t kind = 0; kind < kFindingKindCount; ++kind) {
        kinds.insert(findingKindName(static_cast<FindingKind>(kind)));
    }
    EXPECT_EQ(listed, kinds);
}

} // namespace
} // namespace qv::test
