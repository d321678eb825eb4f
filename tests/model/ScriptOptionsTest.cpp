#include "model/ScriptOptions.h"

#include "support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <wx/filename.h>

namespace qv {
namespace {

TEST(ScriptOptions, ConstructionSetsTheDefaults) {
    // Built over used memory, so a default the constructor forgets shows.
    const test::OverUsedMemory<ScriptOptions> built;
    const ScriptOptions& options = *built;
    EXPECT_EQ(options.beforeHit, "<");
    EXPECT_EQ(options.afterHit, ">");
    EXPECT_EQ(options.linePrefix, "Line %3ld - ");
    EXPECT_EQ(options.binaryPrefix, "Offset 0x%-6lx - ");
    EXPECT_EQ(options.unzipDir, wxFileName::GetTempDir());
    EXPECT_TRUE(options.outputFile.empty());
    EXPECT_TRUE(options.backupPath.empty());
    EXPECT_TRUE(options.displayFileStats);
    EXPECT_TRUE(options.showFiles);
    EXPECT_TRUE(options.sortAscending);
    EXPECT_TRUE(options.showProgressDialog);
    EXPECT_TRUE(options.processBinaryFiles);
    EXPECT_FALSE(options.searchSubdir);
    EXPECT_EQ(options.maxRegExpr, 300);
    EXPECT_EQ(options.maxDisplayChars, 512);
    EXPECT_EQ(options.scriptLoop, 1);
    EXPECT_EQ(options.sortFileNames, 0);
    EXPECT_EQ(options.bufferSize, 102400);
    EXPECT_EQ(options.numBuffersToProcess, 0);
    EXPECT_EQ(options.outputEncoding, 1);
    EXPECT_EQ(options.promptFlag, 0);
    EXPECT_EQ(options.replaceProcessing, 0);
}

#ifndef _WIN32
// The default unzip folder is the temporary folder the run starts with (TMPDIR on Linux; Windows
// asks the system): a script that names it has nothing to warn of, one that names another folder
// has.
TEST(ScriptOptions, UnzipDirDefaultIsTheRunsTemporaryFolder) {
    test::TempFolder folder;
    test::TempFolder temporary;
    const std::string rest = "[Search]\r\na\r\n[End of Quorvane Script]\r\n";
    test::writeBytes(folder.file("same.txt"),
                     "[Options]\r\nUnzip Dir=" + temporary.path() + "\r\n" + rest);
    test::writeBytes(folder.file("other.txt"), "[Options]\r\nUnzip Dir=/elsewhere\r\n" + rest);
    const test::RunResult run = test::runConverter({"same.txt", "other.txt"}, folder.path(),
                                                   {"TMPDIR=" + temporary.path()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err.find("same.txt"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("other.txt: not carried over, the XML script has no place for it: "
                           "Unzip Dir=/elsewhere"),
              std::string::npos)
        << run.err;
}
#endif

} // namespace
} // namespace qv
