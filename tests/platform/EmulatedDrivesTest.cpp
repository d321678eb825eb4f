// The Windows view of files and folders, emulated over host folders.
#include "platform/EmulatedDrives.h"

#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <wx/filefn.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Drives C: and D: over temporary folders; C:\Data holds notes.txt, D:\Work holds Sub.
class HostWithDrives : public ::testing::Test {
protected:
    HostWithDrives() : host_({{'C', root_.file("c")}, {'d', root_.file("d")}}, "D:\\Work", 1252) {
        fs::create_directories(root_.file("c/Data"));
        fs::create_directories(root_.file("d/Work/Sub"));
        writeBytes(root_.file("c/Data/notes.txt"), "x");
    }

    TempFolder root_;
    EmulatedDrives host_;
};

TEST_F(HostWithDrives, PathKindFollowsTheWindowsRules) {
    const struct {
        const char* path;
        PathKind kind;
    } cases[] = {
        {"C:\\Data", PathKind::Folder},
        {"c:\\data\\..\\Data\\", PathKind::Folder},
        {"C:/Data/notes.txt", PathKind::File},
        {"C:\\Data\\\\notes.txt", PathKind::File},
        {"C:\\Data\\nothing.txt", PathKind::Nothing},
        {"C:Data", PathKind::Folder}, // relative to drive C's current folder, its root
        {"Sub", PathKind::Folder},
        {".\\Sub\\.", PathKind::Folder},
        {"..\\Work\\Sub", PathKind::Folder},
        {"\\Work", PathKind::Folder}, // from the root of the current drive
        {"\\..\\..\\Work", PathKind::Folder},
        {"D:\\", PathKind::Folder},
        {"E:\\", PathKind::Nothing}, // a drive the table does not map
        {"\\\\server\\share\\x", PathKind::Nothing},
        {"", PathKind::Nothing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host_.pathKind(c.path), c.kind) << c.path;
    }
}

TEST_F(HostWithDrives, DrivesAnswerTheirCurrentFolders) {
    EXPECT_EQ(host_.currentDrive(), 4);
    EXPECT_EQ(host_.currentFolder(), "D:\\Work");
    EXPECT_EQ(host_.driveCurrentFolder(4), "D:\\Work");
    EXPECT_EQ(host_.driveCurrentFolder(3), "C:\\");
    EXPECT_EQ(host_.driveCurrentFolder(26), "Z:\\"); // unmapped drives answer their root
    EXPECT_EQ(host_.driveCurrentFolder(0), "");
    EXPECT_EQ(host_.driveCurrentFolder(27), "");
}

// The current folder a host is made with is taken as it is written, without looking at the disk.
TEST_F(HostWithDrives, CurrentFolderIsTakenAsWritten) {
    const struct {
        const char* given;
        const char* current;
    } cases[] = {
        {"c:\\Data\\.\\..\\Data\\\\", "C:\\Data"},
        {"C:\\/home/me", "C:\\home\\me"},
        {"C:\\..", "C:\\"},
        {"C:\\", "C:\\"},
        {"C:\\Missing", "C:\\Missing"},
    };
    for (const auto& c : cases) {
        const EmulatedDrives host({{'C', root_.file("c")}}, c.given, 1252);
        EXPECT_EQ(host.currentFolder(), c.current) << c.given;
        EXPECT_EQ(host.currentDrive(), 3) << c.given;
    }
}

TEST_F(HostWithDrives, EnteringFoldersMovesTheEmulatedFolderOnly) {
    const wxString processFolder = wxGetCwd();
    const struct {
        const char* path;
        bool entered;
        const char* current;
    } steps[] = {
        {"Sub", true, "D:\\Work\\Sub"},
        {"..", true, "D:\\Work"},
        {"D:\\\\Work\\\\Sub\\", true, "D:\\Work\\Sub"},
        {"nothing", false, "D:\\Work\\Sub"},
        {"C:\\Data\\notes.txt", false, "D:\\Work\\Sub"},
        {"E:\\", false, "D:\\Work\\Sub"},
        {"C:/Data/", true, "C:\\Data"},
        {"\\", true, "C:\\"},
        {"..", true, "C:\\"},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(host_.enterFolder(step.path), step.entered) << step.path;
        EXPECT_EQ(host_.currentFolder(), step.current) << step.path;
    }
    EXPECT_EQ(host_.currentDrive(), 3);
    EXPECT_EQ(host_.driveCurrentFolder(4), "D:\\");
    EXPECT_EQ(wxGetCwd(), processFolder);
}

} // namespace
} // namespace qv::test
