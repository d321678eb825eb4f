// The system's Windows view with the base folder a script's relative folders are taken in.
#include "platform/BaseFolder.h"

#include "platform/EmulatedDrives.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Drives C: and D: over temporary folders; C:\Data holds notes.txt, D:\Work holds Sub. The
// system's current folder is D:\Work.
class BaseFolder : public ::testing::Test {
protected:
    BaseFolder() : system_({{'C', root_.file("c")}, {'D', root_.file("d")}}, "D:\\Work", 1252) {
        fs::create_directories(root_.file("c/Data"));
        fs::create_directories(root_.file("d/Work/Sub"));
        writeBytes(root_.file("c/Data/notes.txt"), "x");
    }

    TempFolder root_;
    EmulatedDrives system_;
};

TEST_F(BaseFolder, PathsAreTakenInTheBase) {
    BaseFolderHost host(system_, "C:/Data/sub/..\\");
    EXPECT_EQ(host.currentFolder(), "C:\\Data");
    EXPECT_EQ(host.currentDrive(), 3);
    const struct {
        const char* path;
        PathKind kind;
    } cases[] = {
        {"notes.txt", PathKind::File},       {"..\\Data\\notes.txt", PathKind::File},
        {"\\Data", PathKind::Folder},        {"C:notes.txt", PathKind::File},
        {"D:Sub", PathKind::Folder},         {"Sub", PathKind::Nothing},
        {"D:\\Work\\Sub", PathKind::Folder}, {"", PathKind::Nothing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host.pathKind(c.path), c.kind) << c.path;
    }
    EXPECT_EQ(host.driveCurrentFolder(3), "C:\\Data");
    EXPECT_EQ(host.driveCurrentFolder(4), "D:\\Work");
}

// Entering moves the base host's folder only; one that is not there changes nothing.
TEST_F(BaseFolder, EnteringMovesOnlyTheBaseHost) {
    BaseFolderHost host(system_, "C:\\Data");
    EXPECT_FALSE(host.enterFolder("Missing"));
    EXPECT_EQ(host.currentFolder(), "C:\\Data");
    EXPECT_TRUE(host.enterFolder(".."));
    EXPECT_EQ(host.currentFolder(), "C:\\");
    EXPECT_EQ(system_.currentFolder(), "D:\\Work");
}

// A base on a drive this machine does not have: a script meant for another machine. Nothing is
// there, and its current folder is the base.
TEST_F(BaseFolder, BaseNeedNotExist) {
    BaseFolderHost host(system_, "E:\\Jobs");
    EXPECT_EQ(host.currentFolder(), "E:\\Jobs");
    EXPECT_EQ(host.driveCurrentFolder(5), "E:\\Jobs");
    EXPECT_EQ(host.pathKind("Sub"), PathKind::Nothing);
    EXPECT_FALSE(host.enterFolder("Sub"));
    EXPECT_TRUE(BaseFolderHost::isAbsoluteWithDrive("E:\\Jobs"));
    for (const char* notAbsolute : {"Jobs", "E:Jobs", "\\Jobs", "\\\\server\\share", ""}) {
        EXPECT_FALSE(BaseFolderHost::isAbsoluteWithDrive(notAbsolute)) << notAbsolute;
    }
}

} // namespace
} // namespace qv::test
