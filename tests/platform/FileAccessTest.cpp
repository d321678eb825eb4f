// Opening inputs and telling files apart, on real temporary folders.
#include "platform/FileInput.h"
#include "platform/FileOutput.h"
#include "support/TestSupport.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

wxString native(const std::string& path) {
    return wxString::FromUTF8(path);
}

TEST(FileInput, OpensRegularFilesOnlyAndSaysWhyNot) {
    TempFolder folder;
    writeBytes(folder.file("script.txt"), "x");
    fs::create_directory(folder.file("folder"));
    ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::error_code error;
    } cases[] = {
        {"script.txt", {}},
        {"folder", FileError::IsFolder},
        {"fifo", FileError::NotAFile},
        {"missing", std::error_code(ENOENT, std::system_category())},
    };
    for (const auto& c : cases) {
        wxFile file;
        std::error_code error = std::make_error_code(std::errc::io_error);
        EXPECT_EQ(openRegularFile(native(folder.file(c.name)), file, error), !c.error) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(file.IsOpened(), !c.error) << c.name;
    }
}

TEST(FileIdentity, SameFileByAnyPathOtherFilesDiffer) {
    TempFolder folder;
    writeBytes(folder.file("a.qvk"), "a");
    writeBytes(folder.file("b.qvk"), "b");
    fs::create_directory_symlink(folder.path(), folder.file("again"));
    fs::create_symlink("a.qvk", folder.file("link.qvk"));

    const auto a = fileIdentity(native(folder.file("a.qvk")));
    ASSERT_TRUE(a);
    EXPECT_EQ(fileIdentity(native(folder.file("again/a.qvk"))), a);
    EXPECT_EQ(fileIdentity(native(folder.path() + "/./a.qvk")), a);
    EXPECT_NE(fileIdentity(native(folder.file("b.qvk"))), a);
    // A link is an entry of its own: replacing it leaves the file it leads to alone.
    EXPECT_NE(fileIdentity(native(folder.file("link.qvk"))), a);
    EXPECT_FALSE(fileIdentity(native(folder.file("missing.qvk"))));
}

} // namespace
} // namespace qv::test
