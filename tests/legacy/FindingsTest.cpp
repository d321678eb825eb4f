// What the reader finds that does not reach the model as it was written, and the files it
// refuses: binary data and UTF-8 text without a byte-order mark.
#include "LegacyTestSupport.h"
#include "legacy/OptionsSection.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

constexpr std::size_t kWindow = kScanWindowSize;
const std::string kEnd = "[End of Quorvane Script]\r\n";

// "kind: example xcount" for each finding, so failures show them all.
std::vector<std::string> findingsOf(const ReadFindings& findings) {
    std::vector<std::string> list;
    for (const Finding& finding : findings.list()) {
        list.push_back(std::to_string(static_cast<int>(finding.kind)) + ": " +
                       std::string(finding.example.utf8_str()) + " x" +
                       std::to_string(finding.count));
    }
    return list;
}

std::string finding(FindingKind kind, const std::string& example, std::size_t count = 1) {
    return std::to_string(static_cast<int>(kind)) + ": " + example + " x" + std::to_string(count);
}

TEST(OptionFindings, ValuesNotReadAsWrittenAndUnknownKeys) {
    using K = FindingKind;
    const std::string kNoNumber =
        " (no number right after the key and its one separator character)";
    const struct {
        const char* text;
        std::vector<std::string> findings;
    } cases[] = {
        {"Show_Files=0\r\nMax Display Chars=300 a remark\r\n\r\n  \r\nOne hit=1", {}},
        {"Show_Files=no\r\n",
         {finding(K::ValueNotAsWritten, "Show_Files=no read as 0" + kNoNumber)}},
        {"Show_Files=\r\n", {finding(K::ValueNotAsWritten, "Show_Files= read as 0" + kNoNumber)}},
        {"Max Display Chars=1,024\r\nOne hit=1\r\n",
         {finding(K::ValueNotAsWritten,
                  "Max Display Chars=1,024 read as 1 (the number ends at \",\")")}},
        {"Prompt_flag=99999999999",
         {finding(K::ValueNotAsWritten,
                  "Prompt_flag=99999999999 read as 2147483647 (out of range)")}},
        {"Skip Files Mask=-1\r\nIgnore Attributes=4294967295\r\n",
         {finding(K::ValueNotAsWritten, "Skip Files Mask=-1 read as 4294967295 (out of range)")}},
        {"Min Size Filter=99999999999999999999",
         {finding(K::ValueNotAsWritten,
                  "Min Size Filter=99999999999999999999 read as 9223372036854775807 "
                  "(out of range)")}},
        {"Min Date Filter=someday\r\nMax Date Filter=0\r\nMin Date Filter=\r\n",
         {finding(K::ValueNotAsWritten, "Min Date Filter=someday read as no date")}},
        {"Buffer Size=1000\r\n", {finding(K::ValueNotAsWritten, "Buffer Size raised to 32768")}},
        {"Max Reg Expr=100000\r\n",
         {finding(K::ValueNotAsWritten, "Max Reg Expr lowered to 51200")}},
        {"Colour=red\r\n show_files=0\r\nShow_Files=0\r\nFont=x",
         {finding(K::UnknownOptionKey, "Colour=red", 3)}},
        {"One hit=x\r\nColour=red\r\nShow_Files=y\r\n",
         {finding(K::ValueNotAsWritten, "One hit=x read as 0" + kNoNumber, 2),
          finding(K::UnknownOptionKey, "Colour=red")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptOptions options;
        ReadFindings findings;
        const wxString text(c.text);
        parseOptionsText(options, &text, &findings);
        EXPECT_EQ(findingsOf(findings), c.findings);
    }
}

// Dates whose day and month could be swapped say how they were read; others do not.
TEST(OptionFindings, AmbiguousDates) {
    const struct {
        const char* line;
        const char* readAs; // null: no finding
    } cases[] = {
        {"Min Date Filter=03.04.2024", "4 March 2024"},
        {"Max Date Filter=3/4/2024", "4 March 2024"},
        {"Min Date Filter=12.01.2024", "1 December 2024"},
        {"Min Date Filter=31.12.2023", nullptr},
        {"Min Date Filter=12.12.2024", nullptr},
        {"Min Date Filter=2024-03-04", nullptr},
        {"Min Date Filter=13.04.2024", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptOptions options;
        ReadFindings findings;
        const wxString text(c.line);
        parseOptionsText(options, &text, &findings);
        const std::vector<std::string> expected =
            c.readAs == nullptr
                ? std::vector<std::string>{}
                : std::vector<std::string>{finding(FindingKind::AmbiguousDate,
                                                   std::string(c.line) + " read as " + c.readAs)};
        EXPECT_EQ(findingsOf(findings), expected);
    }
}

// The date parser takes some dates from the day it runs; the XML script holds fixed dates, so
// those are no date. A date that names its year is kept, also a two-digit one, which is warned.
TEST(OptionFindings, DatesRelativeToTheRun) {
    const struct {
        const char* value;
        FindingKind kind;
        const char* readAs; // null: no date, and no finding
    } cases[] = {
        {"today", FindingKind::RelativeDate, "no date"},
        {"Tomorrow", FindingKind::RelativeDate, "no date"},
        {"yesterday, at noon", FindingKind::RelativeDate, "no date"},
        {"Monday", FindingKind::RelativeDate, "no date"},
        {"fri", FindingKind::RelativeDate, "no date"},
        {"3 April", FindingKind::RelativeDate, "no date"},
        {"03.04", FindingKind::RelativeDate, "no date"},
        {"13 5", FindingKind::RelativeDate, "no date"},
        {"third April", FindingKind::RelativeDate, "no date"},
        {"1.1.24", FindingKind::TwoDigitYear, "1 January 24"},
        {"25.12.99", FindingKind::TwoDigitYear, "25 December 99"},
        {"Monday 1 April 2024", FindingKind::RelativeDate, nullptr},
        {"3 April 2024", FindingKind::RelativeDate, nullptr},
        {"third April 2024", FindingKind::RelativeDate, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ScriptOptions options;
        ReadFindings findings;
        const wxString text = wxString("Min Date Filter=") + c.value;
        parseOptionsText(options, &text, &findings);
        const bool dated = c.readAs == nullptr || c.kind == FindingKind::TwoDigitYear;
        EXPECT_EQ(options.filter.minDate.IsValid(), dated);
        const std::vector<std::string> expected =
            c.readAs == nullptr ? std::vector<std::string>{}
                                : std::vector<std::string>{
                                      finding(c.kind, text.ToStdString() + " read as " + c.readAs)};
        EXPECT_EQ(findingsOf(findings), expected);
    }
}

// A script's text in a finding: whole up to 80 characters, else cut at a blank before the 78th.
TEST(OptionFindings, ShortenedTexts) {
    const std::string words79 = std::string(70, 'a') + " bbbbbbbb";
    EXPECT_EQ(shortenedText(words79), words79);
    EXPECT_EQ(shortenedText(words79 + "c"), words79 + "c");
    EXPECT_EQ(shortenedText(words79 + "cc"), std::string(70, 'a') + "...");
    EXPECT_EQ(shortenedText(std::string(77, 'a') + " b" + std::string(10, 'c')),
              std::string(77, 'a') + "...");
    EXPECT_EQ(shortenedText(std::string(78, 'a') + " b" + std::string(10, 'c')),
              std::string(78, 'a') + " b" + std::string(10, 'c'));
    const std::string oneWord(200, 'n');
    EXPECT_EQ(shortenedText(oneWord), oneWord);
}

// A finding keeps its first further examples, four of them, whatever the count.
TEST(OptionFindings, FurtherExamplesAreKept) {
    for (std::size_t count = 1; count <= 7; ++count) {
        SCOPED_TRACE(count);
        ReadFindings findings;
        ReadFindings later;
        for (std::size_t i = 0; i < count; ++i) {
            (i < 2 ? findings : later).add(FindingKind::UnknownOptionKey, std::to_string(i));
        }
        findings.addAll(later);
        ASSERT_EQ(findings.list().size(), 1u);
        const Finding& found = findings.list()[0];
        EXPECT_EQ(found.count, count);
        EXPECT_EQ(found.example, "0");
        std::vector<wxString> others;
        for (std::size_t i = 1; i < count && others.size() < Finding::kMostOthers; ++i) {
            others.push_back(std::to_string(i));
        }
        EXPECT_EQ(found.others, others);
    }
}

using Findings = ReaderTest;

TEST_F(Findings, UnknownFlagLettersOfEveryHeader) {
    const CollectedScript& script =
        read("[Script]\r\n[Search /WIRx3Q] c\r\na\r\n[Replace /BZ]\r\nb\r\n[Path /V]\r\nC:\\\r\n"
             "[Replace /y]\r\n" +
             kEnd);
    // A [Path header takes no flags, and a [Replace without a [Search is passed over whole.
    EXPECT_EQ(findingsOf(script.findings),
              (std::vector<std::string>{
                  finding(FindingKind::UnknownFlagLetter, "Q in [Search /WIRx3Q]", 2),
                  finding(FindingKind::FlagsWithoutEffect, "[Path /V]"),
                  finding(FindingKind::ReplaceWithoutSearch, "[Replace /y]")}));
    EXPECT_EQ(read("[Script]\r\n[Search /bghirtwx]\r\na\r\n" + kEnd).findings.list().size(), 0u);
}

// A section read again from a later window adds its findings once.
TEST_F(Findings, SectionsReadAgainAreFoundOnce) {
    for (std::size_t cut = 100; cut < 400; cut += 60) {
        SCOPED_TRACE(cut);
        std::string bytes = "[Script]\r\n";
        while (bytes.size() < kWindow - cut) {
            bytes += "[Search]\r\nx\r\n[Replace]\r\ny\r\n";
        }
        bytes += "[Search /Q]\r\nstraddles\r\n[Replace /Z]\r\n" + std::string(500, 'r') +
                 "\r\n[Search/W] in the text\r\n[Path /K]\r\nC:\\" + std::string(40000, 'p') +
                 "\r\n[Replace]\r\nstray\r\n[Options]\r\n" + kEnd;
        const CollectedScript& script = read(bytes);
        EXPECT_EQ(findingsOf(script.findings),
                  (std::vector<std::string>{
                      finding(FindingKind::UnknownFlagLetter, "Q in [Search /Q]", 2),
                      finding(FindingKind::HeaderWithoutBlank, "[Search/W]"),
                      finding(FindingKind::FlagsWithoutEffect, "[Path /K]"),
                      finding(FindingKind::ReplaceWithoutSearch, "[Replace]"),
                      finding(FindingKind::OptionsNotFirst, "[Options]")}));
    }
}

// A NUL has no place in a script's text: block text cut there would lose the rest.
TEST_F(Findings, NulInTheTextMakesABinaryFile) {
    const std::string withNul[] = {
        "[Script]\r\n[Search]\r\na" + std::string(1, '\0') + "b\r\n[Replace]\r\nc\r\n" + kEnd,
        "[Script]\r\n[Options]\r\nShow_Files=0" + std::string(1, '\0') + "\r\n" + kEnd,
        "[Script]\r\n[Path]\r\nC:\\" + std::string(1, '\0') + "\r\n" + kEnd,
        "line" + std::string(1, '\0') + "\r\npair\r\n",
    };
    for (const std::string& bytes : withNul) {
        const CollectedScript& script = read(bytes);
        EXPECT_EQ(script.outcome, ReadOutcome::Binary);
        EXPECT_TRUE(script.expressions.empty());
        EXPECT_TRUE(script.paths.empty());
        EXPECT_EQ(script.options, nullptr);
    }
    // Nothing after the end marker is text of the script.
    EXPECT_NE(read("[Script]\r\n[Search]\r\na\r\n" + kEnd + std::string(4, '\0')).outcome,
              ReadOutcome::Binary);
}

TEST_F(Findings, LinePairsAreFound) {
    const CollectedScript& script = read("a\r\nb\r\nc\r\nd\r\ne\r\n");
    EXPECT_EQ(findingsOf(script.findings),
              (std::vector<std::string>{finding(FindingKind::ReadAsLinePairs, "3")}));
    // What a failed sectioned read found counts no more: a header that begins no line does not
    // make a sectioned script.
    EXPECT_EQ(findingsOf(read("[X]\r\n [Replace /Q]\r\nb\r\n").findings),
              (std::vector<std::string>{finding(FindingKind::ReadAsLinePairs, "2")}));
    // A file with a header line is no list of lines: its sections tell why it yields nothing.
    const CollectedScript& sectioned = read("[X]\r\n[Replace /Q]\r\nb\r\n");
    EXPECT_EQ(sectioned.outcome, ReadOutcome::EmptySections);
    EXPECT_TRUE(sectioned.expressions.empty());
    EXPECT_EQ(
        findingsOf(sectioned.findings),
        (std::vector<std::string>{finding(FindingKind::ReplaceWithoutSearch, "[Replace /Q]")}));
}

// Without a mark, a script that is all well-formed UTF-8 is found, and read as UTF-8 when the
// reader is told to; wherever the first ill-formed byte or the only byte above 7F lies.
TEST_F(Findings, Utf8WithoutMark) {
    const std::string script =
        "[Script]\r\n[Search]\r\n\xC3\xA9\r\n[Replace]\r\nx\r\n[Path]\r\nC:\\*.c\r\n" + kEnd;
    const auto readWith = [&](const std::string& bytes, bool utf8) {
        return read(
            bytes, [utf8](LegacyScriptReader& reader) { reader.settings.readUnmarkedUtf8 = utf8; });
    };
    const std::string warned = finding(FindingKind::Utf8WithoutMark, "1252");

    const CollectedScript& ansi = readWith(script, false);
    EXPECT_EQ(pairsOf(ansi.expressions), (std::vector<std::string>{"\xC3\x83\xC2\xA9 -> x"}));
    EXPECT_EQ(findingsOf(ansi.findings), std::vector<std::string>{warned});
    const CollectedScript& utf8 = readWith(script, true);
    EXPECT_EQ(pairsOf(utf8.expressions), (std::vector<std::string>{"\xC3\xA9 -> x"}));
    EXPECT_TRUE(utf8.findings.empty());
    // Marked UTF-8 and plain ASCII are nothing to warn of.
    EXPECT_TRUE(readWith("\xEF\xBB\xBF" + script, false).findings.empty());
    EXPECT_TRUE(readWith("[Script]\r\n[Search]\r\na\r\n" + kEnd, false).findings.empty());

    // After the script, filler beyond the first window decides: with one more well-formed
    // character, or one ill-formed byte, around the windows' and the check's boundaries.
    for (const std::size_t at :
         {kWindow - 2, kWindow - 1, kWindow, kWindow + 1, kReadPieceSize + kWindow}) {
        for (const bool wellFormed : {true, false}) {
            SCOPED_TRACE(std::to_string(at) + (wellFormed ? " well-formed" : " ill-formed"));
            std::string bytes = script + std::string(at - script.size(), 'f');
            bytes += wellFormed ? "\xE2\x82\xAC" : "\xE2\x82";
            bytes += std::string(100, 'f');
            const CollectedScript& told = readWith(bytes, true);
            EXPECT_EQ(pairsOf(told.expressions), pairsOf((wellFormed ? utf8 : ansi).expressions));
            EXPECT_TRUE(told.findings.empty());
            const CollectedScript& untold = readWith(bytes, false);
            EXPECT_EQ(pairsOf(untold.expressions), pairsOf(ansi.expressions));
            EXPECT_EQ(findingsOf(untold.findings),
                      wellFormed ? std::vector<std::string>{warned} : std::vector<std::string>{});
        }
    }
}

// Text a code page does not define is counted once, also in sections read again, and in
// comments and line pairs; not in UTF-8 text.
TEST_F(Findings, TextNotInTheCodePageIsCounted) {
    const auto readIn = [&](const std::string& bytes, unsigned codePage) {
        return read(
            bytes, [codePage](LegacyScriptReader& reader) { reader.settings.codePage = codePage; });
    };
    // In code page 932, 0xFF starts no character and 0x82 at a block's end is cut.
    std::string bytes = "[Script]\r\n";
    while (bytes.size() < kWindow - 200) {
        bytes += "[Search]\r\nx\r\n[Replace]\r\ny\r\n";
    }
    bytes +=
        "[Search]\xFF\r\n\xFF\xFF\r\n[Replace]\r\n" + std::string(500, 'r') + "\x82\r\n" + kEnd;
    EXPECT_EQ(findingsOf(readIn(bytes, 932).findings),
              std::vector<std::string>{finding(FindingKind::NotInCodePage, "932", 4)});
    EXPECT_TRUE(readIn(bytes, 1252).findings.empty());
    // After a UTF-8 mark they are no UTF-8, in the header's comment too.
    EXPECT_EQ(findingsOf(readIn("\xEF\xBB\xBF" + bytes, 932).findings),
              std::vector<std::string>{finding(FindingKind::NotUnicode, "UTF-8", 4)});
    EXPECT_EQ(findingsOf(readIn("a\xFF\r\nb\r\n", 932).findings),
              (std::vector<std::string>{finding(FindingKind::ReadAsLinePairs, "1"),
                                        finding(FindingKind::NotInCodePage, "932")}));
    // A U+FFFD written in the flag part is no comment's: the comment's count does not go below
    // nothing.
    for (const char* comment : {"", " note", " bad \xFF"}) {
        const std::string marked = std::string("\xEF\xBB\xBF[Script]\r\n[Search /W\xEF\xBF\xBD]") +
                                   comment + "\r\nabc\r\n[Replace]\r\ndef\r\n" + kEnd;
        const std::vector<std::string> expected =
            *comment == ' ' && comment[5] == '\xFF'
                ? std::vector<std::string>{finding(FindingKind::NotUnicode, "UTF-8")}
                : std::vector<std::string>{};
        EXPECT_EQ(findingsOf(readIn(marked, 0).findings), expected) << comment;
    }
}

} // namespace
} // namespace qv::test
