// Whole legacy scripts read through readScript.
#include "LegacyTestSupport.h"
#include "platform/Interrupts.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Bodies that should end explicitly append this marker. Being a std::string, it also lets string
// literals be joined to it with a plus sign.
const std::string kEnd = "[End of Quorvane Script]\r\n";

using Scanner = ReaderTest;

TEST_F(Scanner, WorkedExample) {
    const CollectedScript& script = read(readBytes(examplePath("basic.txt")));
    // The test has to stop here when there are no options, since the next check dereferences the
    // pointer.
    ASSERT_NE(script.options, nullptr);
    EXPECT_FALSE(script.options->showFiles);
    // False means that an options block was read and does not ask for subfolders. A script without
    // options gives std::nullopt instead, as the test with a second read shows.
    EXPECT_EQ(script.searchSubdir(), false);
    ASSERT_EQ(script.expressions.size(), 1u);
    const Expression& expression = *script.expressions[0];
    EXPECT_EQ(expression.searchText, "old");
    EXPECT_EQ(expression.replaceText, "new");
    EXPECT_TRUE(expression.wholeWord);
    EXPECT_TRUE(expression.caseSensitive);
    EXPECT_TRUE(expression.comment.empty());
    // foldersOf writes each entry as folder, bar and mask, so one string comparison covers both
    // halves and the order of the entries.
    EXPECT_EQ(foldersOf(script.paths), (std::vector<std::string>{"C:\\Data\\ | *.txt"}));
}

TEST_F(Scanner, SectionsOfTheBody) {
    struct Case {
        const char* name;
        std::string body; // after the first line
        // Each entry is the search text, an arrow and the replacement. Nothing after the arrow
        // means an empty replacement, which is also what an expression without a [Replace block
        // gets.
        std::vector<std::string> pairs;
        std::vector<std::string> folders;
    };
    // A [Search header opens an expression, and the next [Search, a [Path or the end marker closes
    // it, with or without a replacement. A [Replace that finds no open expression is dropped
    // together with its block, as "x" and "y" show. Exactly one line break comes off the end of a
    // block: "a", CR LF, CR LF keeps one CR LF, and a leading break in a replacement stays.
    // "[Search/W]" inside a block is plain text because neither a blank nor a bracket follows the
    // word.
    const Case cases[] = {
        {"header words in any case",
         "[SEARCH]\r\na\r\n[REPLACE]\r\nb\r\n[search]\r\nc\r\n[replace]\r\nd\r\n" + kEnd,
         {"a -> b", "c -> d"},
         {}},
        {"block keeps line breaks, blanks and a backslashed header",
         "[Search]\r\n a\r\n\\[Search] x\r\n\r\n[Replace]\r\n\tb \r\n" + kEnd,
         {" a\r\n\\[Search] x\r\n -> \tb "},
         {}},
        {"a header without blank after [Search does not end a block",
         "[Search]\r\na\r\n[Search/W]\r\nb\r\n[Replace]\r\nc\r\n" + kEnd,
         {"a\r\n[Search/W]\r\nb -> c"},
         {}},
        {"[Search then [Path",
         "[Search]\r\na\r\n[Path]\r\n*.txt\r\n" + kEnd,
         {"a -> "},
         {"D:\\Work\\ | *.txt"}},
        {"two [Search in a row",
         "[Search]\r\na\r\n[Search]\r\nb\r\n[Replace]\r\nc\r\n" + kEnd,
         {"a -> ", "b -> c"},
         {}},
        {"[Replace before any [Search, and a second [Replace",
         "[Replace]\r\nx\r\n[Search]\r\na\r\n[Replace]\r\nb\r\n[Replace]\r\ny\r\n" + kEnd,
         {"a -> b"},
         {}},
        {"empty search block", "[Search]\r\n[Replace]\r\nb\r\n" + kEnd, {" -> b"}, {}},
        {"empty blocks everywhere",
         "[Search]\r\n[Replace]\r\n[Path]\r\n" + kEnd,
         {" -> "},
         {"D:\\Work\\ | "}},
        {"sections after the end marker",
         "[Search]\r\na\r\n[Replace]\r\nb\r\n" + kEnd + "[Search]\r\nc\r\n[Replace]\r\nd\r\n" +
             kEnd,
         {"a -> b"},
         {}},
        {"end marker closes the open expression", "[Search]\r\na\r\n" + kEnd, {"a -> "}, {}},
        {"end marker matched in any case and as a prefix of the line",
         "[Search]\r\na\r\n[Replace]\r\nb\r\n[END OF QUORVANE SCRIPT] "
         "trailing\r\n[Path]\r\nC:\\\r\n",
         {"a -> b"},
         {}},
        {"unrecognised brackets are passed over",
         "[Note]\r\n[Search]\r\na\r\n[Replace]\r\nb\r\n[Options]\r\nx [y] [Pat\r\n[Search]\r\nc\r\n"
         "[Replace]\r\nd\r\n" +
             kEnd,
         {"a -> b", "c -> d"},
         {}},
        {"[Options] after the body is skipped",
         "[Search]\r\na\r\n[Replace]\r\nb\r\n[Options]\r\nShow_Files=0\r\n" + kEnd,
         {"a -> b"},
         {}},
        {"paths in file order, [Paths] too",
         "[Path]\r\nC:\\Data\\*.c\r\n[Paths]\r\nC:\\Data\\*.h\r\n" + kEnd,
         {},
         {"C:\\Data\\ | *.c", "C:\\Data\\ | *.h"}},
        {"line feeds alone",
         "[Search]\na\n[Replace]\nb\n[End of Quorvane Script]\n",
         {"a -> b"},
         {}},
        {"carriage returns alone",
         "[Search]\ra\r[Replace]\rb\r[End of Quorvane Script]\r",
         {"a -> b"},
         {}},
        {"one line break is taken off, the others stay",
         "[Search]\r\na\r\n\r\n[Replace]\r\n\r\nb\r\n\r\n\r\n" + kEnd,
         {"a\r\n -> \r\nb\r\n\r\n"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The prepended title line keeps the first header of the body from standing on the first
        // line, a position with rules of its own that LeadingSections tests.
        const CollectedScript& script = read("[Script]\r\n" + c.body);
        EXPECT_EQ(pairsOf(script.expressions), c.pairs);
        EXPECT_EQ(foldersOf(script.paths), c.folders);
    }
}

TEST_F(Scanner, FlagsAndCommentsOfAnExpression) {
    // Four expressions in one script show how flags and header texts combine. They differ in
    // whether the search block holds a placement word, whether B is given and on which header, and
    // the last one has no [Replace at all.
    const CollectedScript& script =
        read("[Script]\r\n[Search /I] x\r\n%%qvappend%%\r\n[Replace /WB] y\r\nz\r\n"
             "[Search]\r\n%%QVPREPEND%%\r\n[Replace]y\r\nz\r\n"
             "[Search /B]x\r\n%%QVPREPEND%%\r\n[Replace]\r\nz\r\n"
             "[Search /R2G]\r\ns\r\n[Path /W]\r\nC:\\Data\\*.c\r\n" +
             kEnd);
    ASSERT_EQ(script.expressions.size(), 4u);
    const Expression& first = *script.expressions[0];
    EXPECT_FALSE(first.caseSensitive);
    // W stands on the [Replace header only, and still applies to the whole expression.
    EXPECT_TRUE(first.wholeWord);
    EXPECT_EQ(first.operation, kOperationReplace); // B counts only on the [Search header
    // The texts behind both headers are joined by a line break, and their leading blanks are kept.
    EXPECT_EQ(first.comment, " x\r\n y");
    // The placement word alone changes nothing: without B on the [Search header this stays an
    // ordinary replacement. The third expression has both and becomes an addition at the top.
    EXPECT_EQ(script.expressions[1]->operation, kOperationReplace);
    // With no text behind [Search], no line break is put in front of the text behind [Replace].
    EXPECT_EQ(script.expressions[1]->comment, "y");
    EXPECT_EQ(script.expressions[2]->operation, kOperationAddAtTop);
    EXPECT_EQ(script.expressions[2]->comment, "x");
    const Expression& last = *script.expressions[3];
    // Letters and digits may follow each other without a gap: "/R2G" gives both the count of 2 and
    // the ignored mark.
    EXPECT_EQ(last.repeatCount, 2);
    EXPECT_TRUE(last.ignored);
    EXPECT_FALSE(last.wholeWord); // [Path flags touch no expression
}

// The end of the file ends the last section; nothing read is dropped.
TEST_F(Scanner, FileWithoutEndMarkerKeepsItsLastSection) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> pairs;
        std::vector<std::string> folders;
    };
    // The end of the file closes a block just as a header would, and again takes off one line
    // break: "b", CR LF, CR LF gives "b", CR LF. Text on an unfinished [Replace header belongs to
    // the header, so " c" does not become the replacement. A bare [Search] at the very end still
    // opens an expression, with both texts empty.
    const Case cases[] = {
        {"last [Replace block", "[Search]\r\na\r\n[Replace]\r\nb\r\n", {"a -> b"}, {}},
        {"one line feed, then one carriage return are taken off",
         "[Search]\r\na\r\n[Replace]\r\nb\r\n\r\n",
         {"a -> b\r\n"},
         {}},
        {"last [Search block", "[Search]\r\na\r\nb", {"a\r\nb -> "}, {}},
        {"[Replace header as the last line", "[Search]\r\na\r\n[Replace]\r\n", {"a -> "}, {}},
        {"[Replace header without line break", "[Search]\r\na\r\n[Replace] c", {"a -> "}, {}},
        {"[Search header as the last line",
         "[Search]\r\na\r\n[Replace]\r\nb\r\n[Search]",
         {"a -> b", " -> "},
         {}},
        {"last [Path block", "[Path]\r\nC:\\Data\\*.txt\r\n", {}, {"C:\\Data\\ | *.txt"}},
        {"unrecognised bracket after the last expression",
         "[Search]\r\na\r\n[Options]\r\nx\r\n",
         {"a -> "},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CollectedScript& script = read("[Script]\r\n" + c.body);
        EXPECT_EQ(pairsOf(script.expressions), c.pairs);
        EXPECT_EQ(foldersOf(script.paths), c.folders);
    }
    // Options show up in neither pairs nor folders, so this case is checked apart from the table.
    // The value ends at the end of the file without a line break and must still be read.
    const CollectedScript& script = read("[Script]\r\n[Options]\r\nShow_Files=0");
    ASSERT_NE(script.options, nullptr);
    EXPECT_FALSE(script.options->showFiles);
}

TEST_F(Scanner, LeadingSections) {
    struct Case {
        const char* name;
        std::string bytes;
        bool options; // whether the [Options] block was read
        std::vector<std::string> pairs;
    };
    // Every case that appends this gets one known pair, which shows that the body is still read
    // correctly after whatever came before it.
    const std::string expression = "[Search]\r\na\r\n[Replace]\r\nb\r\n" + kEnd;
    // Before the body one [Expression] and one [Options] section may stand, in either order. A
    // second [Expression] or any body section ends this part, and a later [Options] is then passed
    // over. The first line is a title and is not examined, unless it begins with a header itself.
    // In "[X][Options]" the header does not begin the line, so no section is found and the two
    // lines become a pair. In "[X][Search/W]" the body starts at the first bracket, and there
    // "[Search/W]" does open an expression.
    const Case cases[] = {
        {"[Expression] then [Options]",
         "[Script]\r\n[Expression]\r\nabout\r\n[Options]\r\nShow_Files=0\r\n" + expression,
         true,
         {"a -> b"}},
        {"free text first, brackets in the [Expression] block",
         "[Script]\r\nfree text\r\n[Expression]\r\n\\[Options]\r\n[Options]\r\nShow_Files=0\r\n" +
             expression,
         true,
         {"a -> b"}},
        {"the first line's content is not examined",
         "[a [Options]\r\n[Options]\r\nShow_Files=0\r\n" + expression,
         true,
         {"a -> b"}},
        {"[Options] before [Expression]",
         "[Script]\r\n[Options]\r\nShow_Files=0\r\n[Expression]\r\nabout\r\n" + expression,
         true,
         {"a -> b"}},
        {"[Options] after two [Expression] sections",
         "[Script]\r\n[Expression]\r\n[Expression]\r\n[Options]\r\nShow_Files=0\r\n" + expression,
         false,
         {"a -> b"}},
        {"[Options] after the first body section",
         "[Script]\r\n[Path]\r\nC:\\\r\n[Options]\r\nShow_Files=0\r\n" + expression,
         false,
         {"a -> b"}},
        {"first line ended by a line feed alone",
         "[X]\n[Options]\r\nShow_Files=0\r\n" + expression,
         true,
         {"a -> b"}},
        {"first line ended by a carriage return alone",
         "[X]\r[Options]\rShow_Files=0\r" + expression,
         true,
         {"a -> b"}},
        {"script without a title line begins with [Options]",
         "[Options]\r\nShow_Files=0\r\n" + expression,
         true,
         {"a -> b"}},
        {"script without a title line begins with [Expression]",
         "[Expression]\nabout\n[Options]\nShow_Files=0\n" + expression,
         true,
         {"a -> b"}},
        {"script without a title line begins with [Search",
         "[Search/W]\na\n[Replace]\nb\n[Search]\nc\n[Replace]\nd\n",
         false,
         {"a -> b", "c -> d"}},
        {"a UTF-8 mark before the first header",
         "\xEF\xBB\xBF[Options]\r\nShow_Files=0\r\n" + expression,
         true,
         {"a -> b"}},
        {"an [Options] block runs to the next header that ends a block",
         "[Script]\r\n[Options]\r\nShow_Files=0\r\n[Search/W]\r\nx\r\n" + expression,
         true,
         {"a -> b"}},
        {"a header within the first line's break is no leading section",
         "[X][Options]\r\nShow_Files=0\r\n",
         false,
         {"[X][Options] -> Show_Files=0"}},
        {"no header after the first line: the body begins at the first bracket",
         "[X][Search/W]\r\nfree\r\n",
         false,
         {"free -> "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CollectedScript& script = read(c.bytes);
        EXPECT_EQ(script.options != nullptr, c.options);
        if (script.options) {
            // Showing files is the default, so false proves that the text of the block was parsed
            // and that the object was not merely created.
            EXPECT_FALSE(script.options->showFiles);
        }
        EXPECT_EQ(pairsOf(script.expressions), c.pairs);
    }
}

// A script with only options converts to its options; its lines are not line pairs.
TEST_F(Scanner, LinePairsOnlyWhenTheSectionedFormYieldsNothing) {
    // Read as line pairs, these four lines would give two expressions. The options found are a
    // result of the sectioned form, so that second way of reading must not start.
    const CollectedScript& withOptions =
        read("[X]\r\n[Options]\r\nScript Loop=3\r\n[End of Quorvane Script]");
    EXPECT_TRUE(withOptions.expressions.empty());
    ASSERT_NE(withOptions.options, nullptr);
    EXPECT_EQ(withOptions.options->scriptLoop, 3);

    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> pairs;
    };
    // A file with a section header at the start of a line is a sectioned script: when its
    // sections yield nothing, it yields nothing.
    const Case cases[] = {
        {"no closing bracket in the first window", "old\r\nnew\r\n", {"old -> new"}},
        {"only an unusable [Options] block", "[X]\r\n[Options]\r\n" + kEnd, {}},
        {"a [Replace without [Search", "[X]\r\n[Replace]\r\nb\r\n" + kEnd, {}},
        {"a header after a UTF-8 mark", "\xEF\xBB\xBF[options]\r\n", {}},
        {"a header on a later line, LF", "a\nb\n[SEARCH\n", {}},
        {"a header on a later line, CR", "a\rb\r[expression]", {}},
        {"brackets that begin no header",
         "[X]\r\n[Searc\r\n[Pat\r\n",
         {"[X] -> [Searc", "[Pat -> "}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CollectedScript& script = read(c.bytes);
        // Line pairs take two lines at a time and give a last single line an empty replacement:
        // the three lines "[X]", "[Searc" and "[Pat" become two pairs.
        EXPECT_EQ(pairsOf(script.expressions), c.pairs);
        // Here this outcome belongs to a file that has content and section headers but yields no
        // pair. The empty file also has no pairs, yet must not report it.
        EXPECT_EQ(script.outcome == ReadOutcome::EmptySections,
                  c.pairs.empty() && !c.bytes.empty());
    }
}

TEST_F(Scanner, ScriptWithoutTitleLineBeginningWithAPathSection) {
    // The UTF-8 mark must not hide that the first line is a header. If that line were taken for a
    // title, the first folder would be lost.
    for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
        const CollectedScript& script = read(mark + "[Path]\nC:\\Data\\*.c\n[Path]\nC:\\*.h\n");
        EXPECT_EQ(foldersOf(script.paths),
                  (std::vector<std::string>{"C:\\Data\\ | *.c", "C:\\ | *.h"}));
    }
}

TEST_F(Scanner, ByteOrderMarkChoosesUtf8) {
    // The bytes C3 A9 are one letter in UTF-8 but two characters in the ANSI code page. The single
    // byte E9 is that same letter in the code page and invalid on its own in UTF-8. One body
    // therefore tells both decodings apart in both directions.
    const std::string body =
        "[Script]\r\n[Search] \xC3\xA9\r\n\xC3\xA9\r\n[Replace]\r\n\xE9\r\n" + kEnd;
    const CollectedScript& utf8 = read("\xEF\xBB\xBF" + body);
    ASSERT_EQ(utf8.expressions.size(), 1u);
    EXPECT_EQ(utf8.expressions[0]->searchText, "\xC3\xA9");
    // The invalid byte becomes the replacement character U+FFFD, here in its UTF-8 form, and the
    // rest of the script is still read.
    EXPECT_EQ(utf8.expressions[0]->replaceText, "\xEF\xBF\xBD");
    EXPECT_EQ(utf8.expressions[0]->comment, wxString(L" \u00E9"));

    const CollectedScript& ansi = read(body);
    ASSERT_EQ(ansi.expressions.size(), 1u);
    // Without a mark each byte is one character, U+00C3 and U+00A9, and each of them takes two
    // bytes once the text is stored as UTF-8.
    EXPECT_EQ(ansi.expressions[0]->searchText, "\xC3\x83\xC2\xA9");
    EXPECT_EQ(ansi.expressions[0]->replaceText, "\xC3\xA9");
}

#ifndef _WIN32
// An interrupt stops the reading at its next piece: the file yields nothing and says why. In a
// child process of its own, since an interrupt cannot be taken back. (A Windows program cannot
// send itself a console's Ctrl-C.)
TEST_F(Scanner, AnInterruptStopsTheReading) {
    const std::string path = drives_.scriptPath("long.txt");
    // Uninterrupted, this script would give one expression with a long search text, so an empty
    // list shows that the reading really stopped.
    writeBytes(path, "[Script]\r\n[Search]\r\n" + std::string(200000, 'x') + "\r\n" + kEnd);
    // The handler has to be installed before the signal is raised, or SIGINT would end the child
    // at once. The signal comes before the read, so the result does not depend on timing. Only the
    // exit code reaches the parent: 0 when the error is the interruption and no expression was
    // kept, 1 otherwise.
    EXPECT_EXIT(
        {
            catchInterrupts();
            std::raise(SIGINT);
            LegacyScriptReader reader(host_);
            const CollectedScript script = readScript(reader, wxString::FromUTF8(path));
            std::exit(script.readError == std::errc::interrupted && script.expressions.empty() ? 0
                                                                                               : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

// A reader reads one file after another: each read yields only what its own file holds, also
// after a file that set everything a read can yield (options, findings, expressions, folders).
TEST_F(Scanner, ASecondReadStartsAfresh) {
    const std::string path = drives_.scriptPath("again.txt");
    // Mark, options, search flag, expression and folder all come from this one file, so anything
    // the reader carried over would show in the checks on the second read.
    writeBytes(path,
               "\xEF\xBB\xBF[Script]\r\n[Options]\r\nSearch_subdir=1\r\nScript Loop=4\r\n"
               "Colour=red\r\n[Search /Q]\r\na\r\n[Replace]\r\nb\r\n[Path]\r\nC:\\Data\\*.c\r\n" +
                   kEnd);
    LegacyScriptReader reader(host_);
    const CollectedScript first = readScript(reader, wxString::FromUTF8(path));
    ASSERT_NE(first.options, nullptr);
    EXPECT_EQ(first.searchSubdir(), true);
    EXPECT_EQ(first.findings.list().size(), 2u);
    EXPECT_EQ(first.paths.size(), 1u);

    // The same path is written again with less content, so the second result has to come from
    // reading the file anew and not from anything remembered for its name.
    writeBytes(path, "[Script]\r\n[Search]\r\nc\r\n[Replace]\r\nd\r\n" + kEnd);
    const CollectedScript second = readScript(reader, wxString::FromUTF8(path));
    EXPECT_EQ(pairsOf(second.expressions), (std::vector<std::string>{"c -> d"}));
    EXPECT_TRUE(second.paths.empty());
    EXPECT_EQ(second.options, nullptr);
    // No options means no answer about subfolders; false here would claim a setting that the file
    // does not contain.
    EXPECT_EQ(second.searchSubdir(), std::nullopt);
    EXPECT_TRUE(second.findings.empty());

    // A failed read reports its error in its own result and must not hand out the expressions of
    // the read before it.
    const CollectedScript missing =
        readScript(reader, wxString::FromUTF8(drives_.scriptPath("missing.txt")));
    EXPECT_TRUE(missing.readError);
    EXPECT_TRUE(missing.expressions.empty());
    // An empty path names no file: it yields nothing, and no error.
    const CollectedScript none = readScript(reader, "");
    EXPECT_FALSE(none.readError);
    EXPECT_FALSE(none.foundAnything());
}

} // namespace
} // namespace qv::test
