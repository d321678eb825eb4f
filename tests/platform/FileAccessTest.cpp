// Opening inputs and telling files apart, on real temporary folders.
#include "platform/FileInput.h"
#include "platform/FileOutput.h"
#include "support/TestSupport.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// The entry a path names, its folder opened.
FolderEntry entry(const std::string& path) {
    FolderEntry entry;
    std::error_code error;
    EXPECT_TRUE(entryAt(wxString::FromUTF8(path), entry, error)) << path << ": " << error.message();
    return entry;
}

TEST(FileInput, OpensRegularFilesOnlyAndSaysWhyNot) {
    TempFolder folder;
    writeBytes(folder.file("script.txt"), "x");
    fs::create_directory(folder.file("folder"));
    ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0600), 0);
    fs::create_symlink("script.txt", folder.file("link.txt"));
    // Opening some devices does something, and a FIFO without a writer blocks: neither is
    // opened, also not through a link that may be followed. Nor is a file of the kernel's own,
    // which may wait for ever to be read.
    fs::create_symlink("/dev/null", folder.file("device.txt"));
    fs::create_symlink(folder.file("fifo"), folder.file("fifo.txt"));
    fs::create_symlink("/proc/version", folder.file("proc.txt"));
    fs::create_symlink("/sys/kernel/uevent_seqnum", folder.file("sys.txt"));
    const std::error_code none;
    const std::error_code link = FileError::SymbolicLink;
    const struct {
        const char* name;
        std::error_code notFollowed;
        std::error_code followed;
    } cases[] = {
        {"script.txt", none, none},
        {"link.txt", link, none},
        {"folder", FileError::IsFolder, FileError::IsFolder},
        {"fifo", FileError::NotAFile, FileError::NotAFile},
        {"fifo.txt", link, FileError::NotAFile},
        {"device.txt", link, FileError::NotAFile},
        {"proc.txt", link, FileError::LinkIntoSystem},
        {"sys.txt", link, FileError::LinkIntoSystem},
        {"missing", std::error_code(ENOENT, std::system_category()),
         std::error_code(ENOENT, std::system_category())},
    };
    for (const auto& c : cases) {
        for (const Links links : {Links::NotFollowed, Links::FollowedToTheirOwnersFiles}) {
            const std::error_code expected =
                links == Links::NotFollowed ? c.notFollowed : c.followed;
            wxFile file;
            FileAccess access;
            std::error_code error = std::make_error_code(std::errc::io_error);
            EXPECT_EQ(openRegularFile(entry(folder.file(c.name)), links, file, access, error),
                      !expected)
                << c.name;
            EXPECT_EQ(error, expected) << c.name;
            EXPECT_EQ(file.IsOpened(), !expected) << c.name;
        }
    }
}

// The file a link leads to, not the link, says who may read the content.
TEST(FileInput, TellsTheReadAndWriteBitsOfTheFileItOpened) {
    TempFolder folder;
    for (const mode_t mode : {0640u, 0604u, 0755u, 0400u, 06777u}) {
        const std::string path = folder.file("script" + std::to_string(mode));
        writeBytes(path, "x");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        fs::create_symlink(path, path + ".link");
        wxFile file;
        FileAccess access;
        std::error_code error;
        ASSERT_TRUE(openRegularFile(entry(path + ".link"), Links::FollowedToTheirOwnersFiles, file,
                                    access, error));
        EXPECT_EQ(access.readWriteBits, mode & 0666u) << mode;
        EXPECT_TRUE(access.hasOwner);
        EXPECT_EQ(access.ownerId, ::getuid());
    }
}

TEST(FileIdentity, SameFileByAnyPathOtherFilesDiffer) {
    TempFolder folder;
    writeBytes(folder.file("a.qvk"), "a");
    writeBytes(folder.file("b.qvk"), "b");
    fs::create_directory_symlink(folder.path(), folder.file("again"));
    fs::create_symlink("a.qvk", folder.file("link.qvk"));

    const auto a = fileIdentity(entry(folder.file("a.qvk")));
    ASSERT_TRUE(a);
    EXPECT_EQ(fileIdentity(entry(folder.file("again/a.qvk"))), a);
    EXPECT_EQ(fileIdentity(entry(folder.path() + "/./a.qvk")), a);
    EXPECT_NE(fileIdentity(entry(folder.file("b.qvk"))), a);
    // A link is an entry of its own: replacing it leaves the file it leads to alone.
    EXPECT_NE(fileIdentity(entry(folder.file("link.qvk"))), a);
    EXPECT_FALSE(fileIdentity(entry(folder.file("missing.qvk"))));
}

} // namespace
} // namespace qv::test
