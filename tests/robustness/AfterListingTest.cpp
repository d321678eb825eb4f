// Inputs that change between the listing and their conversion (see StalledRun).
#include "RobustnessSupport.h"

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

// A file that another process keeps appending to is read as it was when it was opened: the run
// ends, converts what the file held then, and warns that the file changed.
TEST(AfterListing, GrowingFileIsReadAsItWasWhenOpened) {
    TempFolder folder;
    const std::string path = folder.file("a.txt");
    writeBytes(path, "[Script]\r\n[Search]\r\nold\r\n[Replace]\r\n");
    // Faster than any read, and bounded, so that a run that read to the end would end too, with
    // an output of about the writer's whole gigabyte; large enough that a run slow to start (under
    // the sanitizers, on a busy machine) opens the file well before half of it is there.
    constexpr std::size_t kWrittenAtMost = std::size_t{1} << 30;
    const pid_t writer = ::fork();
    if (writer == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const std::string line(65536, 'n');
        for (std::size_t written = 0; written < kWrittenAtMost; written += line.size()) {
            if (fd < 0 || ::write(fd, line.data(), line.size()) < 0) {
                ::_exit(1);
            }
        }
        ::_exit(0);
    }
    ASSERT_GT(writer, 0);
    ASSERT_TRUE(waitUntil([&path] { return fs::file_size(path) > 1000000; }));
    const RunResult run = runConverter({"*.txt"}, folder.path());
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(run.out, convertedLine(path) + "\n1 file(s) converted\n");
    EXPECT_EQ(run.err, "qvconvert: warning: " + path +
                           ": no end marker: the script may be cut short; its last section was "
                           "read up to the end of the file\nqvconvert: warning: " +
                           path +
                           ": the file changed while it was read: converted as far as the size it "
                           "had when opened; convert it again once nothing writes to it\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_LT(fs::file_size(folder.file("a.qvk")), kWrittenAtMost / 2);
}

} // namespace
} // namespace qv::test
