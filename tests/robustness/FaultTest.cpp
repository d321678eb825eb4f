// Faults injected into real runs of the binary. Each run holds a file that fails and one that
// converts: the failing one gets its line, any older output of it stays byte for byte, the run
// goes on with the other file, and no temporary file is left behind.
#include "RobustnessSupport.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

TEST(Faults, ReadOnlyOutputIsKept) {
    TempFolder folder;
    writeBytes(folder.file("a.txt"), kScript);
    writeBytes(folder.file("b.txt"), kScript);
    writeBytes(folder.file("a.qvk"), kOldOutput);
    ASSERT_EQ(::chmod(folder.file("a.qvk").c_str(), 0444), 0);

    // Also as root: a file without any write permission is read-only to the converter.
    const RunResult run = runConverter({"*.txt"}, folder.path());
    EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{
                                    failedLine(folder.file("a.txt")),
                                    convertedLine(folder.file("b.txt")),
                                    "1 file(s) converted",
                                }));
    EXPECT_EQ(run.err, "qvconvert: " + folder.file("a.txt") + ": cannot write " +
                           folder.file("a.qvk") +
                           ": it is read-only\nqvconvert: 1 converted, 1 not converted\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(readBytes(folder.file("a.qvk")), kOldOutput);
    EXPECT_EQ(modeOf(folder.file("a.qvk")) & 07777, 0444u);
    EXPECT_EQ(readBytes(folder.file("b.qvk")), kConverted);
    EXPECT_EQ(folderNames(folder.path()),
              (std::vector<std::string>{"a.qvk", "a.txt", "b.qvk", "b.txt"}));
}

TEST(Faults, FolderAtTheOutputPathIsKept) {
    TempFolder folder;
    writeBytes(folder.file("a.txt"), kScript);
    writeBytes(folder.file("b.txt"), kScript);
    fs::create_directory(folder.file("a.qvk"));
    writeBytes(folder.file("a.qvk/inside"), kOldOutput);

    const RunResult run = runConverter({"*.txt"}, folder.path());
    EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{
                                    failedLine(folder.file("a.txt")),
                                    convertedLine(folder.file("b.txt")),
                                    "1 file(s) converted",
                                }));
    EXPECT_EQ(run.err, "qvconvert: " + folder.file("a.txt") + ": cannot write " +
                           folder.file("a.qvk") +
                           ": it is a folder\nqvconvert: 1 converted, 1 not converted\n");
    EXPECT_EQ(readBytes(folder.file("a.qvk/inside")), kOldOutput);
    EXPECT_EQ(folderNames(folder.file("a.qvk")), std::vector<std::string>{"inside"});
    EXPECT_EQ(folderNames(folder.path()),
              (std::vector<std::string>{"a.qvk", "a.txt", "b.qvk", "b.txt"}));
}

// Permission bits do not stop root, so the run drops to an unprivileged user when the tests run
// as root: the folder then really refuses new files.
TEST(Faults, ReadOnlyFolderRefusesEveryOutput) {
    TempFolder folder;
    writeBytes(folder.file("a.txt"), kScript);
    writeBytes(folder.file("b.txt"), kScript);
    writeBytes(folder.file("a.qvk"), kOldOutput);
    handToRunUser(folder.path());
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);

    RunOptions options;
    options.unprivileged = true;
    // A dry run foresees it, writing nothing either.
    const RunResult dry = runConverter({"-n", "*.txt"}, folder.path(), options);
    const RunResult run = runConverter({"*.txt"}, folder.path(), options);
    EXPECT_EQ(dry.out, failedLine(folder.file("a.txt")) + "\n" + failedLine(folder.file("b.txt")) +
                           "\n0 file(s) would be converted\n");
    EXPECT_EQ(dry.err.substr(0, dry.err.rfind("qvconvert: 0 ")),
              run.err.substr(0, run.err.rfind("qvconvert: 0 ")));
    EXPECT_TRUE(dry.err.ends_with("qvconvert: 0 would be converted, 2 would not be converted\n"));
    EXPECT_EQ(dry.exitCode, run.exitCode);
    EXPECT_EQ(run.out, failedLine(folder.file("a.txt")) + "\n" + failedLine(folder.file("b.txt")) +
                           "\nNo files were converted!\n");
    EXPECT_EQ(linesOf(run.err), (std::vector<std::string>{
                                    "qvconvert: " + folder.file("a.txt") + ": cannot write " +
                                        folder.file("a.qvk") + ": Permission denied",
                                    "qvconvert: " + folder.file("b.txt") + ": cannot write " +
                                        folder.file("b.qvk") + ": Permission denied",
                                    "qvconvert: 0 converted, 2 not converted",
                                }));
    EXPECT_EQ(readBytes(folder.file("a.qvk")), kOldOutput);
    EXPECT_EQ(folderNames(folder.path()), (std::vector<std::string>{"a.qvk", "a.txt", "b.txt"}));
}

// Root writes into a folder without write permission, as it does with any other tool: the
// converter adds no rule of its own for folders (a read-only folder on Windows does not refuse
// new files either).
TEST(Faults, RootWritesIntoAReadOnlyFolder) {
    if (!runningAsRoot()) {
        GTEST_SKIP() << "only root writes past the permission bits";
    }
    TempFolder folder;
    writeBytes(folder.file("a.txt"), kScript);
    writeBytes(folder.file("a.qvk"), kOldOutput);
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);

    const RunResult run = runConverter({"*.txt"}, folder.path());
    EXPECT_EQ(run.out, convertedLine(folder.file("a.txt")) + "\n1 file(s) converted\n");
    EXPECT_EQ(readBytes(folder.file("a.qvk")), kConverted);
    EXPECT_EQ(folderNames(folder.path()), (std::vector<std::string>{"a.qvk", "a.txt"}));
}

// Under a file-size limit the large document's write fails part-way; the small one fits. The
// large script is one long text, or texts long enough that the document is written on a second
// thread, which meets the limit.
TEST(Faults, WriteErrorMidDocumentKeepsTheOldOutput) {
    struct Case {
        int texts;
        std::size_t textSize;
        std::uint64_t fileSizeLimit;
    };
    for (const Case& each : {Case{1, 200000, 64 * 1024}, Case{8, 600000, 2 * 1024 * 1024}}) {
        SCOPED_TRACE(std::to_string(each.texts) + " texts");
        TempFolder folder;
        std::string large = "[Script]\r\n";
        for (int text = 0; text < each.texts; ++text) {
            large += "[Search]\r\n" + std::string(each.textSize, 'x') + "\r\n[Replace]\r\ny\r\n";
        }
        writeBytes(folder.file("large.txt"), large + "[End of Quorvane Script]\r\n");
        writeBytes(folder.file("large.qvk"), kOldOutput);
        writeBytes(folder.file("small.txt"), kScript);

        RunOptions options;
        options.fileSizeLimit = each.fileSizeLimit;
        const RunResult run = runConverter({"*.txt"}, folder.path(), options);
        EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{
                                        failedLine(folder.file("large.txt")),
                                        convertedLine(folder.file("small.txt")),
                                        "1 file(s) converted",
                                    }));
        EXPECT_EQ(run.err, "qvconvert: " + folder.file("large.txt") + ": cannot write " +
                               folder.file("large.qvk") +
                               ": File too large\nqvconvert: 1 converted, 1 not converted\n");
        EXPECT_EQ(readBytes(folder.file("large.qvk")), kOldOutput);
        EXPECT_EQ(readBytes(folder.file("small.qvk")), kConverted);
        EXPECT_EQ(folderNames(folder.path()),
                  (std::vector<std::string>{"large.qvk", "large.txt", "small.qvk", "small.txt"}));
    }
}

// Root reads any file, so the run drops to an unprivileged user when the tests run as root.
TEST(Faults, UnreadableInputIsReported) {
    TempFolder folder;
    writeBytes(folder.file("a.txt"), kScript);
    writeBytes(folder.file("a.qvk"), kOldOutput);
    writeBytes(folder.file("b.txt"), kScript);
    ASSERT_EQ(::chmod(folder.file("a.txt").c_str(), 0), 0);
    handToRunUser(folder.path());

    RunOptions options;
    options.unprivileged = true;
    const RunResult run = runConverter({"*.txt"}, folder.path(), options);
    EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{
                                    failedLine(folder.file("a.txt")),
                                    convertedLine(folder.file("b.txt")),
                                    "1 file(s) converted",
                                }));
    EXPECT_EQ(run.err,
              "qvconvert: " + folder.file("a.txt") +
                  ": cannot be read: Permission denied\nqvconvert: 1 converted, 1 not converted\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(readBytes(folder.file("a.qvk")), kOldOutput);
    EXPECT_EQ(readBytes(folder.file("b.qvk")), kConverted);
    EXPECT_EQ(folderNames(folder.path()),
              (std::vector<std::string>{"a.qvk", "a.txt", "b.qvk", "b.txt"}));
}

// Entries that match the mask but are no regular files are never opened: a FIFO would block
// the run for ever, a socket cannot be read, a link loop leads nowhere.
// A folder that exists but cannot be read lists nothing, and says why on standard error.
TEST(Faults, UnreadableFolderIsReported) {
    TempFolder folder;
    const std::string closed = folder.file("closed");
    fs::create_directory(closed);
    writeBytes(closed + "/a.txt", kScript);
    handToRunUser(folder.path());
    ASSERT_EQ(::chmod(closed.c_str(), 0), 0);

    RunOptions options;
    options.unprivileged = true;
    const RunResult run = runConverter({closed + "/*.txt"}, folder.path(), options);
    ::chmod(closed.c_str(), 0700);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "qvconvert: " + closed + ": cannot be listed: Permission denied\n");
    EXPECT_FALSE(exists(closed + "/a.qvk"));
}

// A subfolder a recursive run cannot read is told of and fails the run; the rest is converted.
TEST(Faults, UnreadableSubfolderIsReportedAndTheRestConverted) {
    TempFolder folder;
    const std::string closed = folder.file("b-closed");
    fs::create_directories(closed);
    fs::create_directories(folder.file("c"));
    writeBytes(folder.file("a.txt"), kScript);
    writeBytes(closed + "/b.txt", kScript);
    writeBytes(folder.file("c/c.txt"), kScript);
    handToRunUser(folder.path());
    ASSERT_EQ(::chmod(closed.c_str(), 0), 0);

    RunOptions options;
    options.unprivileged = true;
    const RunResult run = runConverter({"-r", "*.txt"}, folder.path(), options);
    ::chmod(closed.c_str(), 0700);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, folder.file("a.txt") + " was converted\n" + folder.file("c/c.txt") +
                           " was converted\n2 file(s) converted\n");
    EXPECT_EQ(run.err, "qvconvert: " + closed + ": cannot be listed: Permission denied\n");
    EXPECT_FALSE(exists(closed + "/b.qvk"));
}

TEST(Faults, SpecialEntriesAreNotListed) {
    TempFolder folder;
    writeBytes(folder.file("plain.txt"), kScript);
    ASSERT_EQ(::mkfifo(folder.file("fifo.txt").c_str(), 0600), 0);
    fs::create_symlink("loop-b.txt", folder.file("loop-a.txt"));
    fs::create_symlink("loop-a.txt", folder.file("loop-b.txt"));
    fs::create_symlink("/dev/zero", folder.file("device.txt"));
    fs::create_symlink(".", folder.file("folder.txt"));

    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketFd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = folder.file("socket.txt");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const RunResult run = runConverter({"*.txt"}, folder.path());
    ::close(socketFd);
    EXPECT_EQ(run.out, convertedLine(folder.file("plain.txt")) + "\n1 file(s) converted\n");
    EXPECT_EQ(folderNames(folder.path()),
              (std::vector<std::string>{"device.txt", "fifo.txt", "folder.txt", "loop-a.txt",
                                        "loop-b.txt", "plain.qvk", "plain.txt", "socket.txt"}));
}

} // namespace
} // namespace qv::test
