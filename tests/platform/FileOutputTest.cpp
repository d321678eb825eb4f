// Replacing an output: the new content appears whole or not at all, nothing is left behind, and
// the output belongs to its input, never to the file it replaces.
#include "platform/FileOutput.h"

#include "platform/Interrupts.h"
#include "support/TestSupport.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

FolderEntry entry(const std::string& path) {
    FolderEntry entry;
    std::error_code error;
    EXPECT_TRUE(entryAt(wxString::FromUTF8(path), entry, error)) << path;
    return entry;
}

bool replaceWith(const std::string& path, const std::string& content, const FileAccess& input,
                 std::error_code& error) {
    return replaceFileContents(
        entry(path),
        [&content](const ContentWriter& write, const ContentRestart&) {
            return write(content.data(), content.size());
        },
        input, error);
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

// Root converting a folder others can write to: owner, group and bits come from the input that
// was read, whatever the old output was, and never a set-id bit.
TEST(ReplaceFile, OutputBelongsToItsInputNeverToTheOldFile) {
    if (!runningAsRoot()) {
        GTEST_SKIP() << "only root may give files away";
    }
    struct Owner {
        uid_t user;
        gid_t group;
        mode_t mode;
    };
    const struct {
        const char* what;
        Owner input;
        std::optional<Owner> old;
        mode_t output;
    } cases[] = {
        {"new output", {2001, 2002, 0640}, std::nullopt, 0640},
        {"another user's old output", {0, 2002, 0640}, Owner{2001, 2001, 0666}, 0640},
        {"set-id bits and others' access of the old output",
         {2003, 2003, 0600},
         Owner{2001, 2004, 06777},
         0600},
        {"an old output's group", {0, 0, 0640}, Owner{0, 2004, 0640}, 0640},
        {"owner may always write", {2001, 2002, 0444}, Owner{2001, 2002, 0444 | 0200}, 0644},
        {"input's bits, not the old output's", {2001, 2002, 0640}, Owner{2001, 2002, 0600}, 0640},
        {"within the umask", {2001, 2002, 0666}, Owner{2001, 2002, 0666}, 0644},
    };
    const mode_t umask = ::umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.file("a.qvk");
        if (c.old) {
            writeBytes(path, "old");
            ASSERT_EQ(::chown(path.c_str(), c.old->user, c.old->group), 0);
            ASSERT_EQ(::chmod(path.c_str(), c.old->mode), 0);
        }
        FileAccess input;
        input.readWriteBits = c.input.mode;
        input.hasOwner = true;
        input.ownerId = c.input.user;
        input.groupId = c.input.group;
        std::error_code error;
        ASSERT_TRUE(replaceWith(path, "new", input, error)) << error.message();
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, c.input.user);
        EXPECT_EQ(info.st_gid, c.input.group);
        EXPECT_EQ(info.st_mode & 07777, c.output);
        EXPECT_EQ(info.st_nlink, 1u);
        EXPECT_EQ(readBytes(path), "new");
        EXPECT_TRUE(hiddenNames(folder.path()).empty());
    }
    ::umask(umask);
}

// Whatever ends a write, the old output stays as it was and no temporary file remains.
TEST(ReplaceFile, NothingIsLeftBehind) {
    TempFolder folder;
    const std::string path = folder.file("a.qvk");
    writeBytes(path, "old");
    std::error_code error;
    EXPECT_FALSE(replaceFileContents(
        entry(path),
        [](const ContentWriter& write, const ContentRestart&) { return write("half", 4) && false; },
        FileAccess(), error));
    EXPECT_EQ(readBytes(path), "old");
    EXPECT_TRUE(hiddenNames(folder.path()).empty());
    ASSERT_TRUE(replaceWith(path, "new", FileAccess(), error));
    EXPECT_EQ(readBytes(path), "new");
    ASSERT_TRUE(replaceWith(folder.file("b.qvk"), "b", FileAccess(), error));
    EXPECT_TRUE(hiddenNames(folder.path()).empty());
}

// A producer may begin the content again: the file holds only what came after, however much came
// before.
TEST(ReplaceFile, RestartKeepsOnlyWhatFollows) {
    TempFolder folder;
    const std::string path = folder.file("a.qvk");
    const std::string before(100000, 'x');
    std::error_code error;
    ASSERT_TRUE(replaceFileContents(
        entry(path),
        [&](const ContentWriter& write, const ContentRestart& restart) {
            return write(before.data(), before.size()) && restart() && write("new", 3);
        },
        FileAccess(), error))
        << error.message();
    EXPECT_EQ(readBytes(path), "new");
}

// An interrupt abandons the output being written at its next piece, for the reason an
// interrupted read gives on either system: the old file stays as it was and the temporary file
// goes. A second interrupt ends the process as usual. Each case runs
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
            entry(path),
            [&](const ContentWriter& write, const ContentRestart&) {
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
        const bool clean = !written && error == std::make_error_code(std::errc::interrupted) &&
                           pieces == interruptAfterPieces && readBytes(path) == "old" &&
                           hiddenNames(folder.path()).empty();
        std::exit(clean ? 0 : 1);
    };
    for (int piece = 0; piece < 3; ++piece) {
        EXPECT_EXIT(abandoned(piece), ::testing::ExitedWithCode(0), "") << piece;
    }
    // The first of each is survived (the marker is printed), the second ends the process.
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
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
