#include "model/ScriptOptions.h"

#include "support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <wx/filename.h>

namespace qv {
namespace {

// A record in which every one of the 32 fields differs from its default.
ScriptOptions changedOptions() {
    ScriptOptions options;
    options.beforeHit = "[";
    options.afterHit = "]";
    options.outputFile = "out.txt";
    options.promptFlag = -1;
    options.displayFileStats = false;
    options.showFilesWithoutHits = true;
    options.showFiles = false;
    options.displayReplaceString = true;
    options.showFileDateAndSize = true;
    options.oneHit = true;
    options.filter.minSize = 10;
    options.filter.ignoreAttributes = 7;
    options.writeToBackupDir = true;
    options.keepFileTimeStamp = true;
    options.maxRegExpr = 100;
    options.maxDisplayChars = 80;
    options.unzipDir = "/unzip";
    options.searchSubdir = true;
    options.scriptLoop = 3;
    options.backupPath = "/backup";
    options.appendToOutputFile = true;
    options.sortFileNames = 2;
    options.sortAscending = false;
    options.showProgressDialog = false;
    options.countAcrossFiles = true;
    options.showHitsOnOneLine = true;
    options.replaceProcessing = 4;
    options.linePrefix = "L%d ";
    options.binaryPrefix = "O%x ";
    options.processBinaryFiles = false;
    options.bufferSize = 65536;
    options.numBuffersToProcess = 5;
    options.outputEncoding = 2;
    return options;
}

void expectSameFields(const ScriptOptions& a, const ScriptOptions& b) {
    EXPECT_EQ(a.beforeHit, b.beforeHit);
    EXPECT_EQ(a.afterHit, b.afterHit);
    EXPECT_EQ(a.outputFile, b.outputFile);
    EXPECT_EQ(a.promptFlag, b.promptFlag);
    EXPECT_EQ(a.displayFileStats, b.displayFileStats);
    EXPECT_EQ(a.showFilesWithoutHits, b.showFilesWithoutHits);
    EXPECT_EQ(a.showFiles, b.showFiles);
    EXPECT_EQ(a.displayReplaceString, b.displayReplaceString);
    EXPECT_EQ(a.showFileDateAndSize, b.showFileDateAndSize);
    EXPECT_EQ(a.oneHit, b.oneHit);
    EXPECT_EQ(a.writeToBackupDir, b.writeToBackupDir);
    EXPECT_EQ(a.keepFileTimeStamp, b.keepFileTimeStamp);
    EXPECT_EQ(a.maxRegExpr, b.maxRegExpr);
    EXPECT_EQ(a.maxDisplayChars, b.maxDisplayChars);
    EXPECT_EQ(a.backupPath, b.backupPath);
    EXPECT_EQ(a.appendToOutputFile, b.appendToOutputFile);
    EXPECT_EQ(a.showProgressDialog, b.showProgressDialog);
    EXPECT_EQ(a.showHitsOnOneLine, b.showHitsOnOneLine);
    EXPECT_EQ(a.replaceProcessing, b.replaceProcessing);
    EXPECT_EQ(a.linePrefix, b.linePrefix);
    EXPECT_EQ(a.binaryPrefix, b.binaryPrefix);
    EXPECT_EQ(a.processBinaryFiles, b.processBinaryFiles);
    EXPECT_EQ(a.bufferSize, b.bufferSize);
    EXPECT_EQ(a.numBuffersToProcess, b.numBuffersToProcess);
    EXPECT_EQ(a.outputEncoding, b.outputEncoding);
    EXPECT_EQ(a.filter.minSize, b.filter.minSize);
    EXPECT_EQ(a.filter.ignoreAttributes, b.filter.ignoreAttributes);
    EXPECT_EQ(a.unzipDir, b.unzipDir);
    EXPECT_EQ(a.searchSubdir, b.searchSubdir);
    EXPECT_EQ(a.scriptLoop, b.scriptLoop);
    EXPECT_EQ(a.sortFileNames, b.sortFileNames);
    EXPECT_EQ(a.sortAscending, b.sortAscending);
    EXPECT_EQ(a.countAcrossFiles, b.countAcrossFiles);
}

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
// The variable is TMPDIR on Linux; Windows asks the system for its temporary folder.
TEST(ScriptOptions, UnzipDirFollowsTheTemporaryFolderVariable) {
    const char* old = std::getenv("TMPDIR");
    std::string saved = old != nullptr ? old : "";
    setenv("TMPDIR", "/var/tmp", 1);
    EXPECT_EQ(ScriptOptions().unzipDir, "/var/tmp");
    if (old != nullptr) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}
#endif

TEST(ScriptOptions, CopiesCarryAllFields) {
    const ScriptOptions source = changedOptions();
    ScriptOptions assigned;
    assigned = source;
    const ScriptOptions constructed(source);
    const ScriptOptions* copies[] = {&assigned, &constructed};
    for (const ScriptOptions* copy : copies) {
        expectSameFields(*copy, source);
    }
}

} // namespace
} // namespace qv
