// Scripts larger than one window of the scan, generated here: sections that windows cut, units
// that do not fit into one, windows with nothing to handle, and leading sections beyond the
// first window.
#include "LegacyTestSupport.h"

#include <gtest/gtest.h>
#include <random>

namespace qv::test {
namespace {

constexpr std::size_t kWindow = kScanWindowSize;
const std::string kEnd = "[End of Quorvane Script]\r\n";

// Block text of exactly `length` bytes: lines of letters, with brackets that end no block.
std::string blockText(std::size_t length, char letter = 'a') {
    static const std::string pieces[] = {"\\[Search] x", "[note]", "[Search/W]", "[Pat"};
    std::string text;
    for (std::size_t line = 0; text.size() < length; ++line) {
        text += std::string(50, static_cast<char>(letter + static_cast<int>(line % 20)));
        text += line % 7 == 3 ? pieces[line % 4] : "";
        text += "\r\n";
    }
    text.resize(length);
    return text;
}

// A script put together section by section, with the expressions and folders it yields.
class ScriptBuilder {
public:
    explicit ScriptBuilder(const std::string& start = "[Script]\r\n") : bytes_(start) {}

    std::size_t size() const { return bytes_.size(); }

    // Returns the offset at which the [Replace block starts.
    std::size_t expression(const std::string& search, const std::string& replace) {
        bytes_ += "[Search]\r\n" + search + "\r\n[Replace]\r\n";
        const std::size_t replaceStart = bytes_.size();
        bytes_ += replace + "\r\n";
        pairs_.push_back(search + " -> " + replace);
        return replaceStart;
    }

    // Numbered expressions that fill the script up to exactly `offset`.
    void fillTo(std::size_t offset) {
        while (size() + 200 < offset) {
            const std::string number = std::to_string(pairs_.size());
            expression("s" + number, "r" + number);
        }
        expression("s", blockText(offset - size() - 26));
    }

    // Returns the offset at which the [Path block starts.
    std::size_t path(const std::string& mask) {
        bytes_ += "[Path]\r\n";
        const std::size_t blockStart = bytes_.size();
        bytes_ += "C:\\Data\\" + mask + "\r\n";
        folders_.push_back("C:\\Data\\ | " + mask);
        return blockStart;
    }

    void raw(const std::string& text) { bytes_ += text; }
    std::string finish() const { return bytes_ + kEnd; }
    const std::vector<std::string>& pairs() const { return pairs_; }
    const std::vector<std::string>& folders() const { return folders_; }

private:
    std::string bytes_;
    std::vector<std::string> pairs_;
    std::vector<std::string> folders_;
};

class Windows : public ReaderTest {
protected:
    void expectYield(const std::string& bytes, const ScriptBuilder& expected) {
        const CollectedScript& yielded = read(bytes);
        EXPECT_EQ(pairsOf(yielded.expressions), expected.pairs());
        EXPECT_EQ(foldersOf(yielded.paths), expected.folders());
    }
};

TEST_F(Windows, ExpressionWhoseReplaceBlockHoldsTheWindowsEnd) {
    ScriptBuilder script;
    script.fillTo(kWindow - 300);
    const std::size_t replaceStart = script.expression("target", blockText(600));
    ASSERT_LT(replaceStart, kWindow);
    ASSERT_GT(replaceStart + 600, kWindow);
    script.fillTo(50000);
    expectYield(script.finish(), script);
}

TEST_F(Windows, ExpressionWhoseSearchHeaderIsCut) {
    for (std::size_t cut = 1; cut < 12; ++cut) {
        ScriptBuilder script;
        script.fillTo(kWindow - cut);
        script.expression("after the cut", "r");
        script.fillTo(50000);
        SCOPED_TRACE(cut);
        expectYield(script.finish(), script);
    }
}

TEST_F(Windows, PathBlockAfterTheLastExpressionHoldsTheWindowsEnd) {
    ScriptBuilder script;
    script.fillTo(kWindow - 200);
    const std::size_t pathStart = script.path(std::string(280, 'p') + "*.txt");
    ASSERT_LT(pathStart, kWindow);
    ASSERT_GT(pathStart + 280, kWindow);
    script.raw("[Options]\r\n" + std::string(20000, 'o'));
    expectYield(script.finish(), script);
}

TEST_F(Windows, UnitsLargerThanAWindow) {
    struct Case {
        const char* name;
        std::size_t offset; // where the unit begins
        std::size_t search;
        std::size_t replace;
    };
    const Case cases[] = {
        {"search block", 100, 40000, 10},
        {"replace block", 100, 10, 70000},
        {"search and replace together", 100, 20000, 20000},
        {"a unit that begins a window and fills several", kWindow - 1000, 150000, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptBuilder script;
        script.fillTo(c.offset);
        script.expression(blockText(c.search, 'c'), blockText(c.replace, 'k'));
        script.expression("next", "one");
        script.path("*.big");
        expectYield(script.finish(), script);
    }
}

// Units of the window's size and of the doubled window's, and a few bytes either side of each,
// so the next header is the last thing a window holds or just misses it; at the start of the
// body and where the first window's end cuts the unit, with the other size after it.
TEST_F(Windows, UnitsOnAndAroundTheWindowSizes) {
    // The bytes of a unit besides its search text: both headers, the replacement and line breaks.
    constexpr std::size_t kFrame = 26;
    for (std::size_t below = 0; below <= 48; ++below) {
        const std::size_t unit = kWindow + 8 - below;
        for (const std::size_t offset : {std::size_t{0}, kWindow - 100}) {
            SCOPED_TRACE(std::to_string(unit) + " at " + std::to_string(offset));
            ScriptBuilder script;
            if (offset > 0) {
                script.fillTo(offset);
            }
            script.expression(blockText(unit - kFrame, 'c'), "r");
            script.expression("small", "one");
            script.expression(blockText(unit + kWindow - kFrame, 'k'), "r");
            script.path("*.w");
            expectYield(script.finish(), script);
        }
    }
}

// The mended end of the file: a large last section without the end marker is kept.
TEST_F(Windows, LargeLastSectionWithoutEndMarker) {
    ScriptBuilder script;
    script.fillTo(1000);
    script.expression("last", blockText(100000));
    const std::string bytes = script.finish();
    expectYield(bytes.substr(0, bytes.size() - kEnd.size()), script);
}

TEST_F(Windows, WindowsWithOnlyUnrecognisedBrackets) {
    // The second window begins after the [Path block and holds nothing but brackets; the header
    // that follows them is cut by its end at every possible place.
    for (const std::string& header : {std::string("[Search]"), kEnd.substr(0, 24)}) {
        for (std::size_t cut = 1; cut < header.size() + 2; ++cut) {
            ScriptBuilder script;
            script.path("*.a");
            const std::size_t secondWindow = script.size() - 2; // the [Path block's end
            script.raw("[Options]\r\n");
            std::string brackets;
            while (brackets.size() < kWindow + 3000) {
                brackets += "[x] [Sear] [Pat] ";
            }
            brackets.resize(secondWindow + kWindow - cut - script.size());
            script.raw(brackets);
            if (header == "[Search]") {
                script.expression("found", "yes");
            }
            SCOPED_TRACE(header + " cut after " + std::to_string(cut) + " bytes");
            expectYield(script.finish(), script);
        }
    }
    ScriptBuilder script;
    script.expression("first", "one");
    script.raw("[Expression]\r\n");
    for (std::size_t i = 0; i < 30000; ++i) {
        script.raw("[" + std::to_string(i) + "] ");
    }
    script.expression("after", "brackets");
    expectYield(script.finish(), script);
}

// A "[" after a backslash, cut off by a window's end: the leading text holds "\\[Options]" as
// text, while the body scan takes "\\[Search" for a header, cut or not.
TEST_F(Windows, HeaderAfterABackslashCutByTheWindowsEnd) {
    const std::string escapedOptions = "\\[Options]\r\nShow_Files=0\r\n";
    for (std::size_t cut = 1; cut < 10; ++cut) {
        SCOPED_TRACE(cut);
        const std::string start = "[Script]\r\n";
        ScriptBuilder leading(start + std::string(kWindow - cut - 1 - start.size(), 'f') +
                              escapedOptions + "[Options]\r\nOne hit=1\r\n");
        leading.expression("a", "b");
        const CollectedScript& yielded = read(leading.finish());
        ASSERT_NE(yielded.options, nullptr);
        EXPECT_TRUE(yielded.options->oneHit);
        EXPECT_TRUE(yielded.options->showFiles);
        EXPECT_EQ(pairsOf(yielded.expressions), leading.pairs());

        // The second window begins after the [Path block and holds nothing but brackets.
        ScriptBuilder body;
        body.path("*.a");
        const std::size_t secondWindow = body.size() - 2;
        body.raw("[Options]\r\n");
        std::string brackets;
        while (brackets.size() < kWindow) {
            brackets += "[x] [Sear] ";
        }
        brackets.resize(secondWindow + kWindow - cut - 1 - body.size());
        body.raw(brackets + "\\[Search] x\r\nfound\r\n[Replace]\r\nyes\r\n");
        const CollectedScript& bodyYield = read(body.finish());
        EXPECT_EQ(pairsOf(bodyYield.expressions), std::vector<std::string>{"found -> yes"});
        EXPECT_EQ(foldersOf(bodyYield.paths), body.folders());
    }
}

// A section whose text is not used ([Replace] without [Search], the leading [Expression]) is
// passed over without being held: its block may be many windows long, and the header after it,
// cut by a window's end or after a backslash at a window's end, is judged as in one window.
TEST_F(Windows, UnusedBlocksLongerThanAWindow) {
    // The windows over the block begin at its header, after "[Script]\r\n", and move on by
    // whole windows: the block has no bracket that could begin a header.
    const std::size_t windowEnd = 10 + 3 * kWindow;
    for (const std::string start : {"[Script]\r\n[Replace]\r\n", "[Script]\r\n[Expression]\r\n"}) {
        for (std::size_t end = windowEnd - 26; end <= windowEnd + 2; ++end) {
            for (const std::string before : {"\\", "x"}) {
                SCOPED_TRACE(testing::Message() << start << end << before);
                // The block reaches `end`, where the escaped or plain "[Search" stands.
                std::string filler;
                while (filler.size() < end - start.size() - 1) {
                    filler += std::string(60, 'a') + "\r\n";
                }
                filler.resize(end - start.size() - 1);
                ScriptBuilder script(start + filler + before);
                if (before == "x") {
                    script.expression("after", "r");
                } else {
                    script.raw("[Search] escaped\r\n");
                    script.expression("after the escaped", "r");
                }
                script.fillTo(5 * kWindow);
                const CollectedScript& yielded = read(script.finish());
                EXPECT_EQ(pairsOf(yielded.expressions), script.pairs());
                const bool replace = start.find("[Replace]") != std::string::npos;
                ASSERT_EQ(yielded.findings.list().size(), 1u);
                EXPECT_EQ(yielded.findings.list()[0].kind, replace
                                                               ? FindingKind::ReplaceWithoutSearch
                                                               : FindingKind::ExpressionSection);
                EXPECT_EQ(yielded.findings.list()[0].count, 1u);
            }
        }
    }
}

TEST_F(Windows, LeadingSectionsBeyondTheFirstWindow) {
    struct Case {
        const char* name;
        std::string leading;
    };
    const std::string options = "[Options]\r\nOne hit=1\r\n";
    const Case cases[] = {
        {"[Expression] block larger than the window",
         "[Expression]\r\n" + blockText(40000) + "\r\n" + options},
        {"[Options] block larger than two windows",
         "[Options]\r\n" + std::string(70000, '\n') + "One hit=1\r\n"},
        {"free text larger than the window", blockText(40000) + "\r\n" + options},
        {"[Options] header cut by the first window",
         std::string(kWindow - 14, 'f') + "\r\n" + options},
        {"[Expression] header cut by the first window",
         std::string(kWindow - 14, 'f') + "\r\n[Expression]\r\n" + options},
        {"header after a backslash that ends the first window",
         std::string(kWindow - 11, 'f') + "\\" + "[Options]\r\nShow_Files=0\r\n" + options},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptBuilder script("[Script]\r\n" + c.leading);
        script.expression("a", "b");
        script.fillTo(script.size() + 40000);
        const CollectedScript& yielded = read(script.finish());
        ASSERT_NE(yielded.options, nullptr);
        EXPECT_TRUE(yielded.options->oneHit);
        EXPECT_TRUE(yielded.options->showFiles);
        EXPECT_EQ(pairsOf(yielded.expressions), script.pairs());
    }
}

// The same script, shifted by free text of every length before its first section, always
// gives the same results.
TEST_F(Windows, ResultsDoNotDependOnWhereWindowsFall) {
    std::mt19937 random(20240305);
    auto pick = [&](std::size_t low, std::size_t high) {
        return std::uniform_int_distribution<std::size_t>(low, high)(random);
    };
    std::string body;
    ScriptBuilder expected("");
    while (expected.size() < 300000) {
        const std::size_t kind = pick(0, 19);
        if (kind < 12) {
            const std::size_t length = kind == 0 ? pick(20000, 45000) : pick(0, 3000);
            expected.expression(blockText(length, static_cast<char>('a' + kind)),
                                blockText(pick(0, 2000), 'A'));
        } else if (kind < 16) {
            expected.path(std::to_string(expected.size()) + "*.txt");
        } else {
            std::string skipped = "[Expression]\r\n";
            for (std::size_t i = pick(0, 4000); i > 0; --i) {
                skipped += "[" + std::to_string(i) + "] ";
            }
            expected.raw(skipped);
        }
    }
    for (std::size_t shift : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3},
                              std::size_t{7}, std::size_t{100}, std::size_t{999}, std::size_t{9999},
                              kWindow / 2, kWindow * 3 / 4, kWindow - 1000, kWindow - 15,
                              kWindow - 10, kWindow - 1, kWindow, kWindow + 1, kWindow * 5 / 4}) {
        SCOPED_TRACE(shift);
        std::string padding(shift, 'f');
        for (std::size_t at = 60; at < shift; at += 62) {
            padding[at] = '\r';
            padding[at + 1] = '\n';
        }
        const CollectedScript& yielded = read(
            "[Script]\r\n" + padding + "\r\n[Options]\r\nShow_Files=0\r\n" + expected.finish());
        ASSERT_NE(yielded.options, nullptr);
        EXPECT_FALSE(yielded.options->showFiles);
        EXPECT_EQ(pairsOf(yielded.expressions), expected.pairs());
        EXPECT_EQ(foldersOf(yielded.paths), expected.folders());
    }
}

} // namespace
} // namespace qv::test
