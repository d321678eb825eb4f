/*
 * Checks how a FileListEntry and the FilterSettings inside it are saved as a file list element.
 * Entries are rendered through renderEntry, and savedFilter cuts the filter part out of that
 * result so that the filter cases need not repeat the rest. The cases pin down which values are
 * left out, how sort settings depend on each other, and how sizes, dates and masks are converted
 * to text. Each case starts from a fresh entry or filter, so changes do not add up.
 */
#include "XmlOutTest.h"
#include "xmlout/ElementWriters.h"

#include <functional>
#include <gtest/gtest.h>

namespace qv {
namespace {

using test::documentWith;
using test::renderRootWith;

std::string renderEntry(const FileListEntry& entry) {
    return renderRootWith(
        [&](XmlTree& tree, XmlElement& root) { writeFileListElement(entry, tree, root); });
}

// The entry as the conversion builds it for a script without options.
FileListEntry plainEntry() {
    // After the filter come the folder, the file mask, the subfolder flag, the sort mode and the
    // ascending flag. Sort mode 0 is a real mode and is written; a negative one means no sort
    // attributes.
    return FileListEntry(FilterSettings(), "C:\\Data\\", "*.txt", true, 0, true);
}

TEST(FileListElement, FullFilterAndEveryAttributeInOrder) {
    FilterSettings filter;
    filter.minDate = wxDateTime(1, wxDateTime::Mar, 2024, 13, 45);
    // The stored maximum is the first day no longer included, so 1 April 2024 stands for files up
    // to 31 March.
    filter.maxDate = wxDateTime(1, wxDateTime::Apr, 2024);
    filter.minSize = -5;
    filter.maxSize = 1LL << 40;
    filter.reverse = true;
    // All 32 bits set: masks are saved as signed numbers, so this one reads as -1.
    filter.skipFilesMask = 4294967295u;
    filter.ignoreAttributes = 39;
    FileListEntry entry(filter, "C:\\A&B\\", "*.htm", true, 2, true);
    entry.searchArchives = true;
    entry.ignored = true;
    EXPECT_EQ(renderEntry(entry), test::golden("file_list_full_filter.qvk"));
}

TEST(FileListElement, SortAttributesFollowTheSortMode) {
    struct Case {
        std::int32_t sortFileNames;
        bool sortAscending;
        std::string attributes;
    };
    // The ascending flag counts only beside a sort mode of 0 or more: with -1 it is dropped even
    // when true. When the flag is false its attribute is left out rather than written as "0". The
    // lowest 32-bit value is spelled as a subtraction because 2147483648 does not fit an int
    // before the minus is applied.
    const Case cases[] = {
        {0, true, " search_subdir=\"1\" sort_file_names=\"0\" sort_ascending=\"1\""},
        {0, false, " search_subdir=\"1\" sort_file_names=\"0\""},
        {-1, true, " search_subdir=\"1\""},
        {-2147483647 - 1, true, " search_subdir=\"1\""},
        {7, true, " search_subdir=\"1\" sort_file_names=\"7\" sort_ascending=\"1\""},
    };
    for (const Case& c : cases) {
        FileListEntry entry = plainEntry();
        entry.sortFileNames = c.sortFileNames;
        entry.sortAscending = c.sortAscending;
        EXPECT_EQ(renderEntry(entry), documentWith("\n    <kt_file_list_info" + c.attributes +
                                                   ">"
                                                   "\n        <mask>*.txt</mask>"
                                                   "\n        <path>C:\\Data\\</path>"
                                                   "\n    </kt_file_list_info>"))
            << c.attributes;
    }
}

TEST(FileListElement, EmptyTextsAndNoSubfolders) {
    // Empty texts still give their elements, as a pair of tags rather than a single empty-element
    // tag.
    const FileListEntry entry(FilterSettings(), "", "", false, -1, false);
    EXPECT_EQ(renderEntry(entry), documentWith("\n    <kt_file_list_info>"
                                               "\n        <mask></mask>"
                                               "\n        <path></path>"
                                               "\n    </kt_file_list_info>"));
}

// The saved filter element, or "" when there is none.
std::string savedFilter(const FilterSettings& filter) {
    // No subfolders and sort mode -1 keep the outer tag free of attributes, so the filter is the
    // only part that varies.
    const std::string saved = renderEntry(FileListEntry(filter, "p", "m", false, -1, false));
    const std::size_t start = saved.find("\n        <filter");
    if (start == std::string::npos) {
        return "";
    }
    // The filter is written before the mask, so the text between the two is the whole filter
    // element, including its leading line break and indent.
    return saved.substr(start, saved.find("\n        <mask>") - start);
}

TEST(FileListElement, FilterOnlyWhenItRestrictsSomething) {
    struct Case {
        const char* name;
        std::function<void(FilterSettings&)> change;
        std::string saved;
    };
    // Sizes pass through a double and are printed with six decimals. INT64_MAX,
    // 9223372036854775807, therefore rounds up to 9223372036854775808, and 2^53 + 1 rounds down to
    // 9007199254740992. The maximum comes before the minimum for sizes and dates alike, whatever
    // order the fields were set in.
    const Case cases[] = {
        {"defaults", [](FilterSettings&) {}, ""},
        {"reverse and skip mask alone",
         [](FilterSettings& f) {
             // These two only modify a filter. On their own they produce no element, though they
             // appear as attributes once a size, a date or ignored attributes call for one.
             f.reverse = true;
             f.skipFilesMask = 4;
         },
         ""},
        {"ignored attributes alone", [](FilterSettings& f) { f.ignoreAttributes = 0; },
         "\n        <filter ignore_attributes=\"0\"/>"},
        {"min size with reverse",
         [](FilterSettings& f) {
             f.minSize = 1024;
             f.reverse = true;
         },
         "\n        <filter reverse=\"1\">\n            <min_size>1024.000000</min_size>"
         "\n        </filter>"},
        {"largest sizes",
         [](FilterSettings& f) {
             f.minSize = INT64_MIN;
             f.maxSize = INT64_MAX;
         },
         "\n        <filter>\n            <max_size>9223372036854775808.000000</max_size>"
         "\n            <min_size>-9223372036854775808.000000</min_size>\n        </filter>"},
        {"size beyond double precision", [](FilterSettings& f) { f.maxSize = (1LL << 53) + 1; },
         "\n        <filter>\n            <max_size>9007199254740992.000000</max_size>"
         "\n        </filter>"},
        {"max date is the day before the stored value",
         [](FilterSettings& f) { f.maxDate = wxDateTime(1, wxDateTime::Jan, 2000); },
         "\n        <filter>\n            <max_date>1999-12-31</max_date>\n        </filter>"},
        {"min date late in the day, leap day and small year",
         [](FilterSettings& f) {
             // The time of day is dropped, so one second before midnight still saves as 29
             // February. The maximum goes back a day, from 10 to 9 June, and the year 987 is
             // padded to four digits.
             f.minDate = wxDateTime(29, wxDateTime::Feb, 2024, 23, 59, 59);
             f.maxDate = wxDateTime(10, wxDateTime::Jun, 987);
         },
         "\n        <filter>\n            <max_date>0987-06-09</max_date>"
         "\n            <min_date>2024-02-29</min_date>\n        </filter>"},
        {"masks as signed numbers",
         [](FilterSettings& f) {
             // 2147483648 is 2^31, the sign bit of a 32-bit number, which makes it -2147483648
             // when saved.
             f.skipFilesMask = 2147483648u;
             f.ignoreAttributes = 39;
         },
         "\n        <filter skip_files_mask=\"-2147483648\" ignore_attributes=\"39\"/>"},
    };
    for (const Case& c : cases) {
        FilterSettings filter;
        c.change(filter);
        EXPECT_EQ(savedFilter(filter), c.saved) << c.name;
    }
}

} // namespace
} // namespace qv
