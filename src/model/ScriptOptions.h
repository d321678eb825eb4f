#pragma once

#include "model/FilterSettings.h"

#include <cstdint>
#include <wx/string.h>

namespace qv {

// The script-wide settings: everything a legacy [Options] block can set and everything the
// options element of the XML script can carry. model/OptionTable.h tells each setting's key,
// kind and place in the XML script.
struct ScriptOptions {
    // Every setting at its default: a copy of defaults().
    ScriptOptions() : ScriptOptions(defaults()) {}

    // The defaults, made at the first call and kept for the run, which every comparison with a
    // default uses: the defaults written below, the temporary folder as the unzip folder, and the
    // prefixes as translated then.
    static const ScriptOptions& defaults();

    wxString beforeHit = wxS("<");
    wxString afterHit = wxS(">");
    wxString outputFile;
    std::int32_t promptFlag = 0;
    bool displayFileStats = true;
    bool showFilesWithoutHits = false;
    bool showFiles = true;
    bool displayReplaceString = false;
    bool showFileDateAndSize = false;
    bool oneHit = false;
    FilterSettings filter;
    bool writeToBackupDir = false;
    bool keepFileTimeStamp = false;
    std::int32_t maxRegExpr = 300;
    std::int32_t maxDisplayChars = 512;
    wxString unzipDir;
    bool searchSubdir = false;
    std::int32_t scriptLoop = 1;
    wxString backupPath;
    bool appendToOutputFile = false;
    std::int32_t sortFileNames = 0;
    bool sortAscending = true;
    bool showProgressDialog = true;
    bool countAcrossFiles = false;
    bool showHitsOnOneLine = false;
    std::int32_t replaceProcessing = 0;
    wxString linePrefix;
    wxString binaryPrefix;
    bool processBinaryFiles = true;
    std::int32_t bufferSize = 102400;
    std::int32_t numBuffersToProcess = 0;
    std::int32_t outputEncoding = 1;

private:
    // Only the defaults written above.
    struct WrittenDefaults {};
    explicit ScriptOptions(WrittenDefaults) {}
};

} // namespace qv
