// An output is never more readable than its input, whatever the umask and whoever runs the
// command: runs of the binary in temporary folders.
#include "support/TestSupport.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Pads to four digits, so 0640 gives "0640" and 06755 gives "6755".
std::string octal(mode_t mode) {
    char text[16];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

// stat follows links, and the mask 07777 keeps the set-id and sticky bits, so a set-id bit left on
// an output makes the comparison fail. A missing file fails the test here and yields 0.
mode_t permissionsOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

RunResult convertUnder(mode_t umask, const std::string& mask, const std::string& folder) {
    RunOptions options;
    options.umask = umask;
    return runConverter({mask}, folder, options);
}

TEST(Permissions, NewOutputGrantsNoMoreThanItsInput) {
    const struct {
        mode_t input;
        mode_t umask;
        mode_t output;
    } cases[] = {
        {0600, 022, 0600},
        {0644, 077, 0600},
        {0640, 022, 0640},
        {0644, 022, 0644},
        {0604, 022, 0604},
        {0666, 002, 0664},
        {0666, 022, 0644},
        // The owner may always write: a read-only output would be refused when converted again.
        {0444, 022, 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(octal(c.input) + " under umask " + octal(c.umask));
        // A new folder for each case, so the first run makes its output rather than replacing one.
        TempFolder folder;
        writeBytes(folder.file("a.txt"), kScript);
        // chmod sets the exact mode; the umask of the test process would otherwise have a say in
        // it.
        ASSERT_EQ(::chmod(folder.file("a.txt").c_str(), c.input), 0);
        const RunResult run = convertUnder(c.umask, "*.txt", folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        // The input's mode plus owner write, less the umask: 0444 becomes 0644, which 022 leaves
        // as it is, and 0666 under 002 becomes 0664.
        EXPECT_EQ(permissionsOf(folder.file("a.qvk")), c.output);
        // The second run finds the output of the first in its place and must still succeed.
        EXPECT_EQ(convertUnder(c.umask, "*.txt", folder.path()).exitCode, 0);
    }
}

// A link followed does not publish the file it leads to.
TEST(Permissions, LinkToAPrivateFileGivesAPrivateOutput) {
    TempFolder secrets;
    writeBytes(secrets.file("shadow"),
               "root:$6$hash:19000:0:99999:7:::\nme:$6$other:19000::::::\n");
    // 0640 tells the cases apart: under umask 022 a mode not taken from the target, such as 0666,
    // would end as 0644.
    ASSERT_EQ(::chmod(secrets.file("shadow").c_str(), 0640), 0);
    TempFolder folder;
    fs::create_symlink(secrets.file("shadow"), folder.file("link.txt"));
    RunOptions options;
    options.umask = 022;
    const RunResult run = runConverter({"--follow-links", "*.txt"}, folder.path(), options);
    ASSERT_EQ(run.out, folder.file("link.txt") + " was converted\n1 file(s) converted\n");
    EXPECT_EQ(permissionsOf(folder.file("link.qvk")), 0640u);
}

// The old output lends the new one nothing: not its owner, group or mode, not a set-id bit.
TEST(Permissions, ReplacedOutputFollowsItsInputNotTheOldFile) {
    // The old mode is wider in some rows and narrower in others, so neither keeping it nor taking
    // the stricter of the two would pass.
    const struct {
        mode_t input;
        mode_t old;
        mode_t output;
    } cases[] = {
        {0640, 0664, 0640},
        {0644, 0600, 0644},
        {0600, 0666, 0600},
        {0644, 06755, 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(octal(c.input) + " over " + octal(c.old));
        TempFolder folder;
        writeBytes(folder.file("a.txt"), kScript);
        writeBytes(folder.file("a.qvk"), "older");
        ASSERT_EQ(::chmod(folder.file("a.txt").c_str(), c.input), 0);
        // Only root can give a file away; for other users the old output keeps the owner it was
        // created with.
        if (runningAsRoot()) {
            ASSERT_EQ(::chown(folder.file("a.qvk").c_str(), kUnprivilegedId, kUnprivilegedId), 0);
        }
        // This comes after chown, which may clear the set-id bits of an executable file and so
        // undo 06755.
        ASSERT_EQ(::chmod(folder.file("a.qvk").c_str(), c.old), 0);
        ASSERT_EQ(convertUnder(022, "*.txt", folder.path()).exitCode, 0);
        EXPECT_EQ(permissionsOf(folder.file("a.qvk")), c.output);
        // Proves that the run wrote the output, not merely changed its mode.
        EXPECT_NE(readBytes(folder.file("a.qvk")), "older");
        struct stat input {};
        struct stat output {};
        ASSERT_EQ(::stat(folder.file("a.txt").c_str(), &input), 0);
        ASSERT_EQ(::stat(folder.file("a.qvk").c_str(), &output), 0);
        EXPECT_EQ(output.st_uid, input.st_uid);
        EXPECT_EQ(output.st_gid, input.st_gid);
    }
}

// Each output of a run follows its own input.
TEST(Permissions, OutputsReplacedInOneRunEachFollowTheirInput) {
    TempFolder folder;
    // Neighbours differ in mode, so one carried over from the file before would show.
    const std::pair<const char*, mode_t> inputs[] = {
        {"a", 0644}, {"b", 0600}, {"c", 0640}, {"d", 0604}, {"e", 0666}};
    for (const auto& [name, mode] : inputs) {
        const std::string input = folder.file(std::string(name) + ".txt");
        writeBytes(input, kScript);
        ASSERT_EQ(::chmod(input.c_str(), mode), 0);
        writeBytes(folder.file(std::string(name) + ".qvk"), "older");
        // No expected mode is 0666, so an output that kept its old one fails.
        ASSERT_EQ(::chmod(folder.file(std::string(name) + ".qvk").c_str(), 0666), 0);
    }
    ASSERT_EQ(convertUnder(022, "*.txt", folder.path()).exitCode, 0);
    for (const auto& [name, mode] : inputs) {
        SCOPED_TRACE(name);
        // Only "e" loses bits to the umask, 0666 becoming 0644. Each input is writable by its
        // owner, so no write bit has to be added.
        EXPECT_EQ(permissionsOf(folder.file(std::string(name) + ".qvk")), mode & ~022u);
        EXPECT_NE(readBytes(folder.file(std::string(name) + ".qvk")), "older");
    }
}

} // namespace
} // namespace qv::test
