#include "legacy/LinePairs.h"

#include "LegacyTestSupport.h"
#include "reference/LinePairs.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

// "search -> replace" for each expression of a text read whole by the reference's own reading of
// line pairs, in UTF-8.
std::vector<std::string> referencePairs(const std::string& bytes) {
    reference::ExpressionList expressions;
    EXPECT_TRUE(reference::readLinePairs(bytes.data(), bytes.size(), 1252, expressions));
    std::vector<std::string> pairs;
    for (const auto& expression : expressions) {
        pairs.push_back(std::string(expression->searchText.utf8_str()) + " -> " +
                        std::string(expression->replaceText.utf8_str()));
    }
    return pairs;
}

using LinePairs = ReaderTest;

TEST_F(LinePairs, SearchLinesAndReplacementLines) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> pairs;
    };
    const Case cases[] = {
        {"two pairs", "a\r\nb\r\nc\r\nd\r\n", {"a -> b", "c -> d"}},
        {"a last search line alone", "a\r\nb\r\nc\r\n", {"a -> b", "c -> "}},
        {"empty line in search position", "\r\na\r\nb\r\n", {"a -> b"}},
        {"empty line in replacement position", "a\r\n\r\nb\r\nc\r\n", {"a -> ", "b -> c"}},
        {"empty lines between pairs", "a\r\nb\r\n\r\n\r\nc\r\nd\r\n", {"a -> b", "c -> d"}},
        {"a line of blanks is a search text", "  \r\nb\r\n", {"   -> b"}},
        {"only an empty line", "\r\n", {}},
        {"no line break", "x", {"x -> "}},
        {"line feeds", "a\nb\nc\nd", {"a -> b", "c -> d"}},
        {"carriage returns", "a\rb\rc\rd", {"a -> b", "c -> d"}},
        {"UTF-8 mark", "\xEF\xBB\xBF\xC3\xA9\r\nb\r\n", {"\xC3\xA9 -> b"}},
        {"UTF-16 mark",
         std::string("\xFF\xFE"
                     "a\0\r\0\n\0b\0",
                     10),
         {"a -> b"}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pairsOf(read(c.bytes).expressions), c.pairs);
    }
}

// Line breaks are looked for 16 bytes at a time: each kind of break at every place in and around
// two such blocks, with lines of every length up to beyond them, before and after one another.
TEST_F(LinePairs, BreaksAtEveryPlaceAroundBlocksOfSixteen) {
    for (const std::string lineBreak : {"\n", "\r", "\r\n"}) {
        for (std::size_t length = 1; length <= 40; ++length) {
            SCOPED_TRACE(testing::Message() << length << " before " << lineBreak.size());
            const std::string first(length, 's');
            const std::string second(41 - length, 'r');
            const std::string bytes = first + lineBreak + second + lineBreak + second + lineBreak +
                                      first + lineBreak + "\xC3\xA9" + first;
            EXPECT_EQ(pairsOf(read(bytes).expressions),
                      (std::vector<std::string>{first + " -> " + second, second + " -> " + first,
                                                "\xC3\xA9" + first + " -> "}));
        }
    }
}

// Without a mark, text that is all well-formed UTF-8 is UTF-8; any other is in the ANSI code
// page, as block text of sectioned scripts is.
TEST_F(LinePairs, TextWithoutMarkIsUtf8OrInTheAnsiCodePage) {
    struct Case {
        const char* name;
        std::string bytes;
        unsigned codePage;
        std::vector<std::string> pairs;
    };
    const Case cases[] = {
        {"Western", "\x80\r\n\xE9\x81", 1252, {"\xE2\x82\xAC -> \xC3\xA9\xC2\x81"}},
        {"Cyrillic", "\xC0\r\nb", 1251, {"\xD0\x90 -> b"}},
        {"UTF-8", "\xC3\xA9\r\n\xF0\x9F\x98\x80", 1252, {"\xC3\xA9 -> \xF0\x9F\x98\x80"}},
        {"a sequence cut off at the end is no UTF-8", "a\r\n\xC3", 1252, {"a -> \xC3\x83"}},
        {"an overlong form is no UTF-8", "\xC0\xAF\r\nb", 1252, {"\xC3\x80\xC2\xAF -> b"}},
        {"UTF-16 big-endian mark", std::string("\xFE\xFF\0a\0\n\0b", 8), 1252, {"a -> b"}},
        {"UTF-32 little-endian mark",
         std::string("\xFF\xFE\0\0a\0\0\0\r\0\0\0\xAC\x20\0\0", 16),
         1252,
         {"a -> \xE2\x82\xAC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CollectedScript& script = read(
            c.bytes, [&](LegacyScriptReader& reader) { reader.settings.codePage = c.codePage; });
        EXPECT_EQ(pairsOf(script.expressions), c.pairs);
    }
}

// A program, an image or UTF-16 text without a mark is no list of lines.
TEST_F(LinePairs, TextHoldingANulIsRefused) {
    const std::string cases[] = {
        std::string("a\r\nb\0c\r\n", 7),
        std::string("a\0\r\0\n\0b\0", 8),
        std::string("\xFF\xFE"
                    "a\0\0\0",
                    6),
        std::string("\0", 1),
    };
    for (const std::string& bytes : cases) {
        const CollectedScript& script = read(bytes);
        EXPECT_NE(script.outcome, ReadOutcome::Script);
        EXPECT_EQ(script.expressionCount, 0u);
        EXPECT_TRUE(script.expressions.empty());
    }
}

TEST_F(LinePairs, ExpressionsCarryTheDefaults) {
    const CollectedScript& script = read("a\r\nb\r\n");
    ASSERT_EQ(script.expressions.size(), 1u);
    const Expression& expression = *script.expressions[0];
    EXPECT_TRUE(expression.caseSensitive);
    EXPECT_FALSE(expression.wholeWord || expression.regularExpression ||
                 expression.ignoreWhitespace || expression.htmlMode || expression.ignored);
    EXPECT_EQ(expression.operation, kOperationReplace);
    EXPECT_EQ(expression.repeatCount, 1);
    EXPECT_TRUE(expression.comment.empty());
}

// A file is read in pieces: a line, a CR LF or a UTF-8 sequence cut by a piece's end reads as
// in one piece, wherever the cut falls.
TEST(LinePairScanner, PiecesGiveTheSamePairsWhereverTheyAreCut) {
    struct Collect : ScriptSink {
        void takeExpression(std::unique_ptr<Expression>& expression) override {
            expressions.push_back(std::move(expression));
        }
        void startOver() override { expressions.clear(); }
        ExpressionList expressions;
    };
    const std::string texts[] = {
        "a\r\nb\r\n\r\nc\rd\ne\r\n\r\n\r\nf",
        "\xC3\xA9t\xC3\xA9\r\n\xF0\x9F\x98\x80\r\r\n\n",
        "\r\n\r\nsearch only\r",
        // Ill-formed bytes first, last and between lines, and sequences cut short.
        "\xFF\xC3\xA9\r\nb\xE2\x82\r\n\xC3\r\n\xF0\x9F\x98\x80\xED\xA0\x80\n\xE2\x82\xAC\xC3",
    };
    for (const std::string& text : texts) {
        // Read whole as UTF-8, as the scanner reads it, whether or not it is well-formed.
        const std::vector<std::string> whole = referencePairs("\xEF\xBB\xBF" + text);
        for (std::size_t first = 0; first <= text.size(); ++first) {
            for (std::size_t second = first; second <= text.size(); ++second) {
                SCOPED_TRACE(testing::Message() << "cut at " << first << " and " << second);
                Collect sink;
                LinePairScanner scanner(kCodePageUtf8, sink);
                scanner.add(text.data(), first);
                scanner.add(text.data() + first, second - first);
                scanner.add(text.data() + second, text.size() - second);
                scanner.finish();
                EXPECT_EQ(pairsOf(sink.expressions), whole);
                EXPECT_EQ(scanner.pairCount(), whole.size());
            }
        }
    }
}

// The UTF-8 of each piece is checked at once: lines up to its first ill-formed byte are taken as
// they are, the others are checked line by line. A byte or sequence that is no character, or a
// character, at every place in pieces of sizes around the blocks of sixteen bytes the check
// looks at, reads as its line would read alone.
TEST(LinePairScanner, Utf8CheckedPieceByPieceReadsAsLineByLine) {
    struct Case {
        const char* name;
        std::string inserted;
        std::string read;
    };
    const Case cases[] = {
        {"a byte that begins nothing", "\xFF", "\xEF\xBF\xBD"},
        {"a trail byte alone", "\x80", "\xEF\xBF\xBD"},
        {"a sequence cut short", "\xE2\x82", "\xEF\xBF\xBD"},
        {"a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"an overlong form", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a letter of two bytes", "\xC3\xA9", "\xC3\xA9"},
        {"a character of three bytes", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"a noncharacter", "\xEF\xBF\xBF", "\xEF\xBF\xBF"},
        {"a character of four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    const std::string lines = "search line one\r\nreplacement 1\r\n\r\nsearch two, longer than "
                              "sixteen\nr2\rs3\r\nthe last line, without a break";
    for (const Case& c : cases) {
        for (std::size_t at = 0; at <= lines.size(); ++at) {
            const std::string text = lines.substr(0, at) + c.inserted + lines.substr(at);
            const std::string expected =
                "\xEF\xBB\xBF" + lines.substr(0, at) + c.read + lines.substr(at);
            const std::vector<std::string> whole = referencePairs(expected);
            for (const std::size_t pieceSize :
                 {std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17}, text.size()}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << " at " << at << ", pieces of " << pieceSize);
                ExpressionList expressions;
                ExpressionListSink sink(expressions);
                LinePairScanner scanner(kCodePageUtf8, sink);
                for (std::size_t from = 0; from < text.size(); from += pieceSize) {
                    scanner.add(text.data() + from, std::min(pieceSize, text.size() - from));
                }
                scanner.finish();
                ASSERT_EQ(pairsOf(expressions), whole);
            }
        }
    }
}

// The reader hands the file to the line reader in pieces of kReadPieceSize bytes: lines that
// end, or CR LF pairs that are cut, on and around each piece boundary read as in one piece.
TEST_F(ReaderTest, LinePairsAcrossReadPieces) {
    for (const std::size_t at : {kReadPieceSize - 2, kReadPieceSize - 1, kReadPieceSize,
                                 kReadPieceSize + 1, 2 * kReadPieceSize - 1, 2 * kReadPieceSize}) {
        SCOPED_TRACE(at);
        // A first search line that fills the file up to `at`, then CR LF and short pairs.
        std::string bytes(at, 's');
        bytes += "\r\nr1\r\ns2\r\nr2\r\n";
        bytes += std::string(kReadPieceSize, 't') + "\r\n\xC3\xA9";
        const CollectedScript& script = read(bytes);
        EXPECT_EQ(pairsOf(script.expressions), referencePairs(bytes));
        EXPECT_EQ(script.expressions.size(), 3u);
    }
}

// A NUL anywhere in a file without sections makes it binary, also after many pairs, also when
// the file was found to be UTF-8 before its lines were read.
TEST_F(ReaderTest, NulAfterManyPairsYieldsNothing) {
    std::string bytes;
    while (bytes.size() < 3 * kReadPieceSize) {
        bytes += "s\xC3\xA9"
                 "arch\r\nreplace\r\n";
    }
    for (const bool readUnmarkedUtf8 : {false, true}) {
        SCOPED_TRACE(readUnmarkedUtf8);
        const CollectedScript& script =
            read(bytes + std::string("x\0y", 3), [&](LegacyScriptReader& reader) {
                reader.settings.readUnmarkedUtf8 = readUnmarkedUtf8;
            });
        EXPECT_EQ(script.outcome, ReadOutcome::Binary);
        EXPECT_TRUE(script.expressions.empty());
        EXPECT_TRUE(script.findings.empty());
    }
}

// Text without a mark is read as UTF-8 when it all is UTF-8, whether or not the sectioned form
// was asked to look for UTF-8 first.
TEST_F(ReaderTest, UnmarkedLinePairsInUtf8OrInTheAnsiCodePage) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> pairs;
    } cases[] = {
        {"UTF-8", "s\xC3\xA9\r\nr\r\n", {"s\xC3\xA9 -> r"}},
        {"ASCII", "s\r\nr\r\n", {"s -> r"}},
        {"Western", "s\xE9\r\nr\r\n", {"s\xC3\xA9 -> r"}},
        {"UTF-8 up to its last byte", "s\xC3\xA9\r\nr\xC3", {"s\xC3\x83\xC2\xA9 -> r\xC3\x83"}},
    };
    for (const auto& c : cases) {
        for (const bool readUnmarkedUtf8 : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (readUnmarkedUtf8 ? ", UTF-8 asked" : ""));
            const CollectedScript& script = read(c.bytes, [&](LegacyScriptReader& reader) {
                reader.settings.readUnmarkedUtf8 = readUnmarkedUtf8;
            });
            EXPECT_EQ(pairsOf(script.expressions), c.pairs);
        }
    }
}

// A file read as line pairs until a later piece shows otherwise is read again in the same call:
// the sink is told to start over once, and then takes what the other reading gives, as a file
// that shows it at once gives it without starting over.
TEST_F(ReaderTest, LinePairsGivenUpOnStartTheSinkOver) {
    struct Recording : ScriptSink {
        void takeOptions(const ScriptOptions* options) override {
            events.push_back(options != nullptr ? "options" : "no options");
        }
        void takeExpression(std::unique_ptr<Expression>& expression) override {
            events.push_back(expression->searchText + " -> " + expression->replaceText);
        }
        void startOver() override { events.push_back("start over"); }
        std::vector<std::string> events;
    };
    std::string pairs;
    while (pairs.size() <= kReadPieceSize) {
        pairs += "s\r\nr\r\n";
    }
    const std::string sections = "[Options]\r\nScript Loop=2\r\n[Search]\r\nlate\r\n[Replace]\r\n"
                                 "found\r\n[End of Quorvane Script]\r\n";
    const std::vector<std::string> sectioned = {"options", "late -> found"};
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> afterStartingOver;
    } cases[] = {
        {"a header after a piece of pairs", "[Script]\r\n" + pairs + sections, sectioned},
        {"a header at once", "[Script]\r\n" + sections, {}},
        {"pairs only", "a\r\nb\r\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = drives_.scriptPath("script.txt");
        writeBytes(path, c.bytes);
        LegacyScriptReader reader(host_);
        FolderEntry input;
        std::error_code error;
        ASSERT_TRUE(entryAt(wxString::FromUTF8(path), input, error));
        ASSERT_TRUE(reader.open(input, error));
        Recording sink;
        const LegacyScript script = reader.read(sink);
        EXPECT_EQ(script.outcome, ReadOutcome::Script);
        const auto startedOver = std::find(sink.events.begin(), sink.events.end(), "start over");
        EXPECT_EQ(std::count(sink.events.begin(), sink.events.end(), "start over"),
                  c.afterStartingOver.empty() ? 0 : 1);
        if (!c.afterStartingOver.empty()) {
            EXPECT_EQ(std::vector<std::string>(startedOver + 1, sink.events.end()),
                      c.afterStartingOver);
            EXPECT_EQ(script.expressionCount, 1u);
            ASSERT_NE(script.options, nullptr);
            EXPECT_EQ(script.options->scriptLoop, 2);
        }
    }
}

} // namespace
} // namespace qv::test
