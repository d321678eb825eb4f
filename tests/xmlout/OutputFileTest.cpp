/*
 * Checks what writing a script document does to the file system: which paths are refused, what
 * becomes of an existing file, and which permissions the result has. Each test works in its own
 * temporary folder and lists it afterwards, so a leftover temporary file shows up as an extra
 * name. On failure the old output must stay byte for byte; on success a new file takes the path's
 * place, whatever was there before. The tests use POSIX calls for modes, limits and child
 * processes.
 */
#include "XmlOutTest.h"
#include "support/ScriptFiles.h"
#include "xmlout/ScriptWriter.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

const std::string kOldOutput = "old output, longer than the documents these tests write\n";

// Every name in the folder, hidden ones included, sorted.
std::vector<std::string> folderNames(const std::string& folder) {
    // A directory iterator gives names in no particular order and skips "." and "..", so sorting
    // is what makes the lists comparable.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Uses lstat so that a symlink reports its own type. With stat, a link to a regular file would
// look like the regular file that should have replaced it.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    return info.st_mode;
}

// Default options and empty lists give the smallest document with content: a root holding one
// empty options element.
bool writeSmallDocument(const std::string& path) {
    const ScriptOptions options;
    return writeScriptDocument(path, {}, {}, &options);
}

// Sets the umask for the length of a test.
class UmaskScope {
public:
    // The umask belongs to the whole process and can only be read by setting it, so the old value
    // is taken from the same call that installs the new one.
    explicit UmaskScope(mode_t mask) : previous_(::umask(mask)) {}
    // Runs also when an ASSERT leaves the test early, so later tests do not inherit the mask.
    ~UmaskScope() { ::umask(previous_); }

private:
    mode_t previous_;
};

TEST(OutputFile, MissingFolderGivesFalseAndCreatesNothing) {
    test::TempFolder folder;
    EXPECT_FALSE(writeSmallDocument(folder.file("missing/out.qvk")));
    // The missing parent folder must not be created either.
    EXPECT_TRUE(folderNames(folder.path()).empty());
}

TEST(OutputFile, FolderAtTheOutputPathGivesFalse) {
    test::TempFolder folder;
    fs::create_directory(folder.file("out.qvk"));
    EXPECT_FALSE(writeSmallDocument(folder.file("out.qvk")));
    EXPECT_TRUE(fs::is_directory(folder.file("out.qvk")));
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"out.qvk"});
}

// Root may write to any file, so read-only means no write permission bit at all.
TEST(OutputFile, ReadOnlyOutputIsLeftAsItWas) {
    for (const mode_t mode : {0444u, 0400u, 0u}) {
        test::TempFolder folder;
        const std::string path = folder.file("out.qvk");
        test::writeBytes(path, kOldOutput);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        EXPECT_FALSE(writeSmallDocument(path)) << mode;
        ::chmod(path.c_str(), 0600);
        // The mode was put back to 0600 just before, because a file with mode 0 could not be read
        // here except by root.
        EXPECT_EQ(test::readBytes(path), kOldOutput);
        EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"out.qvk"});
    }
}

// A child process under a small file-size limit writes a large document: the write fails
// part-way, and the old output must survive whole.
TEST(OutputFile, WriteErrorLeavesTheOldOutputAndNoTemporaryFile) {
    test::TempFolder folder;
    const std::string path = folder.file("out.qvk");
    test::writeBytes(path, kOldOutput);

    // The limit is set in a child because it applies to the whole process, and a lowered hard
    // limit cannot be raised again without privileges.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process. Ignored, it lets the write fail with an error
        // the writer can report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ExpressionList expressions;
        expressions.push_back(std::make_unique<Expression>());
        // 100000 characters are far beyond the limit of 4096 bytes, so the document cannot be
        // written in full.
        expressions.back()->searchText = std::string(100000, 'x');
        // The exit code is 0 when the write reports failure, as it should, and 1 when it claims
        // success. The child leaves by _exit so that it neither runs the parent's exit handlers
        // nor flushes its copied output buffers.
        const ScriptOptions options;
        ::_exit(writeScriptDocument(path, expressions, {}, &options) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write was reported as done";
    EXPECT_EQ(test::readBytes(path), kOldOutput);
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"out.qvk"});
}

TEST(OutputFile, LongerOldOutputIsReplacedCompletely) {
    test::TempFolder folder;
    const std::string path = folder.file("out.qvk");
    test::writeBytes(path, kOldOutput + kOldOutput + kOldOutput);
    ASSERT_TRUE(writeSmallDocument(path));
    // Comparing the whole content shows that no tail of the longer old file remains after the
    // closing tag.
    EXPECT_EQ(test::readBytes(path),
              test::kDeclaration + "<kt_qv_script>\n    <kt_qv_options/>\n</kt_qv_script>\n");
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"out.qvk"});
}

// The old output's mode is not the new one's: each output is a new file.
TEST(OutputFile, EveryOutputFollowsTheUmaskWhateverItReplaces) {
    for (const mode_t mask : {022u, 077u, 002u}) {
        // Declared before the folder, so the mask is restored only after the folder is gone.
        UmaskScope umask(mask);
        test::TempFolder folder;
        const std::string path = folder.file("new.qvk");
        ASSERT_TRUE(writeSmallDocument(path));
        // A mask of 022 gives 0644, 077 gives 0600 and 002 gives 0664. Comparing under 07777 takes
        // in the set-user-ID bit as well, so one surviving from the old mode 04777 would be
        // noticed.
        EXPECT_EQ(modeOf(path) & 07777, 0666 & ~mask) << mask;
        for (const mode_t old : {0644u, 0600u, 04777u}) {
            ASSERT_EQ(::chmod(path.c_str(), old), 0);
            ASSERT_TRUE(writeSmallDocument(path));
            EXPECT_EQ(modeOf(path) & 07777, 0666 & ~mask) << mask << " over " << old;
        }
    }
}

TEST(OutputFile, SymlinkIsReplacedAndItsTargetUntouched) {
    test::TempFolder folder;
    const std::string target = folder.file("target.txt");
    const std::string path = folder.file("out.qvk");
    test::writeBytes(target, kOldOutput);
    fs::create_symlink(target, path);
    // This link points at nothing. Writing through it would create "nowhere", which the folder
    // listing at the end would reveal.
    fs::create_symlink(folder.file("nowhere"), folder.file("dangling.qvk"));

    ASSERT_TRUE(writeSmallDocument(path));
    ASSERT_TRUE(writeSmallDocument(folder.file("dangling.qvk")));

    EXPECT_TRUE(S_ISREG(modeOf(path)));
    EXPECT_TRUE(S_ISREG(modeOf(folder.file("dangling.qvk"))));
    EXPECT_NE(test::readBytes(path), kOldOutput);
    EXPECT_EQ(test::readBytes(target), kOldOutput);
    EXPECT_EQ(folderNames(folder.path()),
              (std::vector<std::string>{"dangling.qvk", "out.qvk", "target.txt"}));
}

} // namespace
} // namespace qv
