#include "model/Expression.h"
#include "model/FileListEntry.h"
#include "model/ScriptOptions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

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
    expression.wholeWord = expression.regularExpression = expression.ignoreWhitespace = true;
    expression.htmlMode = expression.ignored = true;
    expression.operation = kOperationAppend;
    expression.repeatCount = 7;
    expression.comment = "a comment";
    const std::size_t room = expression.searchText.capacity();
    expression.reset();
    const Expression fresh;
    EXPECT_TRUE(expression.settings() == fresh.settings());
    EXPECT_TRUE(expression.searchText.empty() && expression.replaceText.empty());
    EXPECT_EQ(expression.searchText.capacity(), room);
}

TEST(Records, FilterDefaultsAreTheSameAloneAndInsideOptions) {
    expectDefaultFilter(*OverUsedMemory<FilterSettings>());
    expectDefaultFilter((*OverUsedMemory<ScriptOptions>()).filter);
}

TEST(Records, FileListEntryCopiesEveryArgumentAndClearsTheOutputOnlyFlags) {
    FilterSettings filter;
    filter.minDate = wxDateTime(1, wxDateTime::Mar, 2020);
    filter.maxDate = wxDateTime(2, wxDateTime::Mar, 2020);
    filter.minSize = -5;
    filter.maxSize = 1LL << 40;
    filter.reverse = true;
    filter.skipFilesMask = 0xFFFFFFFFu;
    filter.ignoreAttributes = 0;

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

} // namespace
} // namespace qv
