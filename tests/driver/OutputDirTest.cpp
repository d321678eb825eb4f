// --output-dir: outputs written into another tree, run as a real process in temporary folders.
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Every entry below `root`, as a path relative to it, sorted.
std::vector<std::string> treeOf(const std::string& root) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        entries.push_back(fs::relative(entry.path(), root).string());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// A source tree of examples, in place and again through --output-dir: the outputs are the same
// bytes; the source tree, read-only for the run, is left exactly as it was; output folders are
// made only where an output goes, with 0777 less the umask; the lines and the report name each
// output where it is.
TEST(OutputDir, MirrorsTheTreeByteForByte) {
    TempFolder folder;
    const std::string source = folder.file("src");
    const std::string inPlace = folder.file("in-place");
    const std::vector<std::pair<std::string, std::string>> files = {
        {"basic.txt", "basic.txt"},
        {"options.txt", "sub/options.txt"},
        {"paths.txt", "sub/deep/paths.txt"},
        {"utf8-bom.txt", "sub/deep/utf8-bom.txt"},
    };
    for (const std::string sub : {"", "/sub/deep", "/empty/below"}) {
        fs::create_directories(source + sub);
    }
    writeBytes(source + "/empty/below/notes.dat", "no script here");
    for (const auto& [example, place] : files) {
        writeBytes(source + "/" + place, readBytes(examplePath(example)));
    }
    fs::copy(source, inPlace, fs::copy_options::recursive);
    ASSERT_EQ(runConverter({"-r", "in-place/*.txt"}, folder.path()).exitCode, 0);

    fs::create_directory(folder.file("out"));
    handToRunUser(folder.path());
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0555) : fs::perms(0444));
    }
    fs::permissions(source, fs::perms(0555));
    const std::vector<std::string> sourceBefore = treeOf(source);
    RunOptions options;
    options.unprivileged = true;
    options.umask = 027;
    const RunResult run =
        runConverter({"-r", "--output-dir", "out", "--report", "out/log.json", "src/*.txt"},
                     folder.path(), options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "src/basic.txt was converted to out/basic.qvk\n"
                       "src/sub/options.txt was converted to out/sub/options.qvk\n"
                       "src/sub/deep/paths.txt was converted to out/sub/deep/paths.qvk\n"
                       "src/sub/deep/utf8-bom.txt was converted to out/sub/deep/utf8-bom.qvk\n"
                       "4 file(s) converted\n");
    EXPECT_EQ(treeOf(source), sourceBefore);
    EXPECT_EQ(
        treeOf(folder.file("out")),
        (std::vector<std::string>{"basic.qvk", "log.json", "sub", "sub/deep", "sub/deep/paths.qvk",
                                  "sub/deep/utf8-bom.qvk", "sub/options.qvk"}));
    for (const auto& [example, place] : files) {
        const std::string output = fs::path(place).replace_extension(".qvk").string();
        EXPECT_EQ(readBytes(folder.file("out/" + output)), readBytes(inPlace + "/" + output))
            << output;
    }
    EXPECT_EQ(modeOf(folder.file("out/sub")), 0750u);
    EXPECT_EQ(modeOf(folder.file("out/sub/deep")), 0750u);
    EXPECT_NE(readBytes(folder.file("out/log.json"))
                  .find(R"("input": "src/sub/options.txt", "output": "out/sub/options.qvk")"),
              std::string::npos)
        << readBytes(folder.file("out/log.json"));
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        fs::permissions(entry.path(), fs::perms(0755));
    }
    fs::permissions(source, fs::perms(0755));
}

// A dry run makes no folder and writes nothing, and tells where each output would go; two
// inputs with one output collide in the output tree, also in a folder that would be made.
TEST(OutputDir, DryRunAndOneOutputForTwoInputs) {
    TempFolder folder;
    fs::create_directories(folder.file("src/s"));
    fs::create_directory(folder.file("out"));
    for (const std::string name : {"src/j.ini", "src/j.txt", "src/s/j.ini", "src/s/j.txt"}) {
        writeBytes(folder.file(name), kScript);
    }
    const std::string collisions =
        "qvconvert: src/j.txt: its output out/j.qvk %s for src/j.ini in this run\n"
        "qvconvert: src/s/j.txt: its output out/s/j.qvk %s for src/s/j.ini in this run\n";
    const auto withVerb = [&collisions](const std::string& verb) {
        std::string text = collisions;
        for (std::size_t at; (at = text.find("%s")) != std::string::npos;) {
            text.replace(at, 2, verb);
        }
        return text;
    };

    const RunResult dry = runConverter({"-n", "-r", "-o", "out", "src/*"}, folder.path());
    EXPECT_EQ(dry.exitCode, 1);
    EXPECT_EQ(dry.out, "src/j.ini would be converted to out/j.qvk\n"
                       "src/j.txt could NOT be converted\n"
                       "src/s/j.ini would be converted to out/s/j.qvk\n"
                       "src/s/j.txt could NOT be converted\n"
                       "2 file(s) would be converted\n");
    EXPECT_EQ(dry.err, withVerb("would already be made") +
                           "qvconvert: 2 would be converted, 2 would not be converted\n");
    EXPECT_TRUE(fs::is_empty(folder.file("out")));

    const RunResult run = runConverter({"-r", "--output-dir=out", "src/*"}, folder.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              withVerb("was already written") + "qvconvert: 2 converted, 2 not converted\n");
    EXPECT_EQ(treeOf(folder.file("out")), (std::vector<std::string>{"j.qvk", "s", "s/j.qvk"}));
}

// A folder in the output tree that cannot be made, a link planted in its place, or an output
// folder that is not there: the files it would hold are not converted and say why, in a dry run
// too; nothing is written through the link.
TEST(OutputDir, FolderThatCannotBeMadeIsTheReason) {
    TempFolder folder;
    TempFolder elsewhere;
    fs::create_directories(folder.file("src/file/deep"));
    fs::create_directories(folder.file("src/link"));
    fs::create_directory(folder.file("out"));
    for (const std::string name :
         {"src/a.txt", "src/file/b.txt", "src/file/deep/c.txt", "src/link/d.txt"}) {
        writeBytes(folder.file(name), kScript);
    }
    writeBytes(folder.file("out/file"), "a file where a folder would go");
    fs::create_directory_symlink(elsewhere.path(), folder.file("out/link"));

    const RunResult dry = runConverter({"-n", "-r", "-o", "out", "src/*.txt"}, folder.path());
    const RunResult run = runConverter({"-r", "-o", "out", "src/*.txt"}, folder.path());
    // The same reasons; only the closing summary speaks of what would be.
    EXPECT_EQ(dry.err.substr(0, dry.err.rfind("qvconvert: 1 would")),
              run.err.substr(0, run.err.rfind("qvconvert: 1 converted")));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "src/a.txt was converted to out/a.qvk\n"
                       "src/file/b.txt could NOT be converted\n"
                       "src/file/deep/c.txt could NOT be converted\n"
                       "src/link/d.txt could NOT be converted\n"
                       "1 file(s) converted\n");
    EXPECT_EQ(run.err, "qvconvert: src/file/b.txt: its output folder out/file cannot be made: "
                       "Not a directory\n"
                       "qvconvert: src/file/deep/c.txt: its output folder out/file cannot be "
                       "made: Not a directory\n"
                       "qvconvert: src/link/d.txt: its output folder out/link cannot be made: a "
                       "symbolic link has its name, not followed\n"
                       "qvconvert: 1 converted, 3 not converted\n");
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));

    for (const bool dryRun : {false, true}) {
        std::vector<std::string> args = {"-o", "missing", "src/*.txt"};
        if (dryRun) {
            args.insert(args.begin(), "-n");
        }
        const RunResult missing = runConverter(args, folder.path());
        EXPECT_EQ(missing.exitCode, 2);
        EXPECT_EQ(missing.out, "");
        EXPECT_EQ(missing.err, "qvconvert: missing: cannot be the output folder: No such file "
                               "or directory\n");
        EXPECT_FALSE(exists(folder.file("missing")));
    }
}

// An output folder inside the tree a recursive run reads is not read, and what the run writes
// into a folder it reads later is not taken for an input there.
TEST(OutputDir, OutputsAreNeverReadAsInputs) {
    TempFolder folder;
    for (const std::string name : {"m/a.txt", "m/out/old.txt", "m/m/z/f.txt", "m/z/g.txt"}) {
        fs::create_directories(fs::path(folder.file(name)).parent_path());
        writeBytes(folder.file(name), kScript);
    }
    const RunResult inside = runConverter({"-r", "-o", "m/out", "m/*"}, folder.path());
    EXPECT_EQ(inside.exitCode, 0) << inside.err;
    EXPECT_EQ(inside.out, "m/a.txt was converted to m/out/a.qvk\n"
                          "m/m/z/f.txt was converted to m/out/m/z/f.qvk\n"
                          "m/z/g.txt was converted to m/out/z/g.qvk\n"
                          "3 file(s) converted\n");

    // m/m/z/f.txt has its output in m/z, which is read after m/m.
    fs::remove_all(folder.file("m/out"));
    const RunResult above = runConverter({"-r", "-o", ".", "m/*"}, folder.path());
    EXPECT_EQ(above.exitCode, 0) << above.err;
    EXPECT_EQ(above.out, "m/a.txt was converted to ./a.qvk\n"
                         "m/m/z/f.txt was converted to ./m/z/f.qvk\n"
                         "m/z/g.txt was converted to ./z/g.qvk\n"
                         "3 file(s) converted\n");
    EXPECT_EQ(readBytes(folder.file("m/z/f.qvk")), readBytes(folder.file("z/g.qvk")));
}

} // namespace
} // namespace qv::test
