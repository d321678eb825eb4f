// An administrator converting a folder that other users can write to: whatever they plant there,
// an output never hands them what the administrator can read, nothing is written outside the
// folders that were listed, and no ending of the run leaves a file behind.
#include "RobustnessSupport.h"

#include <csignal>
#include <cstdint>
#include <fstream>
#include <grp.h>
#include <map>
#include <sys/wait.h>
#include <sys/xattr.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Users and groups of the machine's other people, as uids and gids no account needs to have.
constexpr uid_t kOther = 2001;
constexpr uid_t kVictim = 2003;
constexpr gid_t kSecretGroup = 2002;

struct Ownership {
    uid_t user;
    gid_t group;
    mode_t mode;
};

Ownership ownershipOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return {info.st_uid, info.st_gid, info.st_mode & 07777};
}

void setOwnership(const std::string& path, const Ownership& ownership) {
    ASSERT_EQ(::lchown(path.c_str(), ownership.user, ownership.group), 0) << path;
    if (!fs::is_symlink(path)) {
        ASSERT_EQ(::chmod(path.c_str(), ownership.mode), 0) << path;
    }
}

// Whether `user` (with only the group `group`, by default its own) may open the file for
// reading, tried in a child.
bool userCanRead(const std::string& path, uid_t user, gid_t group = static_cast<gid_t>(-1)) {
    group = group == static_cast<gid_t>(-1) ? static_cast<gid_t>(user) : group;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0) {
            ::_exit(2);
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ::_exit(fd >= 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class SharedFolder : public ::testing::Test {
protected:
    void SetUp() override {
        if (!runningAsRoot()) {
            GTEST_SKIP() << "needs root, to act as the administrator and the other users";
        }
        // The other user's folder, in which she may plant anything.
        setOwnership(folder_.path(), {kOther, kOther, 0755});
    }

    RunResult convert() {
        RunOptions options;
        options.umask = 022;
        return runConverter({"-r", folder_.path() + "/*.txt"}, "/", options);
    }

    TempFolder folder_;
    TempFolder secrets_;
};

// Links planted in her folder, and an old output of her own. A link is passed over unless
// links are to be followed; then only one to a file of her own is, never one to a file only
// root and its group may read, nor one of root's own into /proc (where a file may wait for ever
// to be read).
TEST_F(SharedFolder, PlantedLinksAreNotFollowed) {
    const std::string secret = secrets_.file("shadow");
    writeBytes(secret, "[Script]\r\n[Search]\r\nroot:$6$hash\r\n[Replace]\r\nx\r\n");
    setOwnership(secret, {0, kSecretGroup, 0640});
    const std::string hers = secrets_.file("hers");
    writeBytes(hers, kScript);
    setOwnership(hers, {kOther, kOther, 0600});
    const struct {
        const char* name;
        std::string target;
        uid_t linkOwner;
        bool follow;
        std::string reason; // empty: converted
    } cases[] = {
        {"secret, not followed", secret, kOther, false,
         "a symbolic link, not followed: name its target, or use --follow-links"},
        {"her own file, not followed", hers, kOther, false,
         "a symbolic link, not followed: name its target, or use --follow-links"},
        {"secret, followed", secret, kOther, true,
         "cannot be read: it is a symbolic link to a file its owner does not own, not followed"},
        {"root's link into /proc", "/proc/version", 0, true,
         "cannot be read: it is a symbolic link to a file of /proc or /sys, not followed"},
        {"her own file, followed", hers, kOther, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder_.file("s.txt"));
        fs::create_symlink(c.target, folder_.file("s.txt"));
        setOwnership(folder_.file("s.txt"), {c.linkOwner, c.linkOwner, 0777});
        writeBytes(folder_.file("s.qvk"), "hers");
        setOwnership(folder_.file("s.qvk"), {kOther, kOther, 0666});

        std::vector<std::string> args{"-r", folder_.path() + "/*.txt"};
        if (c.follow) {
            args.insert(args.begin(), "--follow-links");
        }
        RunOptions options;
        options.umask = 022;
        const RunResult run = runConverter(args, "/", options);
        if (c.reason.empty()) {
            EXPECT_EQ(run.out, convertedLine(folder_.file("s.txt")) + "\n1 file(s) converted\n");
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_EQ(readBytes(folder_.file("s.qvk")), kConverted);
            const Ownership output = ownershipOf(folder_.file("s.qvk"));
            EXPECT_EQ(output.user, kOther);
            EXPECT_EQ(output.mode, 0600u);
            continue;
        }
        EXPECT_EQ(run.out, failedLine(folder_.file("s.txt")) + "\nNo files were converted!\n");
        EXPECT_EQ(run.err, "qvconvert: " + folder_.file("s.txt") + ": " + c.reason + "\n");
        // A link passed over is no failure of the run.
        EXPECT_EQ(run.exitCode, c.follow ? 1 : 0);
        EXPECT_EQ(readBytes(folder_.file("s.qvk")), "hers");
    }
}

// In a folder everyone may write to, a victim's private script and an empty output the other
// user made beforehand: the output is the victim's, as private as the script.
TEST_F(SharedFolder, PlantedOutputDoesNotPublishAVictimsScript) {
    setOwnership(folder_.path(), {0, 0, 0777});
    writeBytes(folder_.file("v.txt"), kScript);
    setOwnership(folder_.file("v.txt"), {kVictim, kVictim, 0600});
    writeBytes(folder_.file("v.qvk"), "");
    setOwnership(folder_.file("v.qvk"), {kOther, kOther, 0666});

    ASSERT_EQ(convert().exitCode, 0);
    const Ownership output = ownershipOf(folder_.file("v.qvk"));
    EXPECT_EQ(output.user, kVictim);
    EXPECT_EQ(output.group, kVictim);
    EXPECT_EQ(output.mode, 0600u);
    EXPECT_EQ(readBytes(folder_.file("v.qvk")), kConverted);
    EXPECT_FALSE(userCanRead(folder_.file("v.qvk"), kOther));
    EXPECT_TRUE(userCanRead(folder_.file("v.qvk"), kVictim));
}

// In a sticky folder (as /tmp), she plants pay.txt beside pay.qvk: only an output of her own or
// of the folder's owner is replaced, never the victim's, in a dry run as in a real one.
TEST_F(SharedFolder, StickyFolderKeepsAnotherUsersOutput) {
    setOwnership(folder_.path(), {0, 0, 01777});
    const struct {
        uid_t outputOwner;
        bool replaced;
    } cases[] = {{kVictim, false}, {kOther, true}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outputOwner);
        writeBytes(folder_.file("pay.txt"), kScript);
        setOwnership(folder_.file("pay.txt"), {kOther, kOther, 0644});
        writeBytes(folder_.file("pay.qvk"), kOldOutput);
        setOwnership(folder_.file("pay.qvk"), {c.outputOwner, c.outputOwner, 0644});
        for (const bool dryRun : {true, false}) {
            std::vector<std::string> args{folder_.path() + "/*.txt"};
            if (dryRun) {
                args.insert(args.begin(), "-n");
            }
            const RunResult run = runConverter(args, "/");
            const std::string line = folder_.file("pay.txt");
            if (c.replaced) {
                EXPECT_EQ(run.out, line + (dryRun ? " would be converted\n1 file(s) would be "
                                                    "converted\n"
                                                  : " was converted\n1 file(s) converted\n"));
                EXPECT_EQ(run.exitCode, 0);
                continue;
            }
            EXPECT_EQ(run.out, failedLine(line) + (dryRun ? "\n0 file(s) would be converted\n"
                                                          : "\nNo files were converted!\n"));
            EXPECT_EQ(run.err, "qvconvert: " + line +
                                   ": its output belongs to another user in a shared folder: "
                                   "not replaced\n");
            EXPECT_EQ(run.exitCode, 1);
        }
        const Ownership output = ownershipOf(folder_.file("pay.qvk"));
        EXPECT_EQ(output.user, c.replaced ? kOther : kVictim);
        EXPECT_EQ(readBytes(folder_.file("pay.qvk")), c.replaced ? kConverted : kOldOutput);
    }
}

// An access ACL of the form the system stores: entries of a tag, permission bits and an id.
struct AclEntry {
    std::uint16_t tag;
    std::uint16_t bits;
    std::uint32_t id;
};
constexpr std::uint16_t kAclOwner = 0x01, kAclUser = 0x02, kAclOwningGroup = 0x04, kAclMask = 0x10,
                        kAclOthers = 0x20;
constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";

std::string aclBytes(const std::vector<AclEntry>& entries) {
    std::string bytes{'\x02', '\0', '\0', '\0'};
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    for (const AclEntry& entry : entries) {
        put(entry.tag, 2);
        put(entry.bits, 2);
        put(entry.id, 4);
    }
    return bytes;
}

// The ACL attribute `name` of the file, empty when it has none.
std::string aclOf(const std::string& path, const char* name) {
    std::string bytes(1024, '\0');
    const ssize_t size = ::getxattr(path.c_str(), name, bytes.data(), bytes.size());
    bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return bytes;
}

constexpr std::uint32_t kNoId = 0xFFFFFFFF;

// Whether the file system of the folder keeps ACLs, tried on a file of its own.
bool keepsAcls(const TempFolder& folder) {
    const std::string probe = folder.file("probe");
    writeBytes(probe, "");
    const std::string acl = aclBytes({{kAclOwner, 6, kNoId},
                                      {kAclUser, 4, kVictim},
                                      {kAclOwningGroup, 4, kNoId},
                                      {kAclMask, 4, kNoId},
                                      {kAclOthers, 4, kNoId}});
    return ::setxattr(probe.c_str(), kAccessAcl, acl.data(), acl.size(), 0) == 0;
}

// Her folder grants her reading and writing every new file (a default ACL), and root converts a
// script there that only root and the secret group may read: the output has nothing of the
// folder's ACL.
TEST_F(SharedFolder, FoldersDefaultAclDoesNotReachAnOutput) {
    if (!keepsAcls(secrets_)) {
        GTEST_SKIP() << "the file system keeps no ACLs";
    }
    const std::string folderDefault = aclBytes({{kAclOwner, 7, kNoId},
                                                {kAclUser, 6, kOther},
                                                {kAclOwningGroup, 5, kNoId},
                                                {kAclMask, 7, kNoId},
                                                {kAclOthers, 5, kNoId}});
    ASSERT_EQ(::setxattr(folder_.path().c_str(), kDefaultAcl, folderDefault.data(),
                         folderDefault.size(), 0),
              0);
    writeBytes(folder_.file("a.txt"), kScript);
    // The script itself has no ACL; only its output could take the folder's.
    ASSERT_EQ(::removexattr(folder_.file("a.txt").c_str(), kAccessAcl), 0);
    setOwnership(folder_.file("a.txt"), {0, kSecretGroup, 0640});

    ASSERT_EQ(convert().exitCode, 0);
    EXPECT_EQ(aclOf(folder_.file("a.qvk"), kAccessAcl), "");
    EXPECT_EQ(ownershipOf(folder_.file("a.qvk")).mode, 0640u);
    EXPECT_FALSE(userCanRead(folder_.file("a.qvk"), kOther));
}

// A script whose ACL denies its own group and lets one named user read it: the output grants
// the same, not the group bits the ACL's mask shows.
TEST_F(SharedFolder, OutputTakesItsInputsAcl) {
    if (!keepsAcls(secrets_)) {
        GTEST_SKIP() << "the file system keeps no ACLs";
    }
    writeBytes(folder_.file("a.txt"), kScript);
    setOwnership(folder_.file("a.txt"), {0, kSecretGroup, 0640});
    const std::string acl = aclBytes({{kAclOwner, 6, kNoId},
                                      {kAclUser, 4, kVictim},
                                      {kAclOwningGroup, 0, kNoId},
                                      {kAclMask, 4, kNoId},
                                      {kAclOthers, 0, kNoId}});
    ASSERT_EQ(::setxattr(folder_.file("a.txt").c_str(), kAccessAcl, acl.data(), acl.size(), 0), 0);

    ASSERT_EQ(convert().exitCode, 0);
    EXPECT_EQ(aclOf(folder_.file("a.qvk"), kAccessAcl), acl);
    EXPECT_EQ(ownershipOf(folder_.file("a.qvk")).mode, 0640u);
    EXPECT_TRUE(userCanRead(folder_.file("a.qvk"), kVictim));
    EXPECT_FALSE(userCanRead(folder_.file("a.qvk"), kOther, kSecretGroup));
}

// She holds a lease on her script, which would make an open wait until she gives it up: the run
// does not wait, says the file is busy and converts the next one.
TEST_F(SharedFolder, LeasedInputIsBusyAtOnce) {
    writeBytes(folder_.file("a.txt"), kScript);
    setOwnership(folder_.file("a.txt"), {kOther, kOther, 0644});
    writeBytes(folder_.file("b.txt"), kScript);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // A lease's holder is told of each open by a signal that would end it.
        ::signal(SIGIO, SIG_IGN);
        char held = 0;
        if (::setgroups(0, nullptr) == 0 && ::setgid(kOther) == 0 && ::setuid(kOther) == 0) {
            const int fd = ::open(folder_.file("a.txt").c_str(), O_RDONLY);
            held = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 1 : 0;
        }
        if (::write(ready[1], &held, 1) == 1) {
            ::pause();
        }
        ::_exit(0);
    }
    char held = 0;
    ::close(ready[1]);
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    const RunResult run = held != 0 ? convert() : RunResult();
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    if (held == 0) {
        GTEST_SKIP() << "the file system gives no leases";
    }
    EXPECT_EQ(run.out, failedLine(folder_.file("a.txt")) + "\n" +
                           convertedLine(folder_.file("b.txt")) + "\n1 file(s) converted\n");
    EXPECT_EQ(
        run.err,
        "qvconvert: " + folder_.file("a.txt") +
            ": busy: another program holds this file\nqvconvert: 1 converted, 1 not converted\n");
    EXPECT_EQ(run.exitCode, 1);
}

// No one planted anything: an old output's group still does not get to read the new one.
TEST_F(SharedFolder, OldOutputsGroupIsNotKept) {
    writeBytes(folder_.file("g.txt"), kScript);
    setOwnership(folder_.file("g.txt"), {0, kSecretGroup, 0640});
    writeBytes(folder_.file("g.qvk"), kOldOutput);
    setOwnership(folder_.file("g.qvk"), {0, kOther, 06750});

    ASSERT_EQ(convert().exitCode, 0);
    const Ownership output = ownershipOf(folder_.file("g.qvk"));
    EXPECT_EQ(output.user, 0u);
    EXPECT_EQ(output.group, kSecretGroup);
    EXPECT_EQ(output.mode, 0640u);
}

// A subfolder swapped for a link to another folder after it was read: its scripts are read from,
// and their outputs written to, the folder that was read, and the link's target is never
// written. Any user can do this to any other, root included.
TEST(FolderSwap, SwappedSubfolderIsNeverWritten) {
    TempFolder folder;
    TempFolder elsewhere;
    fs::create_directory(folder.file("sub"));
    writeBytes(folder.file("sub/a.txt"), kScript);
    writeBytes(folder.file("sub/a.qvk"), kOldOutput);
    writeBytes(folder.file("sub/important.txt"), kScript);

    StalledRun run({"-r", "*.txt"}, folder.path());
    ASSERT_TRUE(waitUntil([&] { return readBytes(folder.file("sub/a.qvk")) == kConverted; }));
    fs::rename(folder.file("sub"), folder.file("moved"));
    fs::create_directory_symlink(elsewhere.path(), folder.file("sub"));
    const RunResult result = run.finish();

    EXPECT_EQ(result.out, convertedLine(folder.file("sub/a.txt")) + "\n" +
                              convertedLine(folder.file("sub/important.txt")) +
                              "\n2 file(s) converted\n");
    EXPECT_TRUE(folderNames(elsewhere.path()).empty());
    EXPECT_EQ(folderNames(folder.file("moved")),
              (std::vector<std::string>{"a.qvk", "a.txt", "important.qvk", "important.txt"}));
    EXPECT_EQ(readBytes(folder.file("moved/important.qvk")), kConverted);
}

// A subfolder swapped for a link before its turn comes is not entered: a subfolder is read only
// once the files before it are converted, and never through a link.
TEST(FolderSwap, SubfolderSwappedBeforeItIsReadIsNotEntered) {
    TempFolder folder;
    TempFolder elsewhere;
    writeBytes(folder.file("a.txt"), kScript);
    writeBytes(folder.file("a.qvk"), kOldOutput);
    fs::create_directory(folder.file("sub"));
    writeBytes(folder.file("sub/important.txt"), kScript);

    StalledRun run({"-r", "*.txt"}, folder.path());
    ASSERT_TRUE(waitUntil([&] { return readBytes(folder.file("a.qvk")) == kConverted; }));
    fs::rename(folder.file("sub"), folder.file("moved"));
    fs::create_directory_symlink(elsewhere.path(), folder.file("sub"));
    const RunResult result = run.finish();

    EXPECT_EQ(result.out, convertedLine(folder.file("a.txt")) + "\n1 file(s) converted\n");
    EXPECT_EQ(result.err,
              "qvconvert: " + folder.file("sub") + ": cannot be listed: Not a directory\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(folderNames(elsewhere.path()).empty());
    EXPECT_EQ(folderNames(folder.file("moved")), (std::vector<std::string>{"important.txt"}));
}

// A run over a.txt, b.txt and c.txt, each with an older output, stalled after converting a.txt.
class Endings : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a", "b", "c"}) {
            writeBytes(folder_.file(std::string(name) + ".txt"), kScript);
            writeBytes(folder_.file(std::string(name) + ".qvk"), kOldOutput);
        }
    }

    // Waits until the stalled run has converted a.txt; false when it never does.
    bool waitForTheFirst() {
        return waitUntil([this] { return readBytes(folder_.file("a.qvk")) == kConverted; });
    }

    // a.qvk converted, the others as they were, and nothing else in the folder.
    void expectOnlyTheFirstConverted() {
        EXPECT_EQ(readBytes(folder_.file("b.qvk")), kOldOutput);
        EXPECT_EQ(readBytes(folder_.file("c.qvk")), kOldOutput);
        EXPECT_EQ(folderNames(folder_.path()),
                  (std::vector<std::string>{"a.qvk", "a.txt", "b.qvk", "b.txt", "c.qvk", "c.txt"}));
    }

    TempFolder folder_;
};

// Each signal that ends a run: the line of the file converted stands, a count follows, and the
// others keep their old outputs.
TEST_F(Endings, SignalsEndTheRunCleanly) {
    for (const int signalNumber : {SIGHUP, SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        SetUp();
        StalledRun run({"*.txt"}, folder_.path());
        ASSERT_TRUE(waitForTheFirst());
        ::kill(run.pid(), signalNumber);
        const RunResult result = run.finish();
        EXPECT_EQ(result.exitCode, 130);
        EXPECT_EQ(result.out,
                  convertedLine(folder_.file("a.txt")) + "\nInterrupted: 1 file(s) converted\n");
        expectOnlyTheFirstConverted();
    }
}

// `qvconvert '*.txt' | head -1`: the reader goes away after the first line.
TEST_F(Endings, ClosedReaderEndsTheRun) {
    StalledRun run({"*.txt"}, folder_.path());
    ASSERT_TRUE(waitForTheFirst());
    EXPECT_EQ(run.abandon(), 130);
    expectOnlyTheFirstConverted();
}

// A file-size limit below an output's size: the limit's signal ends the run at the first
// output, which is abandoned.
TEST_F(Endings, FileSizeLimitEndsTheRun) {
    RunOptions options;
    options.fileSizeLimit = kConverted.size() - 1;
    options.fileSizeSignal = true;
    const RunResult run = runConverter({"*.txt"}, folder_.path(), options);
    EXPECT_EQ(run.exitCode, 130);
    EXPECT_EQ(run.out, "Interrupted: 0 file(s) converted\n");
    EXPECT_EQ(readBytes(folder_.file("a.qvk")), kOldOutput);
    EXPECT_EQ(folderNames(folder_.path()),
              (std::vector<std::string>{"a.qvk", "a.txt", "b.qvk", "b.txt", "c.qvk", "c.txt"}));
}

// A run killed while it writes an output: the file being written has no name yet, so nothing of
// it remains, and the old output stays. Whether the run was caught writing is checked, not
// assumed: a run that ended before is tried again.
TEST(Killed, InTheMiddleOfAWriteLeavesNothing) {
    std::string search;
    while (search.size() < 32 * 1024 * 1024) {
        search += "a long search text & <more> \"quoted\" line\r\n";
    }
    const std::string script = "[Script]\r\n[Search]\r\n" + search + "[Replace]\r\nr\r\n";
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "a second Ctrl-C" : "SIGKILL");
        TempFolder folder;
        writeBytes(folder.file("big.txt"), script);
        bool caught = false;
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            writeBytes(folder.file("big.qvk"), kOldOutput);
            const int nullFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            const pid_t pid =
                startConverter({"*.txt"}, folder.path(), RunOptions{}, nullFd, nullFd);
            ::close(nullFd);
            // A descriptor of the run that names something in the folder other than the folder
            // and the input: the output being written.
            const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
            for (std::error_code error; !caught && fs::exists(fds);) {
                for (const auto& entry : fs::directory_iterator(fds, error)) {
                    const std::string target = fs::read_symlink(entry.path(), error).string();
                    caught = caught || (target.starts_with(folder.path() + "/") &&
                                        !target.ends_with("/big.txt"));
                }
            }
            if (twice) {
                ::kill(pid, SIGINT);
                ::kill(pid, SIGINT);
            } else {
                ::kill(pid, SIGKILL);
            }
            waitConverter(pid);
        }
        EXPECT_TRUE(caught) << "no run was caught writing";
        EXPECT_EQ(folderNames(folder.path()), (std::vector<std::string>{"big.qvk", "big.txt"}));
        EXPECT_EQ(readBytes(folder.file("big.qvk")), kOldOutput);
    }
}

// Writes `head`, `count` times `chunk` and `tail` to `path`, a chunk at a time.
void writeRepeated(const std::string& path, const std::string& head, const std::string& chunk,
                   int count, const std::string& tail) {
    std::ofstream out(path, std::ios::binary);
    out << head;
    for (int i = 0; i < count; ++i) {
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    out << tail;
    ASSERT_TRUE(out.good()) << path;
}

// Whether the file at `path` holds exactly `head`, `count` times `piece` and `tail`; it is
// compared a piece at a time.
bool holdsRepeated(const std::string& path, const std::string& head, const std::string& piece,
                   int count, const std::string& tail) {
    std::ifstream in(path, std::ios::binary);
    std::string buffer;
    const auto next = [&](const std::string& expected) {
        buffer.resize(expected.size());
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        return in.gcount() == static_cast<std::streamsize>(expected.size()) && buffer == expected;
    };
    bool same = next(head);
    for (int i = 0; same && i < count; ++i) {
        same = next(piece);
    }
    return same && next(tail) && in.peek() == std::ifstream::traits_type::eof();
}

// A run of three files whose middle one is large, under a limit of the address space. A file
// whose single text does not fit in it is not converted, with its reason, and the run goes on
// with the next file. A larger file of ordinary expressions fits, and converts byte for byte as
// without a limit: its expressions are written while the file is read.
TEST(OutOfMemory, OnlyAFileWhoseTextDoesNotFitIsLeftOut) {
    if (kAddressSanitizer) {
        GTEST_SKIP()
            << "the address sanitizer's shadow memory does not fit a limited address space";
    }
    constexpr rlim_t kLimit = rlim_t{256} << 20;
    std::string lines;
    while (lines.size() < (1u << 20)) {
        lines += "search text line\r\n";
    }
    std::string expressions;
    for (int i = 0; expressions.size() < (1u << 20); ++i) {
        const std::string number = std::to_string(i);
        expressions += "[Search]\r\nfind <" + number +
                       "> & caf\xE9\r\nsecond line\r\n[Replace]\r\n\"" + number + "\"\r\n";
    }
    const struct {
        const char* name;
        std::string head;
        const std::string& chunk;
        int chunks;
        std::string tail;
        bool converts;
    } cases[] = {
        // One search text of more than the whole limit, held in no form whatever.
        {"one text larger than the limit", "[Script]\r\n[Search]\r\n", lines, 320,
         "[Replace]\r\nr\r\n", false},
        // 200 MB, whose expressions as a whole would not fit in the limit in any form.
        {"ordinary expressions", "[Script]\r\n[Options]\r\nShow_Files=0\r\n", expressions, 200,
         "[Path]\r\nC:\\Data\\*.txt\r\n[End of Quorvane Script]\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeBytes(folder.file("a.txt"), kScript);
        writeBytes(folder.file("c.txt"), kScript);
        writeRepeated(folder.file("b.txt"), c.head, c.chunk, c.chunks, c.tail);
        writeBytes(folder.file("b.qvk"), kOldOutput);
        RunOptions options;
        options.memoryLimit = kLimit;
        const RunResult run = runConverter({"*.txt"}, folder.path(), options);
        const std::vector<std::string> names{"a.qvk", "a.txt", "b.qvk", "b.txt", "c.qvk", "c.txt"};
        EXPECT_EQ(folderNames(folder.path()), names);
        EXPECT_EQ(readBytes(folder.file("a.qvk")), kConverted);
        EXPECT_EQ(readBytes(folder.file("c.qvk")), kConverted);
        if (!c.converts) {
            EXPECT_EQ(run.out, convertedLine(folder.file("a.txt")) + "\n" +
                                   failedLine(folder.file("b.txt")) + "\n" +
                                   convertedLine(folder.file("c.txt")) + "\n2 file(s) converted\n");
            EXPECT_EQ(
                run.err,
                "qvconvert: " + folder.file("b.txt") +
                    ": not enough memory to convert it\nqvconvert: 2 converted, 1 not converted\n");
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(readBytes(folder.file("b.qvk")) == kOldOutput) << "b.qvk was replaced";
            continue;
        }
        EXPECT_EQ(run.out, convertedLine(folder.file("a.txt")) + "\n" +
                               convertedLine(folder.file("b.txt")) + "\n" +
                               convertedLine(folder.file("c.txt")) + "\n3 file(s) converted\n");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exitCode, 0);
        // The output of one chunk and of two, converted without a limit, tell what the output of
        // every chunk is: the same elements again.
        TempFolder reference;
        writeBytes(reference.file("one.txt"), c.head + c.chunk + c.tail);
        writeBytes(reference.file("two.txt"), c.head + c.chunk + c.chunk + c.tail);
        ASSERT_EQ(runConverter({"*.txt"}, reference.path()).exitCode, 0);
        const std::string one = readBytes(reference.file("one.qvk"));
        const std::string two = readBytes(reference.file("two.qvk"));
        const std::string head = one.substr(0, one.find("    <kt_qv_info>\n"));
        const std::string piece = one.substr(head.size(), two.size() - one.size());
        const std::string tail = one.substr(head.size() + piece.size());
        ASSERT_EQ(two, head + piece + piece + tail);
        EXPECT_TRUE(holdsRepeated(folder.file("b.qvk"), head, piece, c.chunks, tail));
    }
}

} // namespace
} // namespace qv::test
