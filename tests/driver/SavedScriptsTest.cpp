// Scripts as people saved them: in a Unicode form, with stray sections, blank lines in paths,
// cut off, in another code page, with ambiguous dates, and XML files among them. Each is run
// through the binary on both systems.
#include "support/Json.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace std::string_literals;

// Documents are compared byte for byte, and their lines end in LF alone, while most scripts here
// use CR LF.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
// A script with a [Search] section that lacks this line draws the "no end marker" warning. A case
// that compares the whole standard error must therefore append it, or expect that warning.
const std::string kEnd = "[End of Quorvane Script]\r\n";

// What one run over a folder holding only `name` printed, and the output it wrote ("(none)"
// when it wrote none).
struct OneFile {
    // By the time convertOne returns, the folder has been cut out of the `err` text, so expected
    // lines can be written with the bare file name.
    RunResult run;
    std::string output;
};

// Each call works in a TempFolder of its own, so a document left by one run can't be taken for the
// output of another. The output is read here, before that folder goes out of scope.
OneFile convertOne(const std::string& name, const std::string& bytes,
                   std::vector<std::string> arguments = {}, const RunOptions& options = {}) {
    TempFolder folder;
    writeBytes(folder.file(name), bytes);
    // The name goes behind the options, so an option and its value, such as "--codepage" and
    // "932", stay next to each other. `arguments` is a copy, and the caller's list doesn't change.
    arguments.push_back(name);
    OneFile result;
    result.run = runConverter(arguments, folder.path(), options);
    // The lines name the file by its folder, which changes from run to run.
    const std::string folderPart = folder.file("");
    // The search starts again from the front after each removal and ends because every erase
    // shortens the text. This needs a `folderPart` that isn't empty: an empty one would be found
    // at 0 without end.
    for (std::size_t at; (at = result.run.err.find(folderPart)) != std::string::npos;) {
        result.run.err.erase(at, folderPart.size());
    }
    // "w.txt" gives "w.qvk". For a name without a dot, rfind returns npos, substr keeps the whole
    // name, and the extension is simply added.
    const std::string output = folder.file(name.substr(0, name.rfind('.')) + ".qvk");
    // An input that is itself named .qvk has the same path as its output, so the second test keeps
    // the input from being reported as something the run wrote. The existence test comes first, so
    // a missing file isn't read.
    result.output = exists(output) && output != folder.file(name) ? readBytes(output) : "(none)";
    return result;
}

// The standard error line of a warning or a reason about the file `name` of a run made by
// convertOne (whose lines name the file without its folder).
std::string warningLine(const std::string& name, const std::string& text) {
    // The line end is part of the result, so the lines of several warnings can be joined with +
    // and compared with the whole standard error, which also fixes their order.
    return "qvconvert: warning: " + name + ": " + text + kLineEnd;
}
std::string reasonLine(const std::string& name, const std::string& text) {
    // Unlike a warning, this line has no "warning: " part; in the tests here it goes with a file
    // that wasn't converted and exit code 1. A test that calls runConverter itself must pass the
    // full path as `name`, since nothing strips the folder there.
    return "qvconvert: " + name + ": " + text + kLineEnd;
}

// The document of a script with one expression, no settings and no paths. Both texts go in as they
// stand, so callers pass UTF-8 without characters that XML would write as references, such as & or
// <.
std::string expressionDocument(const std::string& search, const std::string& replace) {
    return kDeclaration + "<kt_qv_script>\n    <kt_qv_options/>\n    <kt_qv_info>\n" +
           "        <search_string>" + search + "</search_string>\n" + "        <replace_string>" +
           replace + "</replace_string>\n    </kt_qv_info>\n</kt_qv_script>\n";
}

// The code points of UTF-8 text (the test's own, well-formed).
std::vector<char32_t> codePoints(const std::string& utf8) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte alone decides the length, and the bytes after it are read without a check.
        // Text that ends inside a character would be read past its end, so malformed input must be
        // built with putUnit or raw bytes instead.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The shift leaves just the payload bits of the lead byte: 1F for two bytes, 0F for three,
        // 07 for four. For C3 A9, C3 & 1F is 3, and the next step gives (3 << 6) | 29 = E9.
        char32_t point = length == 1 ? char32_t{lead} : char32_t{lead} & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k) {
            point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

// Writes the low `bytes` bytes of `unit` and doesn't ask whether they form a character. The
// replacement tests rely on that to write a lone surrogate or a value beyond 10FFFF.
void putUnit(std::string& out, std::uint32_t unit, int bytes, bool bigEndian) {
    for (int k = 0; k < bytes; ++k) {
        // For FEFF in two bytes, big-endian shifts by 8 and then 0 and writes FE FF; little-endian
        // shifts by 0 and then 8 and writes FF FE.
        const int shift = 8 * (bigEndian ? bytes - 1 - k : k);
        out += static_cast<char>((unit >> shift) & 0xFF);
    }
}

// The text in UTF-16 or UTF-32 (`unitBytes` 2 or 4), with its byte-order mark when `mark`.
std::string encodeWide(const std::string& utf8, int unitBytes, bool bigEndian, bool mark = true) {
    // Pass `mark` as false for a piece that is appended to text already encoded; otherwise a
    // second FEFF would stand in the middle of the script.
    std::string out;
    if (mark) {
        putUnit(out, 0xFEFF, unitBytes, bigEndian);
    }
    for (char32_t point : codePoints(utf8)) {
        // A character beyond 16 bits takes two units in UTF-16 and one in UTF-32. For 1F600 the
        // rest is F600: its upper bits, 3D, give D83D and its lower ten, 200, give DE00.
        if (unitBytes == 2 && point > 0xFFFF) {
            putUnit(out, 0xD800 + ((point - 0x10000) >> 10), 2, bigEndian);
            putUnit(out, 0xDC00 + ((point - 0x10000) & 0x3FF), 2, bigEndian);
        } else {
            putUnit(out, point, unitBytes, bigEndian);
        }
    }
    return out;
}

// Notepad's "Unicode" and its kin read as the same script saved as UTF-8 with a mark: options,
// flags, a character beyond 16 bits, a path; and line pairs too.
TEST(SavedScripts, UnicodeFormsWithAMarkReadAsTheirUtf8Form) {
    const std::string sectioned = "[Script]\r\n[Options]\r\nShow_Files=0\r\n[Search /W]\r\n"
                                  "caf\xC3\xA9 \xF0\x9F\x98\x80\r\n[Replace]\r\nn\xC3\xBC\r\n"
                                  "[Path]\r\nC:\\Data\\*.txt\r\n" +
                                  kEnd;
    const std::string pairs = "caf\xC3\xA9\r\nbar\r\n";
    // The UTF-8 form with a mark is the yardstick for the four wide forms. Standard error is
    // compared with it rather than with "", because line pairs draw a warning of their own.
    for (const std::string& script : {sectioned, pairs}) {
        const OneFile utf8 = convertOne("a.txt", "\xEF\xBB\xBF" + script);
        // This stops the test if the yardstick itself fails: two failed runs would both give
        // "(none)" and agree with each other.
        ASSERT_EQ(utf8.run.exitCode, 0) << utf8.run.err;
        const struct {
            int unitBytes;
            bool bigEndian;
        } forms[] = {{2, false}, {2, true}, {4, false}, {4, true}};
        for (const auto& form : forms) {
            const OneFile wide =
                convertOne("a.txt", encodeWide(script, form.unitBytes, form.bigEndian));
            // On a failure the two values are printed side by side: "20" is UTF-16 little-endian,
            // "41" is UTF-32 big-endian.
            EXPECT_EQ(wide.run.exitCode, 0) << form.unitBytes << form.bigEndian;
            EXPECT_EQ(wide.run.err, utf8.run.err) << form.unitBytes << form.bigEndian;
            EXPECT_EQ(wide.output, utf8.output) << form.unitBytes << form.bigEndian;
        }
    }
    // The comparisons above would also hold if all the forms were misread in the same way, so the
    // text itself is checked once, with the four-byte character whole.
    const OneFile utf8 = convertOne("a.txt", "\xEF\xBB\xBF" + sectioned);
    EXPECT_NE(utf8.output.find("<search_string>caf\xC3\xA9 \xF0\x9F\x98\x80</search_string>"),
              std::string::npos)
        << utf8.output;

    // Without a mark, UTF-16 is told for what it is, in either byte order.
    for (bool bigEndian : {false, true}) {
        // The same bytes as before except for the missing mark: the script must be refused with
        // exit code 1 and leave no document, rather than be read in some code page.
        const OneFile unmarked = convertOne("u.txt", encodeWide(sectioned, 2, bigEndian, false));
        EXPECT_EQ(unmarked.run.exitCode, 1);
        EXPECT_EQ(unmarked.run.err,
                  reasonLine("u.txt", "UTF-16 text without a byte-order mark: save it as UTF-8 "
                                      "or as Unicode with a mark"));
        EXPECT_EQ(unmarked.output, "(none)");
    }
}

// A file with section headers is never read as line pairs; when its sections yield nothing, it
// is not converted, and the reason says what was found.
TEST(SavedScripts, SectionedFilesAreNeverReadAsLinePairs) {
    // Read as line pairs, these files would turn their headers into search texts. The fourth and
    // fifth cases also show that headers count in any letter case, while the reason spells them in
    // the usual way: [OPTIONS] is reported as [Options].
    const struct {
        std::string script;
        std::string reason;
    } cases[] = {
        {"[Script]\r\n[Replace]\r\norphan\r\n" + kEnd,
         "its sections hold nothing to convert: a [Replace] section without a [Search] section "
         "before it, passed over"},
        {"[Script]\r\n[Search/W]\r\nold\r\n[Replace]\r\nnew\r\n" + kEnd,
         "its sections hold nothing to convert: [Search/W] is no section header (a blank must "
         "stand before the flags: [Search /W]), passed over"},
        {"[Script]\r\n[Expression]\r\nx\r\n" + kEnd,
         "its sections hold nothing to convert: [Expression], [End of Quorvane Script] found, "
         "but no [Search] or [Path] section and no setting"},
        {"[script]\r\nsome text\r\n[end of quorvane script]\r\n",
         "its sections hold nothing to convert: [End of Quorvane Script] found, but no [Search] "
         "or [Path] section and no setting"},
        {"[Script]\r\n[OPTIONS]\r\nColour=red\r\n",
         "its sections hold nothing to convert: [Options] found, but no [Search] or [Path] "
         "section and no setting"},
    };
    for (const auto& c : cases) {
        const OneFile result = convertOne("s.txt", c.script);
        EXPECT_EQ(result.run.exitCode, 1) << c.script;
        // The whole standard error must be the reason alone. The last script has no end marker,
        // yet no warning about that may come along with the refusal.
        EXPECT_EQ(result.run.err, reasonLine("s.txt", c.reason)) << c.script;
        EXPECT_EQ(result.output, "(none)") << c.script;
    }
    // Text without any header line is still a list of lines.
    const OneFile plain = convertOne("p.txt", "[Script]\r\nold\r\n");
    EXPECT_EQ(plain.run.exitCode, 0);
    EXPECT_EQ(plain.output, expressionDocument("[Script]", "old"));
}

// Blank lines around a path are dropped; each line of a block is its own file-list entry.
TEST(SavedScripts, PathBlocksAreReadLineByLine) {
    // The attributes are the values that apply when a script sets no options. The folder keeps its
    // closing backslash, and the mask is whatever follows it.
    const auto entry = [](const std::string& folder, const std::string& mask) {
        return "    <kt_file_list_info search_subdir=\"1\" sort_file_names=\"0\" "
               "sort_ascending=\"1\">\n        <mask>" +
               mask + "</mask>\n        <path>" + folder + "</path>\n    </kt_file_list_info>\n";
    };
    // All four blocks below must give this one document. They differ in where the blank lines
    // stand and in the line end used: CR LF, LF alone or CR alone.
    const std::string one = kDeclaration + "<kt_qv_script>\n    <kt_qv_options/>\n" +
                            entry("C:\\A\\", "*.txt") + "</kt_qv_script>\n";
    for (const char* block : {"C:\\A\\*.txt\r\n\r\n", "\r\n\r\nC:\\A\\*.txt\r\n",
                              "\n\nC:\\A\\*.txt\n\n\n", "\r\rC:\\A\\*.txt\r"}) {
        const OneFile result =
            convertOne("p.txt", std::string("[Script]\r\n[Path]\r\n") + block + kEnd);
        EXPECT_EQ(result.run.exitCode, 0);
        // An empty standard error shows that blank lines aren't counted: if they were, the warning
        // about a section of several lines would appear.
        EXPECT_EQ(result.run.err, "");
        EXPECT_EQ(result.output, one);
    }
    // The block has three lines, one of them blank, and the warning counts 2. A semicolon doesn't
    // divide an entry: "*.doc;*.rtf" stays in one mask element.
    const OneFile two = convertOne(
        "p.txt", "[Script]\r\n[Path]\r\nC:\\A\\*.txt\r\n\r\nD:\\B\\*.doc;*.rtf\r\n" + kEnd);
    EXPECT_EQ(two.run.exitCode, 0);
    EXPECT_EQ(two.run.err, warningLine("p.txt", "a [Path] section of 2 lines: each line read as "
                                                "its own folder and mask"));
    EXPECT_EQ(two.output, kDeclaration + "<kt_qv_script>\n    <kt_qv_options/>\n" +
                              entry("C:\\A\\", "*.txt") + entry("D:\\B\\", "*.doc;*.rtf") +
                              "</kt_qv_script>\n");
}

TEST(SavedScripts, ScriptWithoutEndMarkerIsWarnedAbout) {
    // The text breaks off inside the last word, without a line break or a marker. What is there is
    // still converted, with exit code 0, so the replacement is "ne".
    const OneFile cut = convertOne("c.txt", "[Script]\r\n[Search]\r\nold\r\n[Replace]\r\nne");
    EXPECT_EQ(cut.run.exitCode, 0);
    EXPECT_EQ(cut.run.err, warningLine("c.txt", "no end marker: the script may be cut short; its "
                                                "last section was read up to the end of the "
                                                "file"));
    EXPECT_EQ(cut.output, expressionDocument("old", "ne"));
}

// A Western script read in a code page it was not written in says so; --codepage reads it
// right on every system.
TEST(SavedScripts, CodePageIsTheUsersToChoose) {
    const std::string western = "[Script]\r\n[Search]\r\ncaf\xE9\r\n[Replace]\r\nth\xE9\r\n" + kEnd;
    // In code page 932, E9 opens a two-byte character, but the CR after it can't be the second
    // byte. E9 becomes one U+FFFD and the line break survives, so the headers that follow are
    // still found.
    const OneFile wrong = convertOne("w.txt", western, {"--codepage", "932"});
    EXPECT_EQ(wrong.run.exitCode, 0);
    // The count covers the whole file: one character in the search text and one in the
    // replacement.
    EXPECT_EQ(wrong.run.err,
              warningLine("w.txt", "2 characters not valid in code page 932 became U+FFFD; "
                                   "--codepage N reads the script in the code page it was "
                                   "written in"));
    EXPECT_EQ(wrong.output, expressionDocument("caf\xEF\xBF\xBD", "th\xEF\xBF\xBD"));

    const std::string right = expressionDocument("caf\xC3\xA9", "th\xC3\xA9");
    const OneFile western1252 = convertOne("w.txt", western, {"--codepage", "1252"});
    EXPECT_EQ(western1252.run.exitCode, 0);
    EXPECT_EQ(western1252.run.err, "");
    EXPECT_EQ(western1252.output, right);

    // Other code pages, each with a letter of its own.
    const struct {
        const char* codePage;
        std::string bytes;
        std::string utf8;
    } pages[] = {
        {"1250", "\xB9", "\xC4\x85"},        {"1251", "\xC0", "\xD0\x90"},
        {"1253", "\xC1", "\xCE\x91"},        {"1254", "\xF0", "\xC4\x9F"},
        {"1255", "\xE0", "\xD7\x90"},        {"1256", "\xC7", "\xD8\xA7"},
        {"1257", "\xE0", "\xC4\x85"},        {"1258", "\xE3", "\xC4\x83"},
        {"874", "\xA1", "\xE0\xB8\x81"},     {"932", "\x82\xA0", "\xE3\x81\x82"},
        {"936", "\xC4\xE3", "\xE4\xBD\xA0"}, {"949", "\xB0\xA1", "\xEA\xB0\x80"},
        {"950", "\xA4\x40", "\xE4\xB8\x80"}, {"437", "\x82", "\xC3\xA9"},
        {"850", "\x90", "\xC3\x89"},         {"866", "\x80", "\xD0\x90"},
    };
    for (const auto& page : pages) {
        const OneFile result = convertOne(
            "w.txt", "[Script]\r\n[Search]\r\n" + page.bytes + "\r\n[Replace]\r\nx\r\n" + kEnd,
            {"--codepage", page.codePage});
        // One letter is too little for the converter to judge the text by, so no hint about
        // another code page may appear either.
        EXPECT_EQ(result.run.err, "") << page.codePage;
        EXPECT_EQ(result.output, expressionDocument(page.utf8, "x")) << page.codePage;
    }

    // Zero, a number with a letter behind it, a number that names no code page, and a negative
    // number. Such a value ends the run with exit code 2 and no document, where a file that can't
    // be converted gives 1.
    for (const char* bad : {"0", "12x", "99999", "-5"}) {
        const OneFile refused = convertOne("w.txt", western, {"--codepage", bad});
        EXPECT_EQ(refused.run.exitCode, 2) << bad;
        EXPECT_EQ(refused.run.err, std::string("qvconvert: unknown code page '") + bad +
                                       "'; see qvconvert --help" + kLineEnd);
        EXPECT_EQ(refused.output, "(none)");
    }
    // convertOne won't do here: it puts the file name last, and "--codepage" would then take the
    // name as its value.
    TempFolder folder;
    const RunResult missing = runConverter({"w.txt", "--codepage"}, folder.path());
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, std::string("qvconvert: option '--codepage' needs a value after it; "
                                       "see qvconvert --help") +
                               kLineEnd);
#ifdef _WIN32
    // The Windows form of the option.
    for (const char* option : {"/codepage", "/CodePage"}) {
        EXPECT_EQ(convertOne("w.txt", western, {option, "1252"}).output, right) << option;
    }
#endif
#ifndef _WIN32
    // The code page of the user's language is the default.
    RunOptions japanese;
    // LC_ALL outranks the other locale variables, so the result doesn't depend on the language of
    // the machine that runs the test.
    japanese.extraEnv = {"LC_ALL=ja_JP.UTF-8"};
    const OneFile locale = convertOne("w.txt", western, {}, japanese);
    // That warning names code page 932, so equal text shows that 932 was chosen without the
    // option. The next check shows that the option outranks the locale.
    EXPECT_EQ(locale.run.err, wrong.run.err);
    EXPECT_EQ(convertOne("w.txt", western, {"--codepage", "1252"}, japanese).output, right);
#endif
}

// Every U+FFFD that a decoding makes is counted: in a code page (65001 too), after a UTF-8 mark,
// in the comment of a header as in a block, for UTF-16 and UTF-32 units that are no character,
// in line pairs. A U+FFFD the script holds is text, and is not counted.
TEST(SavedScripts, EveryReplacementCharacterMadeIsCounted) {
    const std::string fffd = "\xEF\xBF\xBD";
    // The text goes in as raw bytes, so a case can place bytes that are invalid in the encoding it
    // is read in.
    const auto sectioned = [](const std::string& search) {
        return "[Script]\r\n[Search]\r\n" + search + "\r\n[Replace]\r\nx\r\n" + kEnd;
    };
    // A UTF-16 script whose search text is `before`, the unit `unit`, then "b".
    const auto utf16With = [](std::uint32_t unit, bool bigEndian) {
        // The head carries the mark, the unit is added raw, and the tail is encoded without a
        // mark. D800 stands before "b" and DC00 after "a", so neither has a partner. The tail
        // holds a U+FFFD of its own, hence one counted and two in the output.
        std::string bytes = encodeWide("[Script]\r\n[Search]\r\na", 2, bigEndian);
        putUnit(bytes, unit, 2, bigEndian);
        return bytes +
               encodeWide("b\xEF\xBF\xBD\r\n[Replace]\r\nx\r\n" + kEnd, 2, bigEndian, false);
    };
    std::string utf32 = encodeWide("[Script]\r\n[Search]\r\na", 4, false);
    // 110000 is one past the last code point, 10FFFF. This script holds no U+FFFD as text, so the
    // one in the output is the one made.
    putUnit(utf32, 0x110000, 4, false);
    utf32 += encodeWide("\r\n[Replace]\r\nx\r\n" + kEnd, 4, false, false);
    // The single byte is the first half of a big-endian unit. The end marker is missing too, so
    // this case expects two warnings, the one about the marker first.
    const std::string cutUnit = encodeWide("[Script]\r\n[Search]\r\nx", 2, true) + "\x01";
    const struct {
        std::string bytes;
        std::vector<std::string> arguments;
        std::string warnings;
        // Characters made plus those the script already held. In the third case the warning counts
        // 4, namely FF in the header's comment, E9, and FF FE in the block; with the one held, the
        // output has 5.
        std::size_t inOutput;
    } cases[] = {
        {sectioned("caf\xE9 " + fffd),
         {"--codepage", "65001"},
         warningLine("w.txt", "1 character not valid in code page 65001 became U+FFFD; "
                              "--codepage N reads the script in the code page it was written in"),
         2},
        // Valid UTF-8 read in code page 65001 is read as it is: no word of --utf8.
        {sectioned("caf\xC3\xA9 " + fffd), {"--codepage", "65001"}, "", 1},
        {"\xEF\xBB\xBF[Script]\r\n[Search] \xFF note\r\ncaf\xE9 " + fffd +
             " \xFF\xFE\r\n"
             "[Replace]\r\nx\r\n" +
             kEnd,
         {},
         warningLine("w.txt", "4 byte sequences that are no UTF-8 character became U+FFFD, "
                              "though the byte-order mark says UTF-8"),
         5},
        {"\xEF\xBB\xBF" + sectioned("caf\xC3\xA9 " + fffd), {}, "", 1},
        {utf16With(0xD800, false),
         {},
         warningLine("w.txt", "1 byte sequence that is no UTF-16LE character became U+FFFD, "
                              "though the byte-order mark says UTF-16LE"),
         2},
        {utf16With(0xDC00, true),
         {},
         warningLine("w.txt", "1 byte sequence that is no UTF-16BE character became U+FFFD, "
                              "though the byte-order mark says UTF-16BE"),
         2},
        {utf32,
         {},
         warningLine("w.txt", "1 byte sequence that is no UTF-32LE character became U+FFFD, "
                              "though the byte-order mark says UTF-32LE"),
         1},
        // A unit cut off at the end.
        {cutUnit,
         {},
         warningLine("w.txt", "no end marker: the script may be cut short; its last section was "
                              "read up to the end of the file") +
             warningLine("w.txt", "1 byte sequence that is no UTF-16BE character became U+FFFD, "
                                  "though the byte-order mark says UTF-16BE"),
         1},
        {"\xEF\xBB\xBF"
         "caf\xE9 " +
             fffd + "\r\nx\r\n",
         {},
         warningLine("w.txt", "no sections found: read as 1 search/replacement pair") +
             warningLine("w.txt", "1 byte sequence that is no UTF-8 character became U+FFFD, "
                                  "though the byte-order mark says UTF-8"),
         2},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const OneFile result = convertOne("w.txt", cases[i].bytes, cases[i].arguments);
        EXPECT_EQ(result.run.exitCode, 0);
        EXPECT_EQ(result.run.err, cases[i].warnings);
        std::size_t inOutput = 0;
        // Moving on by one byte is enough: EF BF BD can't overlap with itself, so no occurrence is
        // counted twice.
        for (std::size_t at = 0; (at = result.output.find(fffd, at)) != std::string::npos; ++at) {
            ++inOutput;
        }
        EXPECT_EQ(inOutput, cases[i].inOutput) << result.output;
    }
}

// Text without a mark that a charset detector clearly takes for another code page is warned
// of; --codepage auto reads it in that code page, as the same script saved as UTF-8 reads.
// Western text with accents gives no warning when read as Western, nor does ASCII, nor a script
// with too few bytes above 7F to judge by.
TEST(SavedScripts, TextThatReadsLikeAnotherCodePage) {
    // `bytes` and `utf8` hold the same script in two encodings and must be changed together.
    // Literals are split where a hex digit follows an escape: a hex escape takes all the hex
    // digits after it, so "\xB3" and "a" written in one piece would become a single escape.
    const struct {
        unsigned codePage;
        std::string bytes;
        std::string utf8;
    } scripts[] = {
        {1251,
         "[Search]\r\n\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8 "
         "\xEF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xF2\xE5\xEB\xFF\r\n[Replace]"
         "\r\n\xCF\xE0\xF0\xE0\xEC\xE5\xF2\xF0\xFB\r\n[Search]"
         "\r\n\xD1\xEE\xF5\xF0\xE0\xED\xE8\xF2\xFC\r\n[Replace]"
         "\r\n\xC7\xE0\xEF\xE8\xF1\xE0\xF2\xFC \xE8\xE7\xEC\xE5\xED\xE5\xED\xE8\xFF\r\n",
         "[Search]\r\n\xD0\x9D\xD0\xB0\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB8 "
         "\xD0\xBF\xD0\xBE\xD0\xBB\xD1\x8C\xD0\xB7\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x82\xD0\xB5\xD0\xBB"
         "\xD1\x8F\r\n[Replace]"
         "\r\n\xD0\x9F\xD0\xB0\xD1\x80\xD0\xB0\xD0\xBC\xD0\xB5\xD1\x82\xD1\x80\xD1\x8B\r\n[Search]"
         "\r\n\xD0\xA1\xD0\xBE\xD1\x85\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x82\xD1\x8C\r\n[Replace]"
         "\r\n\xD0\x97\xD0\xB0\xD0\xBF\xD0\xB8\xD1\x81\xD0\xB0\xD1\x82\xD1\x8C "
         "\xD0\xB8\xD0\xB7\xD0\xBC\xD0\xB5\xD0\xBD\xD0\xB5\xD0\xBD\xD0\xB8\xD1\x8F\r\n"},
        {1253,
         "[Search]\r\n\xD1\xF5\xE8\xEC\xDF\xF3\xE5\xE9\xF2 "
         "\xF7\xF1\xDE\xF3\xF4\xE7\r\n[Replace]\r\n\xD0\xE1\xF1\xDC\xEC\xE5\xF4\xF1\xEF\xE9\r\n["
         "Search]\r\n\xC1\xF0\xEF\xE8\xDE\xEA\xE5\xF5\xF3\xE7\r\n[Replace]"
         "\r\n\xC1\xF0\xEF\xE8\xDE\xEA\xE5\xF5\xF3\xE7 \xE1\xEB\xEB\xE1\xE3\xFE\xED\r\n",
         "[Search]\r\n\xCE\xA1\xCF\x85\xCE\xB8\xCE\xBC\xCE\xAF\xCF\x83\xCE\xB5\xCE\xB9\xCF\x82 "
         "\xCF\x87\xCF\x81\xCE\xAE\xCF\x83\xCF\x84\xCE\xB7\r\n[Replace]"
         "\r\n\xCE\xA0\xCE\xB1\xCF\x81\xCE\xAC\xCE\xBC\xCE\xB5\xCF\x84\xCF\x81\xCE\xBF\xCE\xB9\r\n["
         "Search]"
         "\r\n\xCE\x91\xCF\x80\xCE\xBF\xCE\xB8\xCE\xAE\xCE\xBA\xCE\xB5\xCF\x85\xCF\x83\xCE\xB7\r\n["
         "Replace]"
         "\r\n\xCE\x91\xCF\x80\xCE\xBF\xCE\xB8\xCE\xAE\xCE\xBA\xCE\xB5\xCF\x85\xCF\x83\xCE\xB7 "
         "\xCE\xB1\xCE\xBB\xCE\xBB\xCE\xB1\xCE\xB3\xCF\x8E\xCE\xBD\r\n"},
        {1250,
         "[Search]\r\nUstawienia u\xBFytkownika\r\n[Replace]\r\nUstawienia w\xB3"
         "a\x9C"
         "ciciela\r\n[Search]\r\nB\xB3\xB9"
         "d odczytu\r\n[Replace]\r\nNie mo\xBFna odczyta\xE6 pliku \x9Fr\xF3"
         "d\xB3owego\r\n",
         "[Search]\r\nUstawienia u\xC5\xBCytkownika\r\n[Replace]\r\nUstawienia w\xC5\x82"
         "a\xC5\x9B"
         "ciciela\r\n[Search]\r\nB\xC5\x82\xC4\x85"
         "d odczytu\r\n[Replace]\r\nNie mo\xC5\xBCna odczyta\xC4\x87 pliku \xC5\xBAr\xC3\xB3"
         "d\xC5\x82owego\r\n"},
        {932,
         "[Search]\r\n\x83\x86\x81[\x83U\x81[\x90\xDD\x92\xE8\r\n[Replace]"
         "\r\n\x90\xDD\x92\xE8\x82\xF0\x95\xDB\x91\xB6\x82\xB7\x82\xE9\r\n[Search]\r\n\x83t\x83@"
         "\x83"
         "C\x83\x8B\x82\xF0\x8AJ\x82\xAD\r\n[Replace]\r\n\x8AJ\x82\xA2\x82\xBD\x83t\x83@\x83"
         "C\x83\x8B\r\n",
         "[Search]\r\n\xE3\x83\xA6\xE3\x83\xBC\xE3\x82\xB6\xE3\x83\xBC\xE8\xA8\xAD\xE5\xAE\x9A\r\n["
         "Replace]"
         "\r\n\xE8\xA8\xAD\xE5\xAE\x9A\xE3\x82\x92\xE4\xBF\x9D\xE5\xAD\x98\xE3\x81\x99\xE3\x82\x8B"
         "\r\n[Search]"
         "\r\n\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x82\x92\xE9\x96\x8B\xE3\x81\x8F"
         "\r\n[Replace]"
         "\r\n\xE9\x96\x8B\xE3\x81\x84\xE3\x81\x9F\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB"
         "\r\n"},
        {1252,
         "[Search]\r\nParam\xE8tres de l'utilisateur\r\n[Replace]\r\nPr\xE9"
         "f\xE9rences\r\n[Search]\r\n\xC9"
         "chec de la lecture\r\n[Replace]\r\nImpossible de lire le fichier, r\xE9"
         "essayez \xE0 c\xF4t\xE9\r\n",
         "[Search]\r\nParam\xC3\xA8tres de l'utilisateur\r\n[Replace]\r\nPr\xC3\xA9"
         "f\xC3\xA9rences\r\n[Search]\r\n\xC3\x89"
         "chec de la lecture\r\n[Replace]\r\nImpossible de lire le fichier, r\xC3\xA9"
         "essayez \xC3\xA0 c\xC3\xB4t\xC3\xA9\r\n"},
        {1252,
         "[Search]\r\n\xC4nderungen \xFC"
         "bernehmen\r\n[Replace]\r\nGr\xF6\xDF"
         "e und Ma\xDF"
         "e\r\n[Search]\r\nSchlie\xDF"
         "en\r\n[Replace]\r\nEinstellungen f\xFCr \xD6sterreich\r\n",
         "[Search]\r\n\xC3\x84nderungen \xC3\xBC"
         "bernehmen\r\n[Replace]\r\nGr\xC3\xB6\xC3\x9F"
         "e und Ma\xC3\x9F"
         "e\r\n[Search]\r\nSchlie\xC3\x9F"
         "en\r\n[Replace]\r\nEinstellungen f\xC3\xBCr \xC3\x96sterreich\r\n"},
    };
    for (const auto& script : scripts) {
        SCOPED_TRACE(script.codePage);
        const std::string bytes = "[Script]\r\n" + script.bytes + kEnd;
        // The wrong page has to differ from the script's own, so the Western scripts are read in
        // 1251 and the others in 1252.
        const std::string readAs = script.codePage == 1252 ? "1251" : "1252";
        const OneFile wrong = convertOne("w.txt", bytes, {"--codepage", readAs});
        EXPECT_EQ(wrong.run.exitCode, 0);
        const std::string codePage = std::to_string(script.codePage);
        // The hint must be the whole standard error. No U+FFFD warning may join it, not even for
        // the Japanese script, whose bytes 81 and 90 have no character assigned in 1252.
        EXPECT_EQ(wrong.run.err,
                  warningLine("w.txt", "reads like code page " + codePage + " text, read in " +
                                           readAs + ": --codepage " + codePage + " reads it so"));
        // The expected document comes from the UTF-8 form with a mark, so it depends neither on
        // code page tables nor on detection.
        const std::string right =
            convertOne("w.txt", "\xEF\xBB\xBF[Script]\r\n" + script.utf8 + kEnd).output;
        const OneFile asItReads = convertOne("w.txt", bytes, {"--codepage", codePage});
        EXPECT_EQ(asItReads.run.err, "");
        EXPECT_EQ(asItReads.output, right);
        const OneFile automatic = convertOne("w.txt", bytes, {"--codepage", "auto"});
        // No hint is due here, because the page that was detected is also the one the script was
        // read in.
        EXPECT_EQ(automatic.run.err, "");
        EXPECT_EQ(automatic.output, right);
    }

    for (const std::string& body :
         {std::string("[Search]\r\nplain text\r\n[Replace]\r\nother text\r\n"),
          std::string("[Search]\r\nna\xEFve caf\xE9\r\n[Replace]\r\nnaive\r\n"),
          std::string("[Search]\r\n\xE6\xF3\xEB\xF2\xFB\xE9\r\n[Replace]\r\nx\r\n")}) {
        SCOPED_TRACE(body);
        const OneFile plain =
            convertOne("w.txt", "[Script]\r\n" + body + kEnd, {"--codepage", "1252"});
        EXPECT_EQ(plain.run.err, "");
        // When nothing clearly points to another page, "auto" must give the same document as
        // reading the script in 1252.
        EXPECT_EQ(convertOne("w.txt", "[Script]\r\n" + body + kEnd, {"--codepage", "auto"}).output,
                  plain.output);
    }
}

// The report names the form each file was read in; a file not read as a script has none.
TEST(SavedScripts, ReportNamesTheEncoding) {
    const std::string script = "[Script]\r\n[Search]\r\ncaf\xC3\xA9\r\n[Replace]\r\nx\r\n" + kEnd;
    // The same script bytes appear with --utf8 and with two code pages, so the report must follow
    // how the file was read and not what it holds. The last literal needs its s suffix: without it
    // the text would end at the NUL.
    const struct {
        std::string bytes;
        std::vector<std::string> arguments;
        std::string encoding;
    } cases[] = {
        {"\xEF\xBB\xBF" + script, {}, "UTF-8 with mark"},
        {script, {"--utf8"}, "UTF-8"},
        {"caf\xC3\xA9\r\nx\r\n", {}, "UTF-8"},
        {encodeWide(script, 2, false), {}, "UTF-16LE"},
        {encodeWide(script, 2, true), {}, "UTF-16BE"},
        {encodeWide(script, 4, false), {}, "UTF-32LE"},
        {encodeWide(script, 4, true), {}, "UTF-32BE"},
        {script, {"--codepage", "1252"}, "windows-1252"},
        {script, {"--codepage=932"}, "windows-932"},
        {"[Script]\r\n[Search]\r\nx\0y\r\n"s, {}, "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        // The report needs a folder that outlives the call: the one convertOne makes is local to
        // it, and its path isn't handed back.
        TempFolder reportFolder;
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--report", reportFolder.file("r.json")});
        convertOne("w.txt", c.bytes, arguments);
        // The report of a run over one file is parsed as a single JSON value.
        const std::optional<JsonValue> line = parseJson(readBytes(reportFolder.file("r.json")));
        // The value is dereferenced next, so a report that can't be parsed must end the test here.
        ASSERT_TRUE(line.has_value());
        const JsonValue& encoding = (*line)["encoding"];
        // A JSON null is written as "null" for the comparison; it is what the script with a NUL
        // must give.
        EXPECT_EQ(encoding.isNull() ? "null" : encoding.text, c.encoding);
    }
}

TEST(SavedScripts, AmbiguousDatesSayHowTheyWereRead) {
    // 03.04 can be read both ways and is taken month first, as 4 March. 31.12 draws no warning,
    // since 31 can't be a month. The [Path] section is there because filter settings are carried
    // over only with one.
    const OneFile result =
        convertOne("d.txt", "[Script]\r\n[Options]\r\nMin Date Filter=03.04.2024\r\n"
                            "Max Date Filter=31.12.2024\r\n[Path]\r\nC:\\A\\*.txt\r\n" +
                                kEnd);
    EXPECT_EQ(result.run.exitCode, 0);
    EXPECT_EQ(result.run.err,
              warningLine("d.txt", "date whose day and month could be swapped: Min Date "
                                   "Filter=03.04.2024 read as 4 March 2024"));
    EXPECT_NE(result.output.find("<min_date>2024-03-04</min_date>"), std::string::npos)
        << result.output;
}

// Warnings show numbers and names whole, name what a count stands for, and tell of every
// section and setting passed over.
TEST(SavedScripts, WarningsThatHelp) {
    // One script with many oddities, so that the grouping and the order of the warnings are tested
    // together. None of them stops the conversion.
    const OneFile result = convertOne(
        "h.txt", "[Script]\r\n[Options]\r\nMin Size Filter=99999999999999999999999\r\n"
                 "Colour=red\r\nFont=Arial\r\nSize=12\r\nShow_Files = 0\r\nSort File Names=1\r\n"
                 "[Replace]\r\nstray\r\n[Search]\r\na\r\n[Replace]\r\nb\r\n"
                 "[Options]\r\nOne hit=1\r\n[Path /X]\r\nC:\\A\\*.txt\r\n" +
                     kEnd);
    EXPECT_EQ(result.run.exitCode, 0);
    const std::string h = "qvconvert: warning: h.txt: ";
    // The large number exceeds a signed 64-bit integer and is held at its maximum,
    // 9223372036854775807. In "Show_Files = 0" the blank counts as the one separator, so the value
    // starts at "=", which is no number, and 0 is used. The warning comes even though 0 was also
    // what was written.
    const std::vector<std::string> expected = {
        h + "option value not read as written: Min Size Filter=99999999999999999999999 read as "
            "9223372036854775807 (out of range) (and 1 more: Show_Files = 0 read as 0 (no number "
            "right after the key and its one separator character))",
        h + "options line with an unknown key skipped: Colour=red (and 2 more: Font=Arial; "
            "Size=12)",
        h + "a [Replace] section without a [Search] section before it, passed over",
        h + "an [Options] section after the first section, not read: options come first",
        h + "flag letters have no effect on [Path /X]",
    };
    std::string err = result.run.err;
    std::vector<std::string> lines;
    // Each round takes the text up to the next line end and removes it together with that line
    // end, whose length depends on the system.
    for (std::size_t end; (end = err.find(kLineEnd)) != std::string::npos;) {
        lines.push_back(err.substr(0, end));
        err.erase(0, end + std::string(kLineEnd).size());
    }
    // Comparing the lists checks the number and order of the lines as well as their words.
    EXPECT_EQ(lines, expected);

    // A summary names up to four more examples.
    const auto unknownKeys = [](int count) {
        std::string block;
        for (int i = 1; i <= count; ++i) {
            block += "Key" + std::to_string(i) + "=x\r\n";
        }
        return convertOne("k.txt", "[Script]\r\n[Options]\r\n" + block + "[Search]\r\na\r\n" + kEnd)
            .run.err;
    };
    const std::string keys =
        "qvconvert: warning: k.txt: options line with an unknown key skipped: ";
    // With one key there is nothing to sum up, so no parenthesis follows.
    EXPECT_EQ(unknownKeys(1), keys + "Key1=x" + kLineEnd);
    EXPECT_EQ(unknownKeys(5),
              keys + "Key1=x (and 4 more: Key2=x; Key3=x; Key4=x; Key5=x)" + kLineEnd);
    // Six keys leave five besides the first, but four are named: Key6 is missing, and "among them"
    // says that the list isn't complete. With five keys the list was complete, so those words were
    // absent.
    EXPECT_EQ(unknownKeys(6),
              keys + "Key1=x (and 5 more, among them: Key2=x; Key3=x; Key4=x; Key5=x)" + kLineEnd);

    // Filter and sort settings need a [Path] section to go with.
    const OneFile noPath =
        convertOne("n.txt", "[Script]\r\n[Options]\r\nMin Size Filter=10\r\nSort File Names=1\r\n"
                            "Search_subdir=1\r\n[Search]\r\na\r\n[Replace]\r\nb\r\n" +
                                kEnd);
    EXPECT_EQ(noPath.run.exitCode, 0);
    // One warning names all three settings, in an order of its own rather than the script's, where
    // Search_subdir comes last. The expression is still converted, hence exit code 0.
    EXPECT_EQ(noPath.run.err, warningLine("n.txt", "not carried over, the script has no [Path] "
                                                   "section for them: Search_subdir, Min Size "
                                                   "Filter, Sort File Names"));
}

// XML files are not scripts; a .qvk input is passed over in any letter case.
TEST(SavedScripts, XmlFilesAreNotScripts) {
    const std::string xml = kDeclaration + "<kt_qv_script>\n    <kt_qv_info>\n"
                                           "        <search_string>a</search_string>\n"
                                           "    </kt_qv_info>\n</kt_qv_script>\n";
    // This test needs two files in one folder, so it calls runConverter directly; the messages
    // then carry full paths.
    TempFolder folder;
    writeBytes(folder.file("a.QVK"), xml);
    // A mark, a blank and a line break before the declaration must not hide that the file is XML.
    writeBytes(folder.file("b.xml"), "\xEF\xBB\xBF \r\n" + xml);
    const RunResult run = runConverter({"*.*"}, folder.path());
    EXPECT_EQ(run.exitCode, 1);
    // The input that is XML already must come through the run unchanged, byte for byte.
    EXPECT_EQ(readBytes(folder.file("a.QVK")), xml);
    EXPECT_FALSE(exists(folder.file("b.qvk")));
    // Each message is searched for by itself, so the test doesn't depend on the order in which the
    // two files are taken.
    EXPECT_NE(run.err.find(reasonLine(folder.file("b.xml"), "an XML file, not a legacy script")),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("qvconvert: " + folder.file("a.QVK") + ": an XML script already"),
              std::string::npos)
        << run.err;
    // The closing summary goes to standard output, while the reasons go to standard error.
    EXPECT_NE(run.out.find("No files were converted!"), std::string::npos);
}

} // namespace
} // namespace qv::test
