// Replacing outputs in a run: the file of each replaced output is passed on to the next, and
// only when nobody but the process can see what goes into it.
#include "platform/FileOutput.h"

#include "platform/Interrupts.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

bool replaceWith(const std::string& path, const std::string& content, ReplacedFiles* replaced) {
    std::error_code error;
    return replaceFileContents(
        wxString::FromUTF8(path),
        [&content](const ContentWriter& write) { return write(content.data(), content.size()); },
        FileAccess(), error, replaced);
}

ino_t inodeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

std::vector<std::string> hiddenNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".")) {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

class ReplacedFilesTest : public ::testing::Test {
protected:
    // a.qvk, b.qvk and c.qvk with old contents of different lengths.
    void SetUp() override {
        for (const auto& [name, content] : old_) {
            writeBytes(folder_.file(name), content);
        }
    }

    TempFolder folder_;
    const std::vector<std::pair<std::string, std::string>> old_ = {
        {"a.qvk", std::string(10000, 'a')}, {"b.qvk", "old b"}, {"c.qvk", std::string(5000, 'c')}};
};

// The old content of the output replaced last is kept, hidden; the one kept before it has
// taken the new content.
TEST_F(ReplacedFilesTest, EachReplacedFileTakesTheNextContent) {
    const auto kept = [this]() {
        const std::vector<std::string> names = hiddenNames(folder_.path());
        return names.size() == 1 ? readBytes(folder_.file(names[0])) : std::string("none or more");
    };
    const ino_t oldA = inodeOf(folder_.file("a.qvk"));
    {
        ReplacedFiles replaced;
        ASSERT_TRUE(replaceWith(folder_.file("a.qvk"), "new a", &replaced));
        EXPECT_EQ(kept(), old_[0].second);
        ASSERT_TRUE(replaceWith(folder_.file("b.qvk"), std::string(7000, 'B'), &replaced));
        EXPECT_EQ(kept(), "old b");
        EXPECT_EQ(inodeOf(folder_.file("b.qvk")), oldA);
        ASSERT_TRUE(replaceWith(folder_.file("c.qvk"), "new c", &replaced));
        EXPECT_EQ(kept(), old_[2].second);
        // A new output takes a file of its own, and the kept one goes.
        ASSERT_TRUE(replaceWith(folder_.file("d.qvk"), "new d", &replaced));
        EXPECT_TRUE(hiddenNames(folder_.path()).empty());
        ASSERT_TRUE(replaceWith(folder_.file("a.qvk"), "newer a", &replaced));
    }
    EXPECT_TRUE(hiddenNames(folder_.path()).empty());
    EXPECT_EQ(readBytes(folder_.file("a.qvk")), "newer a");
    EXPECT_EQ(readBytes(folder_.file("b.qvk")), std::string(7000, 'B'));
    EXPECT_EQ(readBytes(folder_.file("c.qvk")), "new c");
    EXPECT_EQ(readBytes(folder_.file("d.qvk")), "new d");
}

// Whoever can still reach a replaced output's file keeps seeing its old content.
TEST_F(ReplacedFilesTest, AFileOthersCanReachIsNotTakenAgain) {
    // Each way returns whether this system offers it.
    const struct {
        const char* way;
        bool (*reach)(const std::string& path, const std::string& folder, int& fd);
    } ways[] = {
        {"held open",
         [](const std::string& path, const std::string&, int& fd) {
             fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
             return fd >= 0;
         }},
        {"a second name",
         [](const std::string& path, const std::string& folder, int&) {
             return ::link(path.c_str(), (folder + "/second name").c_str()) == 0;
         }},
        {"an extended attribute",
         [](const std::string& path, const std::string&, int&) {
             return ::setxattr(path.c_str(), "user.note", "x", 1, 0) == 0;
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        TempFolder folder;
        writeBytes(folder.file("a.qvk"), "old a");
        writeBytes(folder.file("b.qvk"), "old b");
        int fd = -1;
        if (!way.reach(folder.file("a.qvk"), folder.path(), fd)) {
            ADD_FAILURE() << "cannot set up " << way.way;
            continue;
        }
        {
            ReplacedFiles replaced;
            ASSERT_TRUE(replaceWith(folder.file("a.qvk"), "new a", &replaced));
            ASSERT_TRUE(replaceWith(folder.file("b.qvk"), "new b", &replaced));
        }
        EXPECT_EQ(readBytes(folder.file("b.qvk")), "new b");
        // An attribute (an ACL, say) of another output's file does not come with the new one.
        EXPECT_LT(::getxattr(folder.file("b.qvk").c_str(), "user.note", nullptr, 0), 0);
        if (fd >= 0) {
            char content[16] = {};
            EXPECT_EQ(::pread(fd, content, sizeof content, 0), 5);
            EXPECT_EQ(std::string(content), "old a");
            ::close(fd);
        }
        if (exists(folder.file("second name"))) {
            EXPECT_EQ(readBytes(folder.file("second name")), "old a");
        }
    }
}

// Root replacing outputs of several users: each output keeps its owner, and the file passed on
// belongs to nobody else while it takes the next content.
TEST_F(ReplacedFilesTest, PassedOnFilesKeepEachOutputsOwner) {
    if (!runningAsRoot()) {
        GTEST_SKIP() << "only root may give files away";
    }
    ASSERT_EQ(::chown(folder_.file("a.qvk").c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    ASSERT_EQ(::chmod(folder_.file("a.qvk").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(folder_.file("b.qvk").c_str(), 0600), 0);
    {
        ReplacedFiles replaced;
        ASSERT_TRUE(replaceWith(folder_.file("a.qvk"), "new a", &replaced));
        ASSERT_TRUE(replaceWith(folder_.file("b.qvk"), "new b", &replaced));
        const std::vector<std::string> kept = hiddenNames(folder_.path());
        ASSERT_EQ(kept.size(), 1u);
        struct stat info {};
        ASSERT_EQ(::stat(folder_.file("b.qvk").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 0u);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        ASSERT_EQ(::stat(folder_.file("a.qvk").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, kUnprivilegedId);
        EXPECT_EQ(info.st_mode & 07777, 0644u);
    }
    EXPECT_EQ(readBytes(folder_.file("b.qvk")), "new b");
}

// An interrupt abandons the output being written at its next piece: the old file stays as it
// was and the temporary file goes. A second interrupt ends the process as usual. Each case runs
// in a child process of its own, since an interrupt cannot be taken back.
TEST(InterruptedWrite, AbandonsTheOutputAndKeepsTheOldFile) {
    TempFolder folder;
    const std::string path = folder.file("a.qvk");
    writeBytes(path, "old");
    const auto abandoned = [&](int interruptAfterPieces) {
        catchInterrupts();
        int pieces = 0;
        std::error_code error;
        const bool written = replaceFileContents(
            wxString::FromUTF8(path),
            [&](const ContentWriter& write) {
                for (; pieces < 3; ++pieces) {
                    if (pieces == interruptAfterPieces) {
                        std::raise(SIGINT);
                    }
                    if (!write("piece", 5)) {
                        return false;
                    }
                }
                return true;
            },
            FileAccess(), error);
        const bool clean = !written && error == std::errc::interrupted &&
                           pieces == interruptAfterPieces && readBytes(path) == "old" &&
                           hiddenNames(folder.path()).empty();
        std::exit(clean ? 0 : 1);
    };
    for (int piece = 0; piece < 3; ++piece) {
        EXPECT_EXIT(abandoned(piece), ::testing::ExitedWithCode(0), "") << piece;
    }
    // The first of each is survived (the marker is printed), the second ends the process.
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        EXPECT_EXIT(
            {
                catchInterrupts();
                std::raise(signalNumber);
                std::fputs("survived the first\n", stderr);
                std::raise(signalNumber);
                std::exit(0);
            },
            ::testing::KilledBySignal(signalNumber), "survived the first")
            << signalNumber;
    }
}

} // namespace
} // namespace qv::test
