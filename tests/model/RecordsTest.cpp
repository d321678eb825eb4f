/*
 * Pins down the values that expressions, filters and file list entries start with or take from
 * their constructor, and checks that a FileList yields its entries unchanged. The default checks
 * build their record through OverUsedMemory and compare field by field, so a new field needs its
 * own line here. One filter check serves both the standalone FilterSettings and the one inside
 * ScriptOptions. The list test keeps a vector of the entries it adds and walks the list against it
 * in step.
 */
#include "model/Expression.h"
#include "model/FileListEntry.h"
#include "model/ScriptOptions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <iterator>
#include <string_view>
#include <vector>

namespace qv {

using test::OverUsedMemory;
namespace {

void expectDefaultFilter(const FilterSettings& filter) {
    EXPECT_FALSE(filter.minDate.IsValid());
    EXPECT_FALSE(filter.maxDate.IsValid());
    EXPECT_EQ(filter.minSize, 0);
    EXPECT_EQ(filter.maxSize, 0);
    EXPECT_FALSE(filter.reverse);
    EXPECT_EQ(filter.skipFilesMask, 0u);
    // The one filter default that is neither zero, false nor an invalid date, so merely zeroing
    // the record would not pass.
    EXPECT_EQ(filter.ignoreAttributes, 55u);
}

// Each record is built over used memory, so a default its constructor forgets shows.
TEST(Records, NewExpressionHoldsTheDefaults) {
    const OverUsedMemory<Expression> built;
    const Expression& expression = *built;
    EXPECT_TRUE(expression.searchText.empty());
    EXPECT_TRUE(expression.replaceText.empty());
    EXPECT_TRUE(expression.comment.empty());
    EXPECT_TRUE(expression.caseSensitive);
    EXPECT_FALSE(expression.wholeWord);
    EXPECT_FALSE(expression.regularExpression);
    EXPECT_FALSE(expression.ignoreWhitespace);
    EXPECT_FALSE(expression.htmlMode);
    EXPECT_FALSE(expression.ignored);
    EXPECT_EQ(expression.operation, 0);
    EXPECT_EQ(expression.repeatCount, 1);
}

// An expression filled again after a reset starts from a new one's values, its texts from the
// room they had.
TEST(Records, ResetExpressionHoldsTheDefaultsAndKeepsItsRoom) {
    Expression expression;
    expression.searchText.assign(100, 's');
    expression.replaceText.assign(100, 'r');
    expression.caseSensitive = false;
    // Each flag now holds the opposite of its default and repeatCount is 7 instead of 1, so a
    // reset that skips one of them fails the comparison with a fresh expression.
    expression.wholeWord = expression.regularExpression = expression.ignoreWhitespace = true;
    expression.htmlMode = expression.ignored = true;
    expression.operation = kOperationAppend;
    expression.repeatCount = 7;
    expression.comment = "a comment";
    // Must be read after the texts are filled and before the reset, as the check at the end
    // compares against it.
    const std::size_t room = expression.searchText.capacity();
    expression.reset();
    const Expression fresh;
    // Compared as a whole, so a failure tells that some setting differs but not which one.
    EXPECT_TRUE(expression.settings() == fresh.settings());
    EXPECT_TRUE(expression.searchText.empty() && expression.replaceText.empty());
    EXPECT_EQ(expression.searchText.capacity(), room);
}

TEST(Records, FilterDefaultsAreTheSameAloneAndInsideOptions) {
    // The temporary lives until the end of the full statement, so the reference passed on stays
    // valid throughout the call.
    expectDefaultFilter(*OverUsedMemory<FilterSettings>());
    expectDefaultFilter((*OverUsedMemory<ScriptOptions>()).filter);
}

TEST(Records, FileListEntryCopiesEveryArgumentAndClearsTheOutputOnlyFlags) {
    FilterSettings filter;
    filter.minDate = wxDateTime(1, wxDateTime::Mar, 2020);
    filter.maxDate = wxDateTime(2, wxDateTime::Mar, 2020);
    // A negative size must come through as given, and the 1LL below makes the shift by 40 a 64-bit
    // one; a plain int could not hold it.
    filter.minSize = -5;
    filter.maxSize = 1LL << 40;
    filter.reverse = true;
    filter.skipFilesMask = 0xFFFFFFFFu;
    filter.ignoreAttributes = 0;

    // searchArchives and ignored have no argument here, so the false values expected below can
    // come only from the constructor.
    const OverUsedMemory<FileListEntry> built(filter, "C:\\Data\\", "*.txt", false, -1, false);
    const FileListEntry& entry = *built;
    filter.minSize = 7; // the entry holds a copy

    EXPECT_EQ(entry.folderPath, "C:\\Data\\");
    EXPECT_EQ(entry.fileMask, "*.txt");
    EXPECT_FALSE(entry.searchSubdir);
    EXPECT_EQ(entry.sortFileNames, -1);
    EXPECT_FALSE(entry.sortAscending);
    EXPECT_FALSE(entry.searchArchives);
    EXPECT_FALSE(entry.ignored);
    EXPECT_EQ(entry.filter.minDate, wxDateTime(1, wxDateTime::Mar, 2020));
    EXPECT_EQ(entry.filter.maxDate, wxDateTime(2, wxDateTime::Mar, 2020));
    EXPECT_EQ(entry.filter.minSize, -5);
    EXPECT_EQ(entry.filter.maxSize, 1LL << 40);
    EXPECT_TRUE(entry.filter.reverse);
    EXPECT_EQ(entry.filter.skipFilesMask, 0xFFFFFFFFu);
    EXPECT_EQ(entry.filter.ignoreAttributes, 0u);
}

// A file list gives back each entry as it was added, in order: texts with a NUL, a character
// beyond U+FFFF, a surrogate without its partner, lengths around those its length bytes change
// at, and enough of them to fill several of its blocks; settings that change from entry to entry
// and back.
TEST(Records, FileListGivesBackEachEntryAsAdded) {
    using namespace std::literals;
    // Takes a view with its length, not a pointer: the text "C:\A", NUL, "B\" keeps all 7
    // characters, where reading up to a terminator would stop after 4.
    const auto text = [](std::u32string_view units) {
        wxString result;
        for (const char32_t c : units) {
            result += wxUniChar(static_cast<wxUint32>(c));
        }
        return result;
    };
    const wxString odd[] = {
        wxString(),
        text(U"C:\\A\0B\\"sv),
        text(U"caf\u00e9 \U0001F600"sv),
        text(U"lone \xD800 end"sv),
        text(U"low first \xDC00\xD800"sv),
        wxString(127, 'x'),
        wxString(128, 'y'),
        wxString(20000, 'z'),
    };
    FilterSettings dated;
    dated.minDate = wxDateTime(1, wxDateTime::Mar, 2020);
    dated.maxSize = 1LL << 40;
    std::vector<FileListEntry> added;
    for (std::size_t i = 0; i < 600; ++i) {
        // The folder changes with each entry and the mask with every third: entry 10 pairs odd[2]
        // with odd[3]. Each column holds the 20000-character text 75 times in 600 entries.
        const wxString& folder = odd[i % std::size(odd)];
        const wxString& mask = odd[(i / 3) % std::size(odd)];
        // Runs of four plain entries and three dated ones: 0 to 3 are plain, 4 to 6 dated, 7 plain
        // again. The subfolder flag and ignored follow other periods, 5 and 11, so they change at
        // other places.
        const bool plain = i % 7 < 4;
        FileListEntry entry(plain ? FilterSettings() : dated, folder, mask, i % 5 == 0,
                            plain ? -1 : 2, plain);
        entry.ignored = i % 11 == 0;
        added.push_back(entry);
    }
    FileList list;
    for (const FileListEntry& entry : added) {
        list.push_back(entry);
    }
    ASSERT_EQ(list.size(), added.size());
    std::size_t i = 0;
    for (const FileListEntry& entry : list) {
        // Ends the test before the vector is indexed past its end, should the list yield more
        // entries than its size tells.
        ASSERT_LT(i, added.size());
        const FileListEntry& want = added[i++];
        // The index has already moved on, so the trace counts from one: a failure in added[0] is
        // reported as 1.
        SCOPED_TRACE(i);
        ASSERT_EQ(entry.folderPath, want.folderPath);
        ASSERT_EQ(entry.fileMask, want.fileMask);
        ASSERT_EQ(entry.filter.minDate.IsValid(), want.filter.minDate.IsValid());
        ASSERT_EQ(entry.filter.maxSize, want.filter.maxSize);
        ASSERT_EQ(entry.searchSubdir, want.searchSubdir);
        ASSERT_EQ(entry.sortFileNames, want.sortFileNames);
        ASSERT_EQ(entry.sortAscending, want.sortAscending);
        ASSERT_EQ(entry.ignored, want.ignored);
    }
    // Catches a list that stops early, which the checks inside the loop cannot notice.
    EXPECT_EQ(i, added.size());
    EXPECT_TRUE(FileList().empty());
}

} // namespace
} // namespace qv
