/*
 * Feeds the text of an options block to parseOptionsText and readOptionsSection and compares the
 * resulting ScriptOptions with values worked out by hand. The tests go from the full set of keys
 * through line syntax, numbers and dates to the limits on the buffer fields, and end with the
 * question whether a block gives an options object at all. Each table case gets a fresh
 * ScriptOptions, so a field its text leaves alone shows its default, and no state passes from one
 * case to the next. A trace names the case when a check fails.
 */
#include "legacy/OptionsSection.h"

#include "LegacyTestSupport.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>

namespace qv {
namespace {

// The parser changes default-constructed options in place. Its own true or false is dropped here,
// so a test that needs that answer, such as the one with a null text, has to call parseOptionsText
// itself.
ScriptOptions parsed(const wxString& text) {
    ScriptOptions options;
    parseOptionsText(options, &text);
    return options;
}

TEST(OptionsSection, EveryKeyReachesItsField) {
    // The numeric values all differ, so a number that lands in the wrong field fails a check;
    // flags can only be told apart as 0 and 1. 70000 and 6 lie within the limits that BufferClamps
    // tests, so they arrive unchanged. 9000000000 does not fit into 32 bits and so also shows that
    // sizes are kept as 64-bit numbers.
    const wxString text = "Search_subdir=1\r\n"
                          "Prompt_flag=2\r\n"
                          "Max Display Chars=3\r\n"
                          "Line Prefix=L %d\r\n"
                          "Binary Prefix=B %x\r\n"
                          "Replace Processing=4\r\n"
                          "Output_File=out.txt\r\n"
                          "Append to output file=1\r\n"
                          "Output Encoding=5\r\n"
                          "Show Hits on one line=1\r\n"
                          "Show_Files=0\r\n"
                          "Backup Path=C:\\Backup\r\n"
                          "Before Hit={\r\n"
                          "After Hit=}\r\n"
                          "Max Reg Expr=6\r\n"
                          "Write to Backup Dir=1\r\n"
                          "Unzip Dir=C:\\Unzip\r\n"
                          "Show Files Without Hits=1\r\n"
                          "Display Replace String=1\r\n"
                          "Display File Stats=0\r\n"
                          "Show File Date and Size=1\r\n"
                          "Show Progress Dialog=0\r\n"
                          "Count across files=1\r\n"
                          "Process Binary Files=0\r\n"
                          "Buffer Size=70000\r\n"
                          "Num Buffers To Process=7\r\n"
                          "Reverse Filters=1\r\n"
                          "Min Size Filter=8\r\n"
                          "Max Size Filter=9000000000\r\n"
                          "Min Date Filter=2024-03-05\r\n"
                          "Max Date Filter=2024-03-06\r\n"
                          "Skip Files Mask=10\r\n"
                          "Ignore Attributes=11\r\n"
                          "Keep file time stamp=1\r\n"
                          "One hit=1\r\n"
                          "Sort File Names=-1\r\n"
                          "Sort Ascending=0\r\n"
                          "Script Loop=12\r\n";
    ScriptOptions options;
    EXPECT_TRUE(parseOptionsText(options, &text));
    EXPECT_TRUE(options.searchSubdir);
    EXPECT_EQ(options.promptFlag, 2);
    EXPECT_EQ(options.maxDisplayChars, 3);
    EXPECT_EQ(options.linePrefix, "L %d");
    EXPECT_EQ(options.binaryPrefix, "B %x");
    EXPECT_EQ(options.replaceProcessing, 4);
    EXPECT_EQ(options.outputFile, "out.txt");
    EXPECT_TRUE(options.appendToOutputFile);
    EXPECT_EQ(options.outputEncoding, 5);
    EXPECT_TRUE(options.showHitsOnOneLine);
    EXPECT_FALSE(options.showFiles);
    EXPECT_EQ(options.backupPath, "C:\\Backup");
    EXPECT_EQ(options.beforeHit, "{");
    EXPECT_EQ(options.afterHit, "}");
    EXPECT_EQ(options.maxRegExpr, 6);
    EXPECT_TRUE(options.writeToBackupDir);
    EXPECT_EQ(options.unzipDir, "C:\\Unzip");
    EXPECT_TRUE(options.showFilesWithoutHits);
    EXPECT_TRUE(options.displayReplaceString);
    EXPECT_FALSE(options.displayFileStats);
    EXPECT_TRUE(options.showFileDateAndSize);
    EXPECT_FALSE(options.showProgressDialog);
    EXPECT_TRUE(options.countAcrossFiles);
    EXPECT_FALSE(options.processBinaryFiles);
    EXPECT_EQ(options.bufferSize, 70000);
    EXPECT_EQ(options.numBuffersToProcess, 7);
    EXPECT_TRUE(options.filter.reverse);
    EXPECT_EQ(options.filter.minSize, 8);
    EXPECT_EQ(options.filter.maxSize, 9000000000LL);
    EXPECT_EQ(options.filter.minDate, wxDateTime(5, wxDateTime::Mar, 2024));
    // The upper date is stored one day later than its text says: 2024-03-06 becomes 7 March, while
    // the lower date 2024-03-05 stays 5 March.
    EXPECT_EQ(options.filter.maxDate, wxDateTime(7, wxDateTime::Mar, 2024));
    EXPECT_EQ(options.filter.skipFilesMask, 10u);
    EXPECT_EQ(options.filter.ignoreAttributes, 11u);
    EXPECT_TRUE(options.keepFileTimeStamp);
    EXPECT_TRUE(options.oneHit);
    // The value keeps its sign, so this field must stay a signed number and not become a flag.
    EXPECT_EQ(options.sortFileNames, -1);
    EXPECT_FALSE(options.sortAscending);
    EXPECT_EQ(options.scriptLoop, 12);
}

// Many cases put a second key behind the one under test. Its value shows that the scan found its
// way to the next key after an odd separator, a remark or an unusual line end.
TEST(OptionsSection, LineSyntax) {
    struct Case {
        const char* name;
        wxString text;
        std::function<void(const ScriptOptions&)> check;
    };
    const Case cases[] = {
        {"keys in any case", "show_files=0\r\nSHOW FILES WITHOUT HITS=1\r\n",
         [](const ScriptOptions& o) {
             EXPECT_FALSE(o.showFiles);
             EXPECT_TRUE(o.showFilesWithoutHits);
         }},
        {"any character separates", "Show_Files:0\r\nOne hitX1\r\n",
         [](const ScriptOptions& o) {
             EXPECT_FALSE(o.showFiles);
             // The one character after a key is dropped whatever it is: in "One hitX1" the X goes
             // and the 1 is read as the value.
             EXPECT_TRUE(o.oneHit);
         }},
        {"a blank is no underscore", "Show Files=0\r\n",
         [](const ScriptOptions& o) { EXPECT_TRUE(o.showFiles); }},
        {"an indented key is skipped", " Show_Files=0\r\nOne hit=1\r\n",
         [](const ScriptOptions& o) {
             // A key counts only at the very start of its line, so the leading blank leaves this
             // field at its default of true.
             EXPECT_TRUE(o.showFiles);
             EXPECT_TRUE(o.oneHit);
         }},
        {"a blank before = is the separator", "Show_Files = 0\r\nBefore Hit = [\r\n",
         [](const ScriptOptions& o) {
             // The blank is taken as the separator, which leaves "= 0" as the value. That text has
             // no leading digits and reads as 0, so "Show_Files = 1" would give false as well.
             EXPECT_FALSE(o.showFiles);
             EXPECT_EQ(o.beforeHit, "= [");
         }},
        {"a key followed by more letters", "Show_FilesX0\r\nOne hits=1\r\n",
         [](const ScriptOptions& o) {
             EXPECT_FALSE(o.showFiles);
             EXPECT_FALSE(o.oneHit); // "s" is the separator, "=1" no number
         }},
        {"a remark after a number", "Prompt_flag=5 five\r\nOne hit=1\r\n",
         [](const ScriptOptions& o) {
             EXPECT_EQ(o.promptFlag, 5);
             EXPECT_TRUE(o.oneHit);
         }},
        {"the last line wins", "Prompt_flag=5\r\nPrompt_flag=6\r\n",
         [](const ScriptOptions& o) { EXPECT_EQ(o.promptFlag, 6); }},
        {"an empty text value", "Line Prefix=\r\nAfter Hit=]\r\n",
         [](const ScriptOptions& o) {
             // A text value stops at its line end even when nothing stands before it, so the next
             // key is not swallowed. A number behaves differently and may look for its digits on
             // the next line.
             EXPECT_EQ(o.linePrefix, "");
             EXPECT_EQ(o.afterHit, "]");
         }},
        {"lines ended by LF alone", "Before Hit=(\nAfter Hit=)\nShow_Files=0\n",
         [](const ScriptOptions& o) {
             EXPECT_EQ(o.beforeHit, "(");
             EXPECT_EQ(o.afterHit, ")");
             EXPECT_FALSE(o.showFiles);
         }},
        {"lines ended by CR alone", "Show_Files=0\rOne hit=1\rBefore Hit=(\rAfter Hit=)",
         [](const ScriptOptions& o) {
             EXPECT_FALSE(o.showFiles);
             EXPECT_TRUE(o.oneHit);
             EXPECT_EQ(o.beforeHit, "(");
             EXPECT_EQ(o.afterHit, ")");
         }},
        // A text value runs to the first CR, so a LF inside it stays.
        {"a text value with a LF in it", "Before Hit=a\nb\r\nAfter Hit=c",
         [](const ScriptOptions& o) {
             EXPECT_EQ(o.beforeHit, "a\nb");
             EXPECT_EQ(o.afterHit, "c");
         }},
        {"LF ends the values after the last CR",
         "Before Hit=(\nAfter Hit=)\r\nLine Prefix=a\n"
         "Binary Prefix=b\nOutput_File=c",
         [](const ScriptOptions& o) {
             // This text contains a CR, so the first value runs up to it and takes the whole
             // "After Hit=)" line along. That key is then never seen, and the field below keeps
             // its default ">". Behind the last CR no further CR can end a value, so there LF
             // does.
             EXPECT_EQ(o.beforeHit, "(\nAfter Hit=)");
             EXPECT_EQ(o.afterHit, ">");
             EXPECT_EQ(o.linePrefix, "a");
             EXPECT_EQ(o.binaryPrefix, "b");
             EXPECT_EQ(o.outputFile, "c");
         }},
        {"a value on the last line without line end", "Output_File=x.txt",
         [](const ScriptOptions& o) { EXPECT_EQ(o.outputFile, "x.txt"); }},
        // Without separator and value, a key at the end reads as an empty value.
        {"a text key that ends the text", "Prompt_flag=3\r\nBefore Hit",
         [](const ScriptOptions& o) {
             EXPECT_EQ(o.promptFlag, 3);
             EXPECT_EQ(o.beforeHit, "");
         }},
        {"a number key that ends the text", "Show_Files",
         [](const ScriptOptions& o) { EXPECT_FALSE(o.showFiles); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(parsed(c.text));
    }
}

TEST(OptionsSection, NumbersReadLikeTheCLibraryWith32BitLong) {
    struct Case {
        wxString value;
        // Values outside the range stop at the nearest limit: 2147483648 gives INT32_MAX and
        // -2147483649 gives INT32_MIN.
        std::int32_t asSigned;
        // A minus sign is applied modulo 2^32 after the digits are read: -5 gives 4294967296 - 5 =
        // 4294967291, and -4294967295 gives 1. Digits that exceed 4294967295 give that maximum
        // with either sign, which is why -4294967296 does not wrap to 0.
        std::uint32_t asUnsigned;
        // Sizes have 64 bits, so they stay exact where the other two columns have already hit
        // their limits, and stop only at INT64_MIN and INT64_MAX.
        std::int64_t asSize;
    };
    const Case cases[] = {
        {"42", 42, 42u, 42},
        {" \t+42x", 42, 42u, 42},
        {"-5", -5, 4294967291u, -5},
        {"", 0, 0u, 0},
        {"x1", 0, 0u, 0},
        {"1,024", 1, 1u, 1},
        {"2147483647", INT32_MAX, 2147483647u, 2147483647},
        {"2147483648", INT32_MAX, 2147483648u, 2147483648LL},
        {"-2147483649", INT32_MIN, 2147483647u, -2147483649LL},
        {"4294967295", INT32_MAX, 4294967295u, 4294967295LL},
        {"4294967296", INT32_MAX, 4294967295u, 4294967296LL},
        {"-4294967295", INT32_MIN, 1u, -4294967295LL},
        {"-4294967296", INT32_MIN, 4294967295u, -4294967296LL},
        {"9223372036854775808", INT32_MAX, 4294967295u, INT64_MAX},
        {"-9223372036854775808", INT32_MIN, 4294967295u, INT64_MIN},
        {"-99999999999999999999999", INT32_MIN, 4294967295u, INT64_MIN},
        // Only ASCII digits and ASCII white space count.
        {wxString(L"\u00A05"), 0, 0u, 0},
        {wxString(L"\u0665"), 0, 0u, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.utf8_str().data());
        // One value goes through a signed, an unsigned, a size and a flag key in a single text. In
        // the empty case each number reader skips the line end, meets the first letter of the next
        // key and yields 0, and that next key must still be found.
        const ScriptOptions options =
            parsed("Prompt_flag=" + c.value + "\r\nSkip Files Mask=" + c.value +
                   "\r\nMin Size Filter=" + c.value + "\r\nOne hit=" + c.value + "\r\n");
        EXPECT_EQ(options.promptFlag, c.asSigned);
        EXPECT_EQ(options.filter.skipFilesMask, c.asUnsigned);
        EXPECT_EQ(options.filter.minSize, c.asSize);
        // A flag is true for any number other than 0, so -5 sets it too.
        EXPECT_EQ(options.oneHit, c.asSigned != 0);
    }
}

TEST(OptionsSection, WhereTheScanGoesOnAfterAValue) {
    // A number may take its digits from the next line, since line ends are white space.
    EXPECT_TRUE(parsed("One hit=\r\n1\r\n").oneHit);
    // After a size, the scan skips its digits and signs and one more character.
    const ScriptOptions size = parsed("Min Size Filter=-5-+7 Prompt_flag=3\r\nOne hit=1");
    // The number ends at the second minus, giving -5. The rest, "-+7", is skipped as further signs
    // and digits, then the blank as the one more character, so Prompt_flag is recognised in the
    // middle of a line.
    EXPECT_EQ(size.filter.minSize, -5);
    EXPECT_EQ(size.promptFlag, 3);
    EXPECT_TRUE(size.oneHit);
    // A date value ends at its line end.
    const ScriptOptions date = parsed("Min Date Filter=2024-01-02\rShow_Files=0");
    EXPECT_EQ(date.filter.minDate, wxDateTime(2, wxDateTime::Jan, 2024));
    EXPECT_FALSE(date.showFiles);
}

TEST(OptionsSection, Dates) {
    struct Case {
        wxString text;
        wxDateTime minDate;
        wxDateTime maxDate;
    };
    // A default-constructed wxDateTime is invalid and stands here for a limit that was not set.
    const wxDateTime none;
    // An upper date moves on by one day, also across the end of a year: 2024-12-31 becomes 1
    // January 2025. Text after a date is ignored. A value of 0, an empty value or an unreadable
    // date sets nothing, so in the last case the 0 does not clear the date given before it; for
    // numbers the last line wins instead.
    const Case cases[] = {
        {"Min Date Filter=2024-03-05\r\nMax Date Filter=2024-03-05\r\n",
         wxDateTime(5, wxDateTime::Mar, 2024), wxDateTime(6, wxDateTime::Mar, 2024)},
        {"Max Date Filter=2024-12-31 and more\r\n", none, wxDateTime(1, wxDateTime::Jan, 2025)},
        {"Min Date Filter=0\r\nMax Date Filter=\r\n", none, none},
        {"Min Date Filter=not a date\r\nMax Date Filter=32/13/2024\r\n", none, none},
        {"Min Date Filter=2024-03-05\r\nMin Date Filter=0\r\n",
         wxDateTime(5, wxDateTime::Mar, 2024), none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.utf8_str().data());
        const ScriptOptions options = parsed(c.text);
        EXPECT_EQ(options.filter.minDate.IsValid(), c.minDate.IsValid());
        // An invalid date holds no moment to compare, so validity is compared first and the dates
        // only where one is expected.
        if (c.minDate.IsValid()) {
            EXPECT_EQ(options.filter.minDate, c.minDate);
        }
        EXPECT_EQ(options.filter.maxDate.IsValid(), c.maxDate.IsValid());
        if (c.maxDate.IsValid()) {
            EXPECT_EQ(options.filter.maxDate, c.maxDate);
        }
    }
}

TEST(OptionsSection, BufferClamps) {
    struct Case {
        wxString text;
        std::int32_t bufferSize;
        std::int32_t maxRegExpr;
    };
    // The buffer size is raised to at least 32768, or to at least 1024 when a positive number of
    // buffers is given; -2 does not count as one. The expression limit is then cut to half the
    // buffer: 102400 / 2 = 51200, and 1024 / 2 = 512. Swapping the two buffer keys changes
    // nothing, so the limits have to be applied after the whole block is read.
    const Case cases[] = {
        {"", 102400, 300},
        {"Buffer Size=1000\r\n", 32768, 300},
        {"Buffer Size=1000\r\nNum Buffers To Process=2\r\n", 1024, 300},
        {"Num Buffers To Process=2\r\nBuffer Size=1000\r\n", 1024, 300},
        {"Num Buffers To Process=-2\r\nBuffer Size=-1\r\n", 32768, 300},
        {"Max Reg Expr=100000\r\n", 102400, 51200},
        {"Max Reg Expr=100\r\n", 102400, 100},
        {"Max Reg Expr=100000\r\nBuffer Size=1\r\nNum Buffers To Process=1\r\n", 1024, 512},
        {"Buffer Size=99999999999\r\nMax Reg Expr=99999999999\r\n", INT32_MAX, INT32_MAX / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.utf8_str().data());
        const ScriptOptions options = parsed(c.text);
        EXPECT_EQ(options.bufferSize, c.bufferSize);
        EXPECT_EQ(options.maxRegExpr, c.maxRegExpr);
    }
    // Even without a text the limits are applied: the buffer grows from 5 to 32768, while 9000
    // stays because it is below half of that, 16384. Only the return value tells that nothing was
    // parsed.
    ScriptOptions none;
    none.bufferSize = 5;
    none.maxRegExpr = 9000;
    EXPECT_FALSE(parseOptionsText(none, nullptr));
    EXPECT_EQ(none.bufferSize, 32768);
    EXPECT_EQ(none.maxRegExpr, 9000);
}

TEST(OptionsSection, WhetherTheBlockGivesOptions) {
    struct Case {
        wxString text;
        // Whether an object comes back at all. A line break is enough, even after an unknown word
        // or on its own, and so is a known key without a line break; an unknown word alone is not.
        bool kept;
        bool searchSubdir;
    };
    const Case cases[] = {
        {"", false, false},
        {"unknown", false, false},
        {"unknown\r\n", true, false},
        {"\r\n", true, false},
        {"Search_subdir=1", true, true},
        {"Search_subdir=0\r\n", true, false},
        {"Show_Files=1\r\n", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.utf8_str().data());
        ReadFindings findings;
        const std::unique_ptr<ScriptOptions> options = readOptionsSection(c.text, findings);
        EXPECT_EQ(options != nullptr, c.kept);
        if (options) {
            EXPECT_EQ(options->searchSubdir, c.searchSubdir);
            // A kept block that sets no buffer field must leave the default size, which the limits
            // do not alter.
            EXPECT_EQ(options->bufferSize, ScriptOptions().bufferSize);
            EXPECT_TRUE(options->showFiles);
        }
    }
}

} // namespace
} // namespace qv
