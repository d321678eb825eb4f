// The extended-length form of the paths handed to the Windows system.
#include "platform/WindowsPath.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

TEST(WindowsPath, ExtendedLengthForm) {
    struct Case {
        const char* path;
        const char* extended;
    };
    const Case cases[] = {
        // Drive paths: "/" made "\", separators folded, "." and ".." resolved, never above the
        // root; the letter case and a trailing separator kept.
        {"C:\\Scripts\\a.txt", "\\\\?\\C:\\Scripts\\a.txt"},
        {"c:/Scripts//sub/./a.txt", "\\\\?\\c:\\Scripts\\sub\\a.txt"},
        {"C:\\a\\b\\..\\..\\c\\..\\d", "\\\\?\\C:\\d"},
        {"C:\\..\\..\\a", "\\\\?\\C:\\a"},
        {"C:\\", "\\\\?\\C:\\"},
        {"C:\\a\\..", "\\\\?\\C:\\"},
        {"C:\\Scripts\\", "\\\\?\\C:\\Scripts\\"},
        {"C:\\Scripts\\*.txt", "\\\\?\\C:\\Scripts\\*.txt"},
        {"C:\\a\\...\\b", "\\\\?\\C:\\a\\...\\b"},
        // Network paths: ".." never leaves the share.
        {"\\\\server\\share\\dir\\a.txt", "\\\\?\\UNC\\server\\share\\dir\\a.txt"},
        {"//server/share/dir/../../x", "\\\\?\\UNC\\server\\share\\x"},
        {"\\\\server\\share", "\\\\?\\UNC\\server\\share\\"},
        // Left as they are: relative paths (the system resolves them against the current
        // folders), a drive's or the current drive's relative paths, device names alone,
        // network paths without a share, paths already in a namespace of the system.
        {"a.txt", "a.txt"},
        {"..\\x\\a.txt", "..\\x\\a.txt"},
        {"C:a.txt", "C:a.txt"},
        {"C:", "C:"},
        {"\\Scripts\\a.txt", "\\Scripts\\a.txt"},
        {"NUL", "NUL"},
        {"\\\\server", "\\\\server"},
        {"\\\\server\\", "\\\\server\\"},
        {"\\\\..\\share\\x", "\\\\..\\share\\x"},
        {"\\\\?\\C:\\a\\..\\b", "\\\\?\\C:\\a\\..\\b"},
        {"\\\\?\\UNC\\server\\share\\x", "\\\\?\\UNC\\server\\share\\x"},
        {"\\??\\C:\\x", "\\??\\C:\\x"},
        {"\\\\.\\COM1", "\\\\.\\COM1"},
        {"//./pipe/name", "//./pipe/name"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(extendedLengthPath(wxString::FromUTF8(c.path)).utf8_string(), c.extended)
            << c.path;
    }
}

// Names are kept whole, whatever they hold; a path of any length keeps every name.
TEST(WindowsPath, NamesAreKeptWhole) {
    EXPECT_EQ(extendedLengthPath(wxString::FromUTF8("D:\\Скрипты\\a b.txt")).utf8_string(),
              "\\\\?\\D:\\Скрипты\\a b.txt");
    wxString deep = "C:";
    wxString expected = "\\\\?\\C:";
    for (int i = 0; i < 2000; ++i) {
        deep += "\\name";
        expected += "\\name";
    }
    EXPECT_EQ(extendedLengthPath(deep + "\\x\\..\\."), expected);
}

} // namespace
} // namespace qv::test
