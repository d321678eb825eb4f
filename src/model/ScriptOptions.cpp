#include "model/ScriptOptions.h"

#include <cstdlib>
#include <string>
#include <wx/filename.h>
#include <wx/translation.h>

namespace qv {

namespace {

// The temporary folder, looked up again only when the variables that name it change: a batch
// makes several option records for each of its files (the script's own, and records of defaults
// that settings are compared with), and each lookup tests folders on the disk.
wxString temporaryFolder() {
    static std::string namedBy;
    static wxString folder;
    static bool known = false;
    std::string environment;
    for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
        const char* value = std::getenv(name);
        environment += value != nullptr ? value : "";
        environment += '\0';
    }
    if (!known || environment != namedBy) {
        folder = wxFileName::GetTempDir();
        namedBy = environment;
        known = true;
    }
    return folder;
}

} // namespace

ScriptOptions::ScriptOptions(const ScriptOptions* templateOptions)
    : beforeHit(wxS("<")), afterHit(wxS(">")), unzipDir(temporaryFolder()),
      linePrefix(defaultLinePrefix()), binaryPrefix(defaultBinaryPrefix()) {
    if (templateOptions != nullptr) {
        *this = *templateOptions;
    }
}

wxString ScriptOptions::defaultLinePrefix() {
    return wxGetTranslation(wxS("Line %3ld - "));
}

wxString ScriptOptions::defaultBinaryPrefix() {
    return wxGetTranslation(wxS("Offset 0x%-6lx - "));
}

bool copyOutputOptions(const ScriptOptions* source, ScriptOptions& target) {
    if (source == nullptr) {
        return false;
    }
    target.beforeHit = source->beforeHit;
    target.afterHit = source->afterHit;
    target.outputFile = source->outputFile;
    target.promptFlag = source->promptFlag;
    target.displayFileStats = source->displayFileStats;
    target.showFilesWithoutHits = source->showFilesWithoutHits;
    target.showFiles = source->showFiles;
    target.displayReplaceString = source->displayReplaceString;
    target.showFileDateAndSize = source->showFileDateAndSize;
    target.oneHit = source->oneHit;
    target.writeToBackupDir = source->writeToBackupDir;
    target.keepFileTimeStamp = source->keepFileTimeStamp;
    target.maxRegExpr = source->maxRegExpr;
    target.maxDisplayChars = source->maxDisplayChars;
    target.backupPath = source->backupPath;
    target.appendToOutputFile = source->appendToOutputFile;
    target.showProgressDialog = source->showProgressDialog;
    target.showHitsOnOneLine = source->showHitsOnOneLine;
    target.replaceProcessing = source->replaceProcessing;
    target.linePrefix = source->linePrefix;
    target.binaryPrefix = source->binaryPrefix;
    target.processBinaryFiles = source->processBinaryFiles;
    target.bufferSize = source->bufferSize;
    // Without this the options element could never carry num_buffers_to_process.
    target.numBuffersToProcess = source->numBuffersToProcess;
    target.outputEncoding = source->outputEncoding;
    return true;
}

} // namespace qv
