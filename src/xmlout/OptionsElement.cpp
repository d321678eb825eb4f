#include "xmlout/ElementWriters.h"
#include "xmlout/ScriptWriter.h"
#include "xmlout/XmlTree.h"

namespace qv {

namespace {

// Every file has an options element, and most of its settings hold their defaults: names and
// values are made only for the settings that are written.
wxString nameFor(const char* label) {
    return makeElementName(wxString::FromAscii(label));
}

void addAttributeIf(wxXmlNode& element, bool condition, const char* label, const char* value) {
    if (condition) {
        element.AddAttribute(nameFor(label), wxString::FromAscii(value));
    }
}

void addNumberIf(wxXmlNode& element, bool condition, const char* label, std::int32_t value) {
    if (condition) {
        element.AddAttribute(nameFor(label), decimalText(value));
    }
}

void prependTextIf(wxXmlNode& element, bool condition, const char* label, const wxString& text) {
    if (condition) {
        prependTextElement(element, nameFor(label), text);
    }
}

} // namespace

bool writeOptionsElement(const ScriptOptions& options, wxXmlNode& parent) {
    wxXmlNode& element = *prependElement(parent, wxS("kt_qv_options"));
    prependTextIf(element, options.beforeHit != wxS("<"), "Before Hit", options.beforeHit);
    prependTextIf(element, options.afterHit != wxS(">"), "After Hit", options.afterHit);
    prependTextIf(element, options.linePrefix != ScriptOptions::defaultLinePrefix(), "Line Prefix",
                  options.linePrefix);
    prependTextIf(element, options.binaryPrefix != ScriptOptions::defaultBinaryPrefix(),
                  "Binary Prefix", options.binaryPrefix);

    // The output file's settings mean nothing without an output file, nor the backup flag
    // without a backup folder.
    if (!options.outputFile.empty()) {
        prependTextElement(element, nameFor("Output_File"), options.outputFile);
        addAttributeIf(element, options.appendToOutputFile, "Append to output file", "1");
        addNumberIf(element, options.outputEncoding != 1, "Output Encoding",
                    options.outputEncoding);
    }
    if (!options.backupPath.empty()) {
        prependTextElement(element, nameFor("Backup Path"), options.backupPath);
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
    addNumberIf(element, options.maxDisplayChars != 512, "Max Display Chars",
                options.maxDisplayChars);
    addNumberIf(element, options.maxRegExpr != 300, "Max Reg Expr", options.maxRegExpr);
    addNumberIf(element, options.bufferSize != 102400, "Buffer Size", options.bufferSize);
    addNumberIf(element, options.numBuffersToProcess != 0, "Num Buffers To Process",
                options.numBuffersToProcess);
    addNumberIf(element, options.promptFlag != 0, "Prompt_flag", options.promptFlag);
    addNumberIf(element, options.replaceProcessing != 0, "Replace Processing",
                options.replaceProcessing);
    return true;
}

} // namespace qv
