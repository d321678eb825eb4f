// A recursive run over trees that others may have made as they liked: many folders, a deep
// chain, names planted where the run writes. The run holds little whatever the tree.
#include "RobustnessSupport.h"
#include "driver/BatchCommand.h"
#include "platform/Host.h"

#include <cstring>
#include <sys/mount.h>
#include <wx/arrstr.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// A chain of `depth` folders named "d" below `top`, with "s.txt" holding kScript in `top` and
// in each of them. Made relative to each folder, as its path grows past what a path may hold.
void makeChain(const std::string& top, int depth) {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int level = 0; level <= depth; ++level) {
        const int file = ::openat(fd, "s.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::write(file, kScript.data(), kScript.size()),
                  static_cast<ssize_t>(kScript.size()));
        ::close(file);
        if (level < depth) {
            ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
            const int below = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = below;
            ASSERT_GE(fd, 0);
        }
    }
    ::close(fd);
}

// Moves each folder of the chain up into `top` ("x1", "x2", ...), so that no path is too long
// for the temporary folder's removal.
void flattenChain(const std::string& top) {
    const int topFd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(topFd, 0);
    std::string current = "d";
    for (int moved = 1;; ++moved) {
        const int fd = ::openat(topFd, current.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const std::string next = "x" + std::to_string(moved);
        const int renamed = ::renameat(fd, "d", topFd, next.c_str());
        ::close(fd);
        if (renamed != 0) {
            break;
        }
        current = next;
    }
    ::close(topFd);
}

// Some 100 folders with a script each, converted with 32 descriptors: only the folders on the
// way down are held open, so none of them is left out, however many there are.
TEST(Walk, ManyFoldersNeedFewDescriptors) {
    TempFolder folder;
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        const std::string sub = folder.file("f" + std::to_string(1000 + i));
        fs::create_directory(sub);
        writeBytes(sub + "/s.txt", kScript);
        expected += convertedLine(sub + "/s.txt") + "\n";
    }
    RunOptions options;
    options.openFileLimit = 32;
    const RunResult run = runConverter({"-r", "*.txt"}, folder.path(), options);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, expected + "100 file(s) converted\n");
    EXPECT_EQ(run.exitCode, 0);
}

// The code page's tables are built before any folder is opened; one that cannot be built (here:
// not a descriptor left for the system's conversion modules) ends the run with a clear line,
// and text is still decoded, without recursion. A fresh process of its own, where no table was
// built before.
TEST(Walk, CodePageThatCannotBeBuiltIsAClearError) {
    // The sanitizers (built together) check memory through a pipe of their own, which a process
    // without descriptors cannot open: they report a sound object as a bad one.
    if (kAddressSanitizer) {
        GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempFolder folder;
    writeBytes(folder.file("a.txt"), kScript);
    const auto convertWithoutDescriptors = [&folder] {
        const std::unique_ptr<Host> host = makeSystemHost();
        const int lowestFree = ::fcntl(0, F_DUPFD, 0);
        ::close(lowestFree);
        const rlimit none{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
        ::setrlimit(RLIMIT_NOFILE, &none);
        BatchSettings settings;
        settings.read.codePage = 1252;
        wxArrayString masks;
        masks.push_back(wxString::FromUTF8(folder.file("*.txt")));
        const int status = runBatch(masks, settings, *host, stdout, stderr, ProgressSetup());
        wxString decoded;
        appendDecodedBytes("\x80", 1, 1252, decoded);
        std::exit(status == kExitUsage && decoded.length() == 1 ? 0 : 1);
    };
    EXPECT_EXIT(convertWithoutDescriptors(), ::testing::ExitedWithCode(0),
                "^qvconvert: code page 1252 cannot be read on this system\n$");
    EXPECT_FALSE(exists(folder.file("a.qvk")));
}

// A chain 2000 folders deep, a script in each: converted in order with a stack of 2 MB, in
// memory that does not grow with the square of the depth (each folder's path held whole took
// over 100 MB).
TEST(Walk, DeepChainIsWalkedWithoutRecursionInLittleMemory) {
    constexpr int kDepth = 2000;
    rlimit descriptors{};
    ::getrlimit(RLIMIT_NOFILE, &descriptors);
    if (descriptors.rlim_max < kDepth + 64) {
        GTEST_SKIP() << "a hard limit of " << descriptors.rlim_max << " descriptors";
    }
    TempFolder folder;
    makeChain(folder.path(), kDepth);
    RunOptions options;
    options.openFileLimit = kDepth + 64;
    options.stackLimit = 2 << 20;
    const RunResult run = runConverter({"-r", "*.txt"}, folder.path(), options);
    flattenChain(folder.path());

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    std::string expected;
    std::string path = folder.path() + "/";
    for (int level = 0; level <= kDepth; ++level) {
        expected += convertedLine(path + "s.txt") + "\n";
        path += "d/";
    }
    EXPECT_TRUE(run.out == expected + std::to_string(kDepth + 1) + " file(s) converted\n");
    if (!kAddressSanitizer) {
        EXPECT_LT(run.peakMemoryKiB, 32 * 1024);
    }
    // The deepest folder, moved up as the chain was flattened.
    EXPECT_EQ(readBytes(folder.file("x" + std::to_string(kDepth - 1) + "/s.qvk")), kConverted);
}

// A folder mounted a second time within the tree (root only) is walked once: its files are
// converted once, and no line tells of them again.
TEST(Walk, FolderMountedTwiceIsWalkedOnce) {
    if (!runningAsRoot()) {
        GTEST_SKIP() << "mounting needs root";
    }
    TempFolder folder;
    writeBytes(folder.file("a.txt"), kScript);
    fs::create_directories(folder.file("sub/again"));
    writeBytes(folder.file("sub/b.txt"), kScript);
    const std::string again = folder.file("sub/again");
    if (::mount(folder.path().c_str(), again.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "no bind mount here: " << std::strerror(errno);
    }
    const RunResult run = runConverter({"-r", "*.txt"}, folder.path());
    ::umount2(again.c_str(), MNT_DETACH);
    EXPECT_EQ(run.out, convertedLine(folder.file("a.txt")) + "\n" +
                           convertedLine(folder.file("sub/b.txt")) + "\n2 file(s) converted\n");
    EXPECT_EQ(run.exitCode, 0);
}

// Masks after the first list the folders again once their files are converted: the outputs the
// run made are not taken for inputs (an output that replaced a file is, as that file was there
// when the run began), a file two masks name is converted once, and the lines are those of a
// run that listed everything first.
TEST(Walk, OutputsOfTheRunAreNeverItsInputs) {
    const auto tree = [](const TempFolder& folder) {
        writeBytes(folder.file("a.txt"), kScript);
        writeBytes(folder.file("b.txt"), kScript);
        writeBytes(folder.file("b.qvk"), kOldOutput);
        fs::create_directory(folder.file("sub"));
        writeBytes(folder.file("sub/c.txt"), kScript);
        writeBytes(folder.file("sub/d.txt"), kScript);
        writeBytes(folder.file("sub/d.qvk"), kOldOutput);
    };
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> out;
        int exitCode;
    };
    const auto converted = [](const std::string& path) { return path + " was converted"; };
    const auto skipped = [](const std::string& path) { return path + " could NOT be converted"; };
    TempFolder folder;
    const std::string sub = folder.path() + "/sub";
    const Case cases[] = {
        {{"*.txt", "*"},
         {converted(folder.file("a.txt")), converted(folder.file("b.txt")),
          skipped(folder.file("b.qvk")), "2 file(s) converted"},
         0},
        {{"-r", "*.txt", "*"},
         {converted(folder.file("a.txt")), converted(folder.file("b.txt")),
          converted(sub + "/c.txt"), converted(sub + "/d.txt"), skipped(folder.file("b.qvk")),
          skipped(sub + "/d.qvk"), "4 file(s) converted"},
         0},
        {{"sub/*.txt", "-r", "*.*"},
         {converted("sub/c.txt"), converted("sub/d.txt"), converted(folder.file("a.txt")),
          skipped(folder.file("b.qvk")), converted(folder.file("b.txt")), skipped(sub + "/d.qvk"),
          "4 file(s) converted"},
         0},
        {{"a.txt", "a.qvk", "b.txt", "b.qvk"},
         {converted(folder.file("a.txt")), "No files found for: " + folder.file("a.qvk"),
          converted(folder.file("b.txt")), skipped(folder.file("b.qvk")), "2 file(s) converted"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        for (const std::string& name : folderNames(folder.path())) {
            fs::remove_all(folder.file(name));
        }
        tree(folder);
        const RunResult run = runConverter(c.args, folder.path());
        EXPECT_EQ(linesOf(run.out), c.out);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(readBytes(folder.file("b.qvk")), kConverted);
    }
}

// Names planted where the run writes its temporary files, as another user who sees the run's
// process id could plant them: the names are random, so every output is still replaced.
TEST(Walk, PlantedTemporaryNamesStopNothing) {
    TempFolder folder;
    for (const char* name : {"a", "b"}) {
        writeBytes(folder.file(std::string(name) + ".txt"), kScript);
        writeBytes(folder.file(std::string(name) + ".qvk"), kOldOutput);
    }
    StalledRun run({"*.txt"}, folder.path());
    ASSERT_TRUE(waitUntil([&] { return readBytes(folder.file("a.qvk")) == kConverted; }));
    const std::string stem = ".qvk-" + std::to_string(run.pid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        writeBytes(folder.file(stem + std::to_string(attempt) + ".tmp"), "planted");
    }
    const RunResult result = run.finish();
    EXPECT_EQ(result.out, convertedLine(folder.file("a.txt")) + "\n" +
                              convertedLine(folder.file("b.txt")) + "\n2 file(s) converted\n");
    EXPECT_EQ(readBytes(folder.file("b.qvk")), kConverted);
    EXPECT_EQ(readBytes(folder.file(stem + "0.tmp")), "planted");
    EXPECT_EQ(folderNames(folder.path()).size(), 104u);
}

} // namespace
} // namespace qv::test
