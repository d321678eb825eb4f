// [Path blocks on a host of their own: the current folder is D:\Work; C:\Data, D:\Work\Sub and
// the file C:\Data\notes.txt exist.
#include "legacy/PathSection.h"

#include "LegacyTestSupport.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

struct PathCase {
    const char* text;
    const char* folder;
    const char* mask;
};

void expectNormalised(const PathCase* begin, const PathCase* end, Host& host) {
    for (const PathCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->text);
        wxString folder = c->text;
        wxString mask = "stale";
        normalizePathBlock(folder, mask, host);
        EXPECT_EQ(folder, c->folder);
        EXPECT_EQ(mask, c->mask);
        EXPECT_EQ(host.currentFolder(), "D:\\Work");
    }
}

class PathSection : public ::testing::Test {
protected:
    TestDrives drives_;
    EmulatedDrives host_ = drives_.makeHost();
};

TEST_F(PathSection, FolderAndMasks) {
    const PathCase cases[] = {
        {"C:\\Data\\*.txt", "C:\\Data\\", "*.txt"},
        {"C:\\Data\\*.cpp;*.h", "C:\\Data\\", "*.cpp;*.h"},
        {"C:\\Data;*.txt", "C:\\Data\\", "*.txt"},
        {"C:\\Data;;*.h", "C:\\Data\\", "*.h"},
        {"C:\\Data;*.a;*.b;*.c", "C:\\Data\\", "*.a;*.b;*.c"},
        {"*.txt", "D:\\Work\\", "*.txt"},
        {"C:\\Data\\notes.txt", "C:\\Data\\", "notes.txt"},
        {"notes.txt", "D:\\Work\\", "notes.txt"},
        {"", "D:\\Work\\", ""},
        {"\\Data\\*.txt", "D:\\Data\\", "*.txt"},
        {"\\*.txt", "D:\\", "*.txt"},
        {"\\", "D:\\", ""},
        {"C:;*.txt", "C:\\", "*.txt"},
        {"D:;*.txt", "D:\\Work\\", "*.txt"},
        {"Sub\\*.txt", "D:\\Work\\Sub\\", "*.txt"},
        {"..\\*.txt", "D:\\", "*.txt"},
        {"Sub\\..\\Sub\\.\\*.c", "D:\\Work\\Sub\\", "*.c"},
        {".\\*.txt", ".\\", "*.txt"},
        {"\\\\server\\share\\*.txt", "\\\\server\\share\\", "*.txt"},
        {"Local Hard Drives;*.txt", "Local Hard Drives", "*.txt"},
        {"local hard drives;*.txt", "local hard drives", "*.txt"},
        // No drive answers for "1:": it becomes a root of its own.
        {"1:;*.txt", "1:\\", "*.txt"},
        {"Q:;*.txt", "Q:\\", "*.txt"},
    };
    expectNormalised(std::begin(cases), std::end(cases), host_);
}

// A text without wildcards keeps the folder it names.
TEST_F(PathSection, ExplicitFoldersAreKept) {
    const PathCase cases[] = {
        {"C:\\Data", "C:\\Data\\", ""},
        {"C:\\Data\\", "C:\\Data\\", ""},
        {"Sub", "D:\\Work\\Sub\\", ""},
        {"C:\\Data\\nothing.txt", "C:\\Data\\", "nothing.txt"},
        {"E:\\Elsewhere\\report.doc", "E:\\Elsewhere\\", "report.doc"},
        {"E:\\Elsewhere\\", "E:\\Elsewhere\\", ""},
    };
    expectNormalised(std::begin(cases), std::end(cases), host_);
}

// A relative folder that cannot be entered is resolved against the current folder, never
// made the root of a drive.
TEST_F(PathSection, RelativeFoldersThatDoNotExist) {
    const PathCase cases[] = {
        {"Missing\\*.txt", "D:\\Work\\Missing\\", "*.txt"},
        {"Missing;*.txt", "D:\\Work\\Missing\\", "*.txt"},
        {"Missing\\..\\Other\\*.txt", "D:\\Work\\Other\\", "*.txt"},
        {"..\\..\\..\\Up\\*.txt", "D:\\Up\\", "*.txt"},
        {"Sub\\Deeper\\*.txt", "D:\\Work\\Sub\\Deeper\\", "*.txt"},
    };
    expectNormalised(std::begin(cases), std::end(cases), host_);
}

// In a list, a first item with a wildcard and no backslash is a mask too.
TEST_F(PathSection, WildcardListWithoutFolder) {
    const PathCase cases[] = {
        {"*.c;*.h", "D:\\Work\\", "*.c;*.h"},
        {"a?.c;*.h;*.txt", "D:\\Work\\", "a?.c;*.h;*.txt"},
        {"C:\\Data\\*.c;*.h", "C:\\Data\\", "*.c;*.h"},
    };
    expectNormalised(std::begin(cases), std::end(cases), host_);
}

// Empty items inside a list are kept and those at its end are dropped; a folder with a wildcard
// gives up each level from its last backslash until none is left after the wildcard.
TEST_F(PathSection, ItemsOfAList) {
    const PathCase cases[] = {
        {"C:\\Data;*.a;", "C:\\Data\\", "*.a"},
        {"C:\\Data;*.a;;", "C:\\Data\\", "*.a"},
        {"C:\\Data;*.a;;*.b", "C:\\Data\\", "*.a;;*.b"},
        {"C:\\Data;;;*.a;;*.b;", "C:\\Data\\", ";*.a;;*.b"},
        {"C:\\Data;", "C:\\Data\\", ""},
        {"C:\\Data;;", "C:\\Data\\", ""},
        {";*.a", "D:\\Work\\", "*.a"},
        {"C:\\Data\\*.c;", "C:\\Data\\", "*.c"},
        {"*.c;", "D:\\Work\\", "*.c"},
        {"C:\\Da?a\\Sub\\*.c;*.h", "C:\\", "Da?a;Sub;*.c;*.h"},
        {"C:\\Data\\S*\\x\\\\*.c;*.h", "C:\\Data\\", "S*;x;;*.c;*.h"},
        {"Sub\\a*\\b;*.h", "D:\\Work\\Sub\\", "a*;b;*.h"},
    };
    expectNormalised(std::begin(cases), std::end(cases), host_);
}

TEST_F(PathSection, CurrentFolderAtADriveRoot) {
    EmulatedDrives host({{'C', "/nonexistent"}}, "C:\\", 1252);
    wxString folder = "Missing\\*.txt";
    wxString mask;
    normalizePathBlock(folder, mask, host);
    EXPECT_EQ(folder, "C:\\Missing\\");
    EXPECT_EQ(mask, "*.txt");
}

// Each line of a block is a folder and masks of its own; line breaks around them count for
// nothing, whichever they are.
TEST_F(PathSection, BlockLineByLine) {
    const struct {
        const char* text;
        std::vector<std::string> entries;
    } cases[] = {
        {"C:\\Data\\*.txt", {"C:\\Data\\ | *.txt"}},
        {"C:\\Data\\*.txt\r\n\r\n", {"C:\\Data\\ | *.txt"}},
        {"\r\n\r\nC:\\Data\\*.txt", {"C:\\Data\\ | *.txt"}},
        {"\n\r\rC:\\Data\\*.txt\n\r", {"C:\\Data\\ | *.txt"}},
        // "D:" alone names the current folder of drive D.
        {"C:\\Data\\*.txt\r\nD:\\*.c;*.h\n\n*.md\r",
         {"C:\\Data\\ | *.txt", "D:\\Work\\ | *.c;*.h", "D:\\Work\\ | *.md"}},
        {" \r\n", {"D:\\Work\\ |  "}},
        {"", {"D:\\Work\\ | "}},
        {"\r\n\n", {"D:\\Work\\ | "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PathList paths;
        paths.push_back({"earlier", "*.old"});
        const std::size_t lines = readPathBlock(c.text, paths, host_);
        EXPECT_EQ(lines, c.entries.size());
        std::vector<std::string> expected = {"earlier | *.old"};
        expected.insert(expected.end(), c.entries.begin(), c.entries.end());
        EXPECT_EQ(foldersOf(paths), expected);
        EXPECT_EQ(host_.currentFolder(), "D:\\Work");
    }
}

} // namespace
} // namespace qv::test
