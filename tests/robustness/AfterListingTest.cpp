// Inputs that change between the listing and their conversion (see StalledRun).
#include "RobustnessSupport.h"

#include <cstdlib>
#include <fstream>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLinkNotFollowed =
    "a symbolic link, not followed: name its target, or use --follow-links";

TEST(AfterListing, ChangedInputIsReportedAndItsOutputKept) {
    const struct {
        const char* change;
        void (*apply)(const std::string& path);
        const char* reason;
        bool nameStays = true;
    } cases[] = {
        {"removed", [](const std::string& path) { fs::remove(path); },
         "cannot be read: No such file or directory", false},
        {"replaced by a folder",
         [](const std::string& path) {
             fs::remove(path);
             fs::create_directory(path);
         },
         "cannot be read: it is a folder"},
        // Opening a FIFO for reading waits for a writer: the run would never end.
        {"replaced by a FIFO",
         [](const std::string& path) {
             fs::remove(path);
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         },
         "cannot be read: it is not a regular file"},
        // Reading a device without end would never end either; a link is not even looked into.
        {"replaced by a link to a device",
         [](const std::string& path) {
             fs::remove(path);
             fs::create_symlink("/dev/zero", path);
         },
         kLinkNotFollowed},
        {"replaced by a link loop",
         [](const std::string& path) {
             fs::remove(path);
             fs::create_symlink(fs::path(path).filename(), path);
         },
         kLinkNotFollowed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        TempFolder folder;
        for (const char* name : {"a", "b"}) {
            writeBytes(folder.file(std::string(name) + ".txt"), kScript);
            writeBytes(folder.file(std::string(name) + ".qvk"), kOldOutput);
        }

        // Files come in name order: a.txt is converted, then the run stalls.
        StalledRun run({"*.txt"}, folder.path());
        ASSERT_TRUE(waitUntil([&] { return readBytes(folder.file("a.qvk")) == kConverted; }));
        c.apply(folder.file("b.txt"));
        const RunResult result = run.finish();

        EXPECT_EQ(result.out, convertedLine(folder.file("a.txt")) + "\n" +
                                  failedLine(folder.file("b.txt")) + "\n1 file(s) converted\n");
        EXPECT_EQ(
            result.err,
            "qvconvert: " + folder.file("b.txt") + ": " + c.reason + "\n" +
                (c.reason == kLinkNotFollowed ? "" : "qvconvert: 1 converted, 1 not converted\n"));
        // A link is passed over, as it would have been had it been there when listed.
        EXPECT_EQ(result.exitCode, c.reason == kLinkNotFollowed ? 0 : 1);
        EXPECT_EQ(readBytes(folder.file("b.qvk")), kOldOutput);
        std::vector<std::string> names{"a.qvk", "a.txt", "b.qvk", "b.txt"};
        if (!c.nameStays) {
            std::erase(names, std::string("b.txt"));
        }
        EXPECT_EQ(folderNames(folder.path()), names);
    }
}

// A run of the binary held at its first read of `input` (see ReadPause.cpp), started in the
// folder with `args`.
class PausedRun {
public:
    PausedRun(const std::vector<std::string>& args, const std::string& folder,
              const std::string& input) {
        RunOptions options;
        options.extraEnv = {"LD_PRELOAD=" QV_READ_PAUSE_LIBRARY, "QV_PAUSE_READING=" + input,
                            "QV_PAUSE_MARKER=" + marker_,
                            // The library comes before the sanitizer's runtime, when there is one.
                            "ASAN_OPTIONS=" + asanOptions() + "verify_asan_link_order=0"};
        const int outFd = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int errFd = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_ = startConverter(args, folder, options, outFd, errFd);
        ::close(outFd);
        ::close(errFd);
    }
    PausedRun(const PausedRun&) = delete;
    PausedRun& operator=(const PausedRun&) = delete;
    ~PausedRun() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitConverter(pid_);
        }
    }

    // Waits until the binary is held at the read; false when it ended, or did not come to it.
    bool waitForThePause() {
        return waitUntil([this] { return exists(marker_) || hasEnded(pid_); }) && exists(marker_);
    }

    // Lets the binary go on, and collects what it printed.
    RunResult finish() {
        fs::remove(marker_);
        RunResult result;
        result.exitCode = waitConverter(pid_);
        pid_ = -1;
        result.out = readBytes(outPath_);
        result.err = readBytes(errPath_);
        return result;
    }

private:
    // The test's own sanitizer options, each followed by ":".
    static std::string asanOptions() {
        const char* options = std::getenv("ASAN_OPTIONS");
        return options != nullptr && *options != '\0' ? std::string(options) + ":" : "";
    }

    TempFolder capture_;
    std::string marker_ = capture_.file("paused");
    std::string outPath_ = capture_.file("out");
    std::string errPath_ = capture_.file("err");
    pid_t pid_ = -1;
};

// A file that grows while the binary reads it is read as it was when it was opened: the run
// converts what the file held then, and warns that the file changed. The file grows while the
// binary is held at its first read of it; small files are read whole, larger ones in pieces.
TEST(AfterListing, GrowingFileIsReadAsItWasWhenOpened) {
    for (const std::size_t lines : {std::size_t{10}, std::size_t{20000}}) {
        SCOPED_TRACE(lines);
        std::string held = "[Script]\r\n[Search]\r\nold\r\n[Replace]\r\n";
        for (std::size_t n = 0; n < lines; ++n) {
            held += std::string(98, 'n') + "\r\n";
        }
        // What converting the file as it was when opened gives.
        TempFolder before;
        writeBytes(before.file("a.txt"), held);
        const RunResult unchanged = runConverter({"a.txt"}, before.path());
        ASSERT_EQ(unchanged.exitCode, 0) << unchanged.err;

        TempFolder folder;
        const std::string path = folder.file("a.txt");
        writeBytes(path, held);
        PausedRun run({"*.txt"}, folder.path(), path);
        ASSERT_TRUE(run.waitForThePause()) << "the binary was not held at its first read";
        std::ofstream(path, std::ios::binary | std::ios::app) << std::string(1 << 20, 'g');
        const RunResult result = run.finish();

        EXPECT_EQ(result.out, convertedLine(path) + "\n1 file(s) converted\n");
        EXPECT_EQ(result.err, "qvconvert: warning: " + path +
                                  ": no end marker: the script may be cut short; its last section "
                                  "was read up to the end of the file\nqvconvert: warning: " +
                                  path +
                                  ": the file changed while it was read: converted as far as the "
                                  "size it had when opened; convert it again once nothing writes "
                                  "to it\n");
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(readBytes(folder.file("a.qvk")), readBytes(before.file("a.qvk")));
    }
}

} // namespace
} // namespace qv::test
