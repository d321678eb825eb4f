#include "xmlout/ElementWriters.h"
#include "xmlout/ScriptWriter.h"
#include "xmlout/XmlTree.h"

namespace qv {

namespace {

// Every file has an options element, and most of its settings hold their defaults: names and
// values are made only for the settings that are written.
class OptionsElement {
public:
    OptionsElement(XmlTree& tree, XmlElement& element) : tree_(tree), element_(element) {}

    // A flag away from its default, as "1" or "0".
    void addFlagIf(bool value, bool defaultValue, const char* label) {
        if (value != defaultValue) {
            tree_.addAttribute(element_, elementName(label), value ? "1" : "0");
        }
    }

    void addNumberIf(std::int32_t value, std::int32_t defaultValue, const char* label) {
        if (value != defaultValue) {
            tree_.addAttribute(element_, elementName(label), decimalText(value));
        }
    }

    void prependText(const char* label, const wxString& text) {
        tree_.prependTextElement(element_, elementName(label), text);
    }

    void prependTextIf(const wxString& text, const wxString& defaultText, const char* label) {
        if (text != defaultText) {
            prependText(label, text);
        }
    }

private:
    XmlTree& tree_;
    XmlElement& element_;
};

} // namespace

void writeOptionsElement(const ScriptOptions& options, XmlTree& tree, XmlElement& parent) {
    const ScriptOptions defaults;
    OptionsElement element(tree, tree.prependElement(parent, "kt_qv_options"));
    element.prependTextIf(options.beforeHit, defaults.beforeHit, "Before Hit");
    element.prependTextIf(options.afterHit, defaults.afterHit, "After Hit");
    element.prependTextIf(options.linePrefix, defaults.linePrefix, "Line Prefix");
    element.prependTextIf(options.binaryPrefix, defaults.binaryPrefix, "Binary Prefix");

    // The output file's settings mean nothing without an output file, nor the backup flag
    // without a backup folder.
    if (!options.outputFile.empty()) {
        element.prependText("Output_File", options.outputFile);
        element.addFlagIf(options.appendToOutputFile, defaults.appendToOutputFile,
                          "Append to output file");
        element.addNumberIf(options.outputEncoding, defaults.outputEncoding, "Output Encoding");
    }
    if (!options.backupPath.empty()) {
        element.prependText("Backup Path", options.backupPath);
        element.addFlagIf(options.writeToBackupDir, defaults.writeToBackupDir,
                          "Write to Backup Dir");
    }

    element.addFlagIf(options.showFiles, defaults.showFiles, "Show_Files");
    element.addFlagIf(options.showFilesWithoutHits, defaults.showFilesWithoutHits,
                      "Show Files Without Hits");
    element.addFlagIf(options.displayReplaceString, defaults.displayReplaceString,
                      "Display Replace String");
    element.addFlagIf(options.displayFileStats, defaults.displayFileStats, "Display File Stats");
    element.addFlagIf(options.showFileDateAndSize, defaults.showFileDateAndSize,
                      "Show File Date and Size");
    element.addFlagIf(options.showProgressDialog, defaults.showProgressDialog,
                      "Show Progress Dialog");
    element.addFlagIf(options.processBinaryFiles, defaults.processBinaryFiles,
                      "Process Binary Files");
    element.addFlagIf(options.oneHit, defaults.oneHit, "One hit");
    element.addFlagIf(options.keepFileTimeStamp, defaults.keepFileTimeStamp,
                      "Keep file time stamp");
    element.addFlagIf(options.showHitsOnOneLine, defaults.showHitsOnOneLine,
                      "Show Hits on one line");
    element.addNumberIf(options.maxDisplayChars, defaults.maxDisplayChars, "Max Display Chars");
    element.addNumberIf(options.maxRegExpr, defaults.maxRegExpr, "Max Reg Expr");
    element.addNumberIf(options.bufferSize, defaults.bufferSize, "Buffer Size");
    element.addNumberIf(options.numBuffersToProcess, defaults.numBuffersToProcess,
                        "Num Buffers To Process");
    element.addNumberIf(options.promptFlag, defaults.promptFlag, "Prompt_flag");
    element.addNumberIf(options.replaceProcessing, defaults.replaceProcessing,
                        "Replace Processing");
}

} // namespace qv
