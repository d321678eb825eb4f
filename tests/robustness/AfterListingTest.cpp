// Inputs that change between the listing and their conversion. The binary's standard output is
// a pipe of one page that the test has filled: after listing the folder and converting the
// first file, the binary blocks on its first result line until the test reads the pipe. What the
// test does to the other file meanwhile happens, without any race, after the listing and before
// that file's conversion.
#include "RobustnessSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

class StalledRun {
public:
    StalledRun(const std::string& mask, const std::string& folder) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot create a pipe");
        }
        ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
        ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
        const char filler = '#';
        while (::write(fds[1], &filler, 1) == 1) {
            ++filled_;
        }
        ::fcntl(fds[1], F_SETFL, 0);
        const int errFd = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_ = startConverter({mask}, folder, RunOptions{}, fds[1], errFd);
        ::close(fds[1]);
        ::close(errFd);
        readFd_ = fds[0];
    }

    // Lets the binary go on and collects what it printed after the filler.
    RunResult finish() {
        std::string all;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(readFd_, buffer, sizeof buffer);
            if (got > 0) {
                all.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                break;
            }
        }
        ::close(readFd_);
        RunResult result;
        result.exitCode = waitConverter(pid_);
        result.out = all.substr(std::min(filled_, all.size()));
        result.err = readBytes(errPath_);
        return result;
    }

private:
    TempFolder capture_;
    std::string errPath_ = capture_.file("err");
    std::size_t filled_ = 0;
    pid_t pid_ = -1;
    int readFd_ = -1;
};

TEST(AfterListing, ChangedInputIsReportedAndItsOutputKept) {
    const struct {
        const char* change;
        void (*apply)(const std::string& path);
        const char* reason;
        bool nameStays = true;
    } cases[] = {
        {"removed", [](const std::string& path) { fs::remove(path); }, "No such file or directory",
         false},
        {"replaced by a folder",
         [](const std::string& path) {
             fs::remove(path);
             fs::create_directory(path);
         },
         "it is a folder"},
        // Opening a FIFO for reading waits for a writer: the run would never end.
        {"replaced by a FIFO",
         [](const std::string& path) {
             fs::remove(path);
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         },
         "it is not a regular file"},
        // Reading a device without end would never end either.
        {"replaced by a link to a device",
         [](const std::string& path) {
             fs::remove(path);
             fs::create_symlink("/dev/zero", path);
         },
         "it is not a regular file"},
        {"replaced by a link loop",
         [](const std::string& path) {
             fs::remove(path);
             fs::create_symlink(fs::path(path).filename(), path);
         },
         "Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        TempFolder folder;
        for (const char* name : {"a", "b"}) {
            writeBytes(folder.file(std::string(name) + ".txt"), kScript);
            writeBytes(folder.file(std::string(name) + ".qvk"), kOldOutput);
        }

        StalledRun run("*.txt", folder.path());
        std::string first;
        while (first.empty()) {
            for (const char* name : {"a", "b"}) {
                if (readBytes(folder.file(std::string(name) + ".qvk")) == kConverted) {
                    first = name;
                }
            }
            ::usleep(1000);
        }
        const std::string second = first == "a" ? "b" : "a";
        c.apply(folder.file(second + ".txt"));
        const RunResult result = run.finish();

        EXPECT_EQ(resultLines(result.out), sorted({
                                               "1 file(s) converted",
                                               convertedLine(folder.file(first + ".txt")),
                                               failedLine(folder.file(second + ".txt")),
                                           }));
        EXPECT_EQ(result.err, "qvconvert: " + folder.file(second + ".txt") +
                                  ": cannot be read: " + c.reason + "\n");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(readBytes(folder.file(second + ".qvk")), kOldOutput);
        std::vector<std::string> names{"a.qvk", "a.txt", "b.qvk", "b.txt"};
        if (!c.nameStays) {
            std::erase(names, second + ".txt");
        }
        EXPECT_EQ(folderNames(folder.path()), names);
    }
}

} // namespace
} // namespace qv::test
