#pragma once

#include "model/FilterSettings.h"

#include <cstdint>
#include <wx/string.h>

namespace qv {

// The script-wide settings: everything a legacy [Options] block can set and everything the
// options element of the XML script can carry.
struct ScriptOptions {
    // Every field takes its default.
    ScriptOptions();

    static wxString defaultLinePrefix();
    static wxString defaultBinaryPrefix();

    wxString beforeHit;
    wxString afterHit;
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
};

} // namespace qv
