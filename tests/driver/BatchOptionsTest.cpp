// Several masks, dry runs and recursion, through the binary in temporary folders.
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Every file under `folder`, hidden ones too, with its bytes; links as "-> target".
std::map<std::string, std::string> folderContents(const std::string& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink()) {
            contents[relative] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            contents[relative] = readBytes(entry.path().string());
        } else {
            contents[relative] = "<folder>";
        }
    }
    return contents;
}

void removeOutputs(const std::string& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() == ".qvk") {
            fs::remove(entry.path());
        }
    }
}

// The names a shell makes of "*.txt" are the same run as the quoted mask, line for line.
TEST(SeveralMasks, ExpandedNamesRunAsTheQuotedMask) {
    TempFolder folder;
    for (const char* name : {"b.txt", "A.txt", "c.txt"}) {
        writeBytes(folder.file(name), kScript);
    }
    const RunResult quoted = runConverter({"*.txt"}, folder.path());
    removeOutputs(folder.path());
    const RunResult expanded = runConverter({"A.txt", "b.txt", "c.txt"}, folder.path());
    EXPECT_EQ(expanded.exitCode, 0);
    EXPECT_EQ(expanded.out, quoted.out);
    EXPECT_EQ(expanded.out, folder.file("A.txt") + " was converted\n" + folder.file("b.txt") +
                                " was converted\n" + folder.file("c.txt") +
                                " was converted\n3 file(s) converted\n");
    EXPECT_EQ(expanded.err, "");
}

// Masks are handled in the order given; a file that several of them name is converted once,
// however it is named; a mask that matches nothing says so and fails the run; one count.
TEST(SeveralMasks, EachFileOnceInTheOrderGiven) {
    TempFolder folder;
    for (const char* name : {"a.txt", "b.txt", "sub/d.txt", "c.ini"}) {
        fs::create_directories(fs::path(folder.file(name)).parent_path());
        writeBytes(folder.file(name), kScript);
    }
    fs::create_symlink(".", folder.file("here"));
    const RunResult run =
        runConverter({"b.txt", "*.txt", "./a.txt", "B.TXT", "here/a.txt", "none*.txt",
                      folder.file("sub/d.txt"), "sub/D.TXT", "c.ini"},
                     folder.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, folder.file("b.txt") + " was converted\n" + folder.file("a.txt") +
                           " was converted\n" + "No files found for: " + folder.file("none*.txt") +
                           "\n" + folder.file("sub/d.txt") + " was converted\n" +
                           folder.file("c.ini") + " was converted\n4 file(s) converted\n");
    // One line points to the help, after the first mask that matched nothing.
    EXPECT_EQ(run.err, "qvconvert: see qvconvert --help\n");

    // Every mask is listed before the first file is converted: the outputs of this run are
    // no inputs of it.
    removeOutputs(folder.path());
    const RunResult outputs = runConverter({"a.txt", "./*.qvk"}, folder.path());
    EXPECT_EQ(outputs.out, folder.file("a.txt") + " was converted\nNo files found for: ./*.qvk\n" +
                               "1 file(s) converted\n");

    // Nothing matched at all: a line for each mask, and no count.
    const RunResult none = runConverter({"x*.txt", "y.txt"}, folder.path());
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "No files found for: " + folder.file("x*.txt") + "\n" +
                            "No files found for: " + folder.file("y.txt") + "\n");
}

// A mask without wildcards matches as a wildcard mask does: letter case ignored, hidden files
// left out, every name that differs only in case taken.
TEST(SeveralMasks, WholeNamesMatchAsMasksDo) {
    TempFolder folder;
    for (const char* name : {"Job.txt", "JOB.TXT", ".job.txt", "job.txt.bak"}) {
        writeBytes(folder.file(name), kScript);
    }
    const RunResult run = runConverter({"job.txt", "-n"}, folder.path());
    EXPECT_EQ(run.out, folder.file("JOB.TXT") + " would be converted\n" + folder.file("Job.txt") +
                           " would be converted\n2 file(s) would be converted\n");
    // A hidden file named exactly is not converted either, and a line says why.
    const RunResult hidden = runConverter({".job.txt"}, folder.path());
    EXPECT_EQ(hidden.out, "No files found for: " + folder.file(".job.txt") + "\n");
    EXPECT_EQ(hidden.err, "qvconvert: " + folder.file(".job.txt") +
                              " is hidden, and hidden files are not converted: give it a name "
                              "that does not begin with \".\" to convert it\n"
                              "qvconvert: see qvconvert --help\n");
}

// A dry run reads every file as a real run does and prints the same lines, reasons and
// warnings, with "would be" for "was", and the same exit status; it writes nothing at all.
TEST(DryRun, SaysWhatTheRunWouldDoAndWritesNothing) {
    TempFolder folder;
    writeBytes(folder.file("good.txt"), "[Script]\r\n[Search /Q]\r\nold\r\n[Replace]\r\nnew\r\n"
                                        "[End of Quorvane Script]\r\n");
    writeBytes(folder.file("empty.txt"), "");
    writeBytes(folder.file("job.txt"), kScript);
    writeBytes(folder.file("job.ini"), kScript);
    writeBytes(folder.file("locked.txt"), kScript);
    writeBytes(folder.file("locked.qvk"), "kept");
    ASSERT_EQ(::chmod(folder.file("locked.qvk").c_str(), 0444), 0);
    writeBytes(folder.file("old.txt"), kScript);
    writeBytes(folder.file("old.qvk"), "an older output");
    fs::create_directory(folder.file("sub"));
    writeBytes(folder.file("sub/deep.txt"), kScript);
    fs::create_directory(folder.file("sub/folder.qvk"));
    writeBytes(folder.file("sub/folder.txt"), kScript);

    const auto before = folderContents(folder.path());
    const RunResult dry = runConverter({"-n", "*.txt", "*.ini", "-r"}, folder.path());
    EXPECT_EQ(folderContents(folder.path()), before);
    const RunResult dryQuiet =
        runConverter({"--dry-run", "-q", "*.txt", "*.ini", "-r"}, folder.path());
    EXPECT_EQ(folderContents(folder.path()), before);

    const RunResult real = runConverter({"*.txt", "*.ini", "-r"}, folder.path());
    std::string expected = real.out;
    for (std::size_t at; (at = expected.find(" was converted\n")) != std::string::npos;) {
        expected.replace(at, 15, " would be converted\n");
    }
    expected.replace(expected.rfind("4 file(s) converted\n"), std::string::npos,
                     "4 file(s) would be converted\n");
    EXPECT_EQ(dry.out, expected);
    // A dry run never says an output was written.
    std::string dryErr = real.err;
    const std::string written = " was already written for ";
    dryErr.replace(dryErr.find(written), written.size(), " would already be made for ");
    dryErr.replace(dryErr.rfind(" converted, "), 12, " would be converted, ");
    dryErr.replace(dryErr.rfind(" not converted"), 14, " would not be converted");
    EXPECT_EQ(dry.err, dryErr);
    EXPECT_EQ(dry.err.find("written"), std::string::npos);
    EXPECT_EQ(dry.exitCode, 1);
    EXPECT_EQ(real.exitCode, 1);
    EXPECT_EQ(dryQuiet.out, dry.out);

    // What the real run printed is what the dry run had to foresee: each mask in turn, a
    // folder's files in name order before its subfolders.
    EXPECT_EQ(linesOf(real.out), (std::vector<std::string>{
                                     folder.file("empty.txt") + " could NOT be converted",
                                     folder.file("good.txt") + " was converted",
                                     folder.file("job.txt") + " was converted",
                                     folder.file("locked.txt") + " could NOT be converted",
                                     folder.file("old.txt") + " was converted",
                                     folder.file("sub/deep.txt") + " was converted",
                                     folder.file("sub/folder.txt") + " could NOT be converted",
                                     folder.file("job.ini") + " could NOT be converted",
                                     "4 file(s) converted",
                                 }));
    const std::string warning = "qvconvert: warning: " + folder.file("good.txt") +
                                ": unknown flag letter ignored: Q in [Search /Q]";
    std::vector<std::string> reasons{
        "qvconvert: " + folder.file("empty.txt") + ": nothing convertible found",
        "qvconvert: " + folder.file("locked.txt") + ": cannot write " + folder.file("locked.qvk") +
            ": it is read-only",
        "qvconvert: " + folder.file("sub/folder.txt") + ": cannot write " +
            folder.file("sub/folder.qvk") + ": it is a folder",
        "qvconvert: " + folder.file("job.ini") + ": its output " + folder.file("job.qvk") +
            " was already written for " + folder.file("job.txt") + " in this run",
    };
    reasons.insert(reasons.begin() + 1, warning);
    reasons.push_back("qvconvert: 4 converted, 1 of them with warnings (1 unknown flag letter), 4 "
                      "not converted");
    EXPECT_EQ(linesOf(real.err), reasons);
    // The reasons stay, the warning and the summary go.
    std::vector<std::string> dryReasons = linesOf(dry.err);
    dryReasons.erase(dryReasons.begin() + 1);
    dryReasons.pop_back();
    EXPECT_EQ(linesOf(dryQuiet.err), dryReasons);
    EXPECT_EQ(readBytes(folder.file("locked.qvk")), "kept");
}

TEST(DryRun, AllGoodExitsWithSuccess) {
    TempFolder folder;
    writeBytes(folder.file("a.txt"), kScript);
    const RunResult dry = runConverter({"-n", "a.txt"}, folder.path());
    EXPECT_EQ(dry.exitCode, 0);
    EXPECT_EQ(dry.out,
              folder.file("a.txt") + " would be converted\n1 file(s) would be converted\n");
    EXPECT_FALSE(exists(folder.file("a.qvk")));
    const RunResult none = runConverter({"-n", "*.ini"}, folder.path());
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "No files found for: " + folder.file("*.ini") + "\n");
}

// Recursion goes depth first: a folder's files in name order, then each subfolder in name
// order. Hidden folders are left out, and links to folders are not followed, so a link back up
// the tree is no loop.
TEST(Recursive, DepthFirstInNameOrderWithoutHiddenFoldersOrLinks) {
    TempFolder folder;
    TempFolder elsewhere;
    writeBytes(elsewhere.file("far.txt"), kScript);
    for (const char* name : {"z.txt", "a.txt", "c/c.txt", "B/b.txt", "c/D/d.txt", "c/a/a.txt",
                             ".hidden/h.txt", "empty/x.ini"}) {
        fs::create_directories(fs::path(folder.file(name)).parent_path());
        writeBytes(folder.file(name), kScript);
    }
    fs::create_symlink(folder.path(), folder.file("c/up"));
    fs::create_symlink(elsewhere.path(), folder.file("far"));

    const RunResult run = runConverter({"-r", "*.txt"}, folder.path());
    EXPECT_EQ(run.exitCode, 0);
    std::string expected;
    for (const char* name : {"a.txt", "z.txt", "B/b.txt", "c/c.txt", "c/a/a.txt", "c/D/d.txt"}) {
        expected += folder.file(name) + " was converted\n";
    }
    EXPECT_EQ(run.out, expected + "6 file(s) converted\n");
    EXPECT_FALSE(exists(folder.file(".hidden/h.qvk")));
    EXPECT_FALSE(exists(elsewhere.file("far.qvk")));

    // Without -r only the folder itself; a mask that matches nowhere in the tree says so once.
    removeOutputs(folder.path());
    EXPECT_EQ(runConverter({"*.txt"}, folder.path()).out,
              folder.file("a.txt") + " was converted\n" + folder.file("z.txt") +
                  " was converted\n2 file(s) converted\n");
    const RunResult none = runConverter({"--recursive", folder.path() + "/*.none"}, "/");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "No files found for: " + folder.file("*.none") + "\n");
}

} // namespace
} // namespace qv::test
