#include "xmlout/ElementWriters.h"
#include "xmlout/ScriptWriter.h"
#include "xmlout/XmlTree.h"

namespace qv {

namespace {

void addAttributeIf(wxXmlNode& element, bool condition, const char* label, const wxString& value) {
    if (condition) {
        element.AddAttribute(makeElementName(label), value);
    }
}

void prependTextIf(wxXmlNode& element, bool condition, const char* label, const wxString& text) {
    if (condition) {
        prependTextElement(element, makeElementName(label), text);
    }
}

} // namespace

bool writeOptionsElement(const ScriptOptions& options, wxXmlNode& parent) {
    wxXmlNode& element = *prependElement(parent, "kt_qv_options");
    prependTextIf(element, options.beforeHit != "<", "Before Hit", options.beforeHit);
    prependTextIf(element, options.afterHit != ">", "After Hit", options.afterHit);
    prependTextIf(element, options.linePrefix != ScriptOptions::defaultLinePrefix(), "Line Prefix",
                  options.linePrefix);
    prependTextIf(element, options.binaryPrefix != ScriptOptions::defaultBinaryPrefix(),
                  "Binary Prefix", options.binaryPrefix);

    // The output file's settings mean nothing without an output file, nor the backup flag
    // without a backup folder.
    if (!options.outputFile.empty()) {
        prependTextElement(element, makeElementName("Output_File"), options.outputFile);
        addAttributeIf(element, options.appendToOutputFile, "Append to output file", "1");
        addAttributeIf(element, options.outputEncoding != 1, "Output Encoding",
                       decimalText(options.outputEncoding));
    }
    if (!options.backupPath.empty()) {
        prependTextElement(element, makeElementName("Backup Path"), options.backupPath);
        addAttributeIf(element, options.writeToBackupDir, "Write to Backup Dir", "1");
    }

    addAttributeIf(element, !options.showFiles, "Show_Files", "0");
    addAttributeIf(element, options.showFilesWithoutHits, "Show Files Without Hits", "1");
    addAttributeIf(element, options.displayReplaceString, "Display Replace String", "1");
    addAttributeIf(element, !options.displayFileStats, "Display File Stats", "0");
    addAttributeIf(element, options.showFileDateAndSize, "Show File Date and Size", "1");
    addAttributeIf(element, !options.showProgressDialog, "Show Progress Dialog", "0");
    addAttributeIf(element, !options.processBinaryFiles, "Process Binary Files", "0");
    addAttributeIf(element, options.oneHit, "One hit", "1");
    addAttributeIf(element, options.keepFileTimeStamp, "Keep file time stamp", "1");
    addAttributeIf(element, options.showHitsOnOneLine, "Show Hits on one line", "1");
    addAttributeIf(element, options.maxDisplayChars != 512, "Max Display Chars",
                   decimalText(options.maxDisplayChars));
    addAttributeIf(element, options.maxRegExpr != 300, "Max Reg Expr",
                   decimalText(options.maxRegExpr));
    addAttributeIf(element, options.bufferSize != 102400, "Buffer Size",
                   decimalText(options.bufferSize));
    addAttributeIf(element, options.numBuffersToProcess != 0, "Num Buffers To Process",
                   decimalText(options.numBuffersToProcess));
    addAttributeIf(element, options.promptFlag != 0, "Prompt_flag",
                   decimalText(options.promptFlag));
    addAttributeIf(element, options.replaceProcessing != 0, "Replace Processing",
                   decimalText(options.replaceProcessing));
    return true;
}

} // namespace qv
