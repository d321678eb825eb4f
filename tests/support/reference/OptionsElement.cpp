/*
 * Turns a ScriptOptions into the options element of the reference tree, writing a setting only
 * where it differs from its default. The function at the end makes the element under the given
 * parent and hands it to a small wrapper, whose methods test a condition before they build a name
 * or value. Texts become child elements, which are prepended, and flags and numbers become
 * attributes, which are appended. So the order of the calls fixes the bytes saved: children come
 * out in reverse call order, attributes in call order.
 */
#include "reference/ElementWriters.h"
#include "reference/ScriptWriter.h"
#include "reference/XmlTree.h"

namespace qv::reference {

namespace {

// Every file has an options element, and most of its settings hold their defaults: names and
// values are made only for the settings that are written.
class OptionsElement {
public:
    OptionsElement(XmlTree& tree, XmlElement& element) : tree_(tree), element_(element) {}

    // The label goes through elementName only once the condition holds, so "One hit" costs nothing
    // until it is written as one_hit.
    void addAttributeIf(bool condition, const char* label, std::string_view value) {
        if (condition) {
            tree_.addAttribute(element_, elementName(label), value);
        }
    }

    void addNumberIf(bool condition, const char* label, std::int32_t value) {
        if (condition) {
            tree_.addAttribute(element_, elementName(label), decimalText(value));
        }
    }

    // Unconditional, for callers that have already tested the setting; the new element goes in
    // front of the children present.
    void prependText(const char* label, const wxString& text) {
        tree_.prependTextElement(element_, elementName(label), text);
    }

    void prependTextIf(bool condition, const char* label, const wxString& text) {
        if (condition) {
            prependText(label, text);
        }
    }

private:
    XmlTree& tree_;
    XmlElement& element_;
};

} // namespace

bool writeOptionsElement(const ScriptOptions& options, XmlTree& tree, XmlElement& parent) {
    OptionsElement element(tree, tree.prependElement(parent, "kt_qv_options"));
    // Being prepended first, the "Before Hit" text ends up as the last child; a backup path,
    // prepended last, becomes the first.
    element.prependTextIf(options.beforeHit != wxS("<"), "Before Hit", options.beforeHit);
    element.prependTextIf(options.afterHit != wxS(">"), "After Hit", options.afterHit);
    element.prependTextIf(options.linePrefix != ScriptOptions::defaults().linePrefix, "Line Prefix",
                          options.linePrefix);
    element.prependTextIf(options.binaryPrefix != ScriptOptions::defaults().binaryPrefix,
                          "Binary Prefix", options.binaryPrefix);

    // The output file's settings mean nothing without an output file, nor the backup flag
    // without a backup folder.
    if (!options.outputFile.empty()) {
        // From here on the file name is a child element while its two settings are attributes of
        // the options element itself, not of that child.
        element.prependText("Output_File", options.outputFile);
        element.addAttributeIf(options.appendToOutputFile, "Append to output file", "1");
        // Encoding 1 is the value left unwritten; 0 or 2 would be written as a number.
        element.addNumberIf(options.outputEncoding != 1, "Output Encoding", options.outputEncoding);
    }
    if (!options.backupPath.empty()) {
        element.prependText("Backup Path", options.backupPath);
        element.addAttributeIf(options.writeToBackupDir, "Write to Backup Dir", "1");
    }

    // A setting that is on by default is written as "0" when it is off, one that is off by default
    // as "1" when it is on. An absent attribute therefore stands for the default.
    element.addAttributeIf(!options.showFiles, "Show_Files", "0");
    element.addAttributeIf(options.showFilesWithoutHits, "Show Files Without Hits", "1");
    element.addAttributeIf(options.displayReplaceString, "Display Replace String", "1");
    element.addAttributeIf(!options.displayFileStats, "Display File Stats", "0");
    element.addAttributeIf(options.showFileDateAndSize, "Show File Date and Size", "1");
    element.addAttributeIf(!options.showProgressDialog, "Show Progress Dialog", "0");
    element.addAttributeIf(!options.processBinaryFiles, "Process Binary Files", "0");
    element.addAttributeIf(options.oneHit, "One hit", "1");
    element.addAttributeIf(options.keepFileTimeStamp, "Keep file time stamp", "1");
    element.addAttributeIf(options.showHitsOnOneLine, "Show Hits on one line", "1");
    // The literals in these conditions are the values left out: 512 adds no attribute, while 80
    // adds max_display_chars with the value "80".
    element.addNumberIf(options.maxDisplayChars != 512, "Max Display Chars",
                        options.maxDisplayChars);
    element.addNumberIf(options.maxRegExpr != 300, "Max Reg Expr", options.maxRegExpr);
    element.addNumberIf(options.bufferSize != 102400, "Buffer Size", options.bufferSize);
    element.addNumberIf(options.numBuffersToProcess != 0, "Num Buffers To Process",
                        options.numBuffersToProcess);
    element.addNumberIf(options.promptFlag != 0, "Prompt_flag", options.promptFlag);
    element.addNumberIf(options.replaceProcessing != 0, "Replace Processing",
                        options.replaceProcessing);
    return true;
}

} // namespace qv::reference
