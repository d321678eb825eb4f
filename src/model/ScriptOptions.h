#pragma once

#include "model/FilterSettings.h"

#include <cstdint>
#include <wx/string.h>

namespace qv {

// The script-wide settings: everything a legacy [Options] block can set and everything the
// options element of the XML script can carry.
struct ScriptOptions {
    // Every field takes its default; with a template, every field is then copied from it.
    explicit ScriptOptions(const ScriptOptions* templateOptions = nullptr);
    ScriptOptions(const ScriptOptions&) = default;
    ScriptOptions& operator=(const ScriptOptions&) = default;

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

// Copies the settings that the options element writes from the reader's options (or none) to
// the writer's; the filter and sort settings travel with the file list instead. Returns whether
// the script has options.
bool copyOutputOptions(const ScriptOptions* source, ScriptOptions& target);

} // namespace qv
