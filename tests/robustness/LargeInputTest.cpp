// Large inputs an administrator's batch may meet: a sparse file of gigabytes is found to be binary
// without being read through, and a run told to stop while it reads a large script stops in the
// middle of it. What the binary read is counted by the system (RunResult::bytesRead), not timed.
#include "RobustnessSupport.h"

#include <fstream>
#include <sys/wait.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kSparseSize = std::uint64_t{5} << 30;
// Far more than any reader's pieces, far less than the files.
constexpr std::uint64_t kReadAtMost = std::uint64_t{64} << 20;

// A file of `size` bytes that begins with `start` and holds nothing but a hole after it; false
// when the file system cannot keep such a file sparse (the file is then removed).
bool makeSparse(const std::string& path, const std::string& start, std::uint64_t size) {
    writeBytes(path, start);
    struct stat info {};
    if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0 ||
        ::stat(path.c_str(), &info) != 0 ||
        static_cast<std::uint64_t>(info.st_blocks) * 512 > (std::uint64_t{1} << 20)) {
        fs::remove(path);
        return false;
    }
    return true;
}

// A binary verdict is given at the first NUL that decides it: a file of zeros (no sections), and
// one whose search or replacement text holds zeros, are binary however large they are, and are
// not read through.
TEST(LargeInput, SparseFilesAreBinaryWithoutBeingReadThrough) {
    const struct {
        const char* name;
        std::string start;
    } cases[] = {
        {"zeros", ""},
        {"a search text of zeros", "[Script]\r\n[Search]\r\n"},
        {"a replacement text of zeros", "[Script]\r\n[Search]\r\nx\r\n[Replace]\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.file("a.txt");
        if (!makeSparse(path, c.start, kSparseSize)) {
            GTEST_SKIP() << "the temporary folder's file system cannot hold a sparse file of 5 GB";
        }
        RunOptions options;
        if (!kAddressSanitizer) {
            // Holding the file in memory would not fit.
            options.memoryLimit = rlim_t{1} << 30;
        }
        const RunResult run = runConverter({"*.txt"}, folder.path(), options);
        EXPECT_EQ(run.out, failedLine(path) + "\nNo files were converted!\n");
        EXPECT_EQ(run.err, "qvconvert: " + path +
                               ": a binary file, no script (its text holds a NUL character)\n");
        EXPECT_EQ(run.exitCode, 1);
        ASSERT_TRUE(run.bytesRead.has_value()) << "/proc does not tell what a process read";
        EXPECT_LT(*run.bytesRead, kReadAtMost);
        EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"a.txt"});
    }
}

// Whether the input at `path` is open in the running process `pid`; false once it has ended.
bool holdsOpen(pid_t pid, const std::string& path) {
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (fs::read_symlink(entry.path(), error) == path) {
            return true;
        }
    }
    return false;
}

// SIGTERM while a script of 512 MB is read: the run stops before the end of the file, with the
// status of an interrupted run, the old output as it was and nothing else left. A run that was
// not caught reading (it ended, or got past its last read, before the signal) is tried again.
TEST(LargeInput, SignalStopsTheReading) {
    TempFolder folder;
    const std::string input = folder.file("big.txt");
    std::uint64_t size = 0;
    {
        std::string chunk;
        for (int i = 0; chunk.size() < (1u << 20); ++i) {
            chunk += "[Search]\r\nfind <" + std::to_string(i) + "> & more\r\n[Replace]\r\nput " +
                     std::to_string(i) + "\r\n";
        }
        std::ofstream out(input, std::ios::binary);
        out << "[Script]\r\n";
        for (int i = 0; i < 512; ++i) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        }
        out << "[End of Quorvane Script]\r\n";
        ASSERT_TRUE(out.good());
        size = static_cast<std::uint64_t>(out.tellp());
    }

    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        writeBytes(folder.file("big.qvk"), kOldOutput);
        TempFolder capture;
        const int outFd =
            ::open(capture.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int nullFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t pid = startConverter({"*.txt"}, folder.path(), RunOptions{}, outFd, nullFd);
        ::close(outFd);
        ::close(nullFd);
        ASSERT_TRUE(waitUntil([&] { return holdsOpen(pid, input) || hasEnded(pid); }));
        ::kill(pid, SIGTERM);
        std::optional<std::uint64_t> bytesRead;
        const int exitCode = waitConverter(pid, nullptr, &bytesRead);
        ASSERT_TRUE(bytesRead.has_value()) << "/proc does not tell what a process read";

        EXPECT_EQ(folderNames(folder.path()), (std::vector<std::string>{"big.qvk", "big.txt"}));
        if (exitCode == 0) {
            continue; // converted before the signal came
        }
        EXPECT_EQ(exitCode, 130);
        EXPECT_EQ(readBytes(capture.file("out")), "Interrupted: 0 file(s) converted\n");
        EXPECT_EQ(readBytes(folder.file("big.qvk")), kOldOutput);
        caught = *bytesRead < size;
    }
    EXPECT_TRUE(caught) << "no run stopped before the end of the file it read";
}

} // namespace
} // namespace qv::test
