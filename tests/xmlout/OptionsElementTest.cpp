/*
 * Checks how ScriptOptions are saved as the options element, which carries only what differs from
 * the defaults. One test sets many options at once and compares with a stored document; the other
 * runs a table in which each case changes a fresh ScriptOptions through a small function and
 * states the exact element expected. Texts become child elements and flags and numbers become
 * attributes, both in an order fixed by the writer and not by the assignments.
 */
#include "XmlOutTest.h"
#include "xmlout/ElementWriters.h"

#include <functional>
#include <gtest/gtest.h>

namespace qv {
namespace {

using test::documentWith;
using test::renderRootWith;

std::string renderOptions(const ScriptOptions& options) {
    return renderRootWith(
        [&](XmlTree& tree, XmlElement& root) { writeOptionsElement(options, tree, root); });
}

TEST(OptionsElement, EveryChildAndAttributeInOrder) {
    ScriptOptions options;
    options.beforeHit = "<b>";
    options.afterHit = "</b>";
    options.linePrefix = "Line %5ld: ";
    options.binaryPrefix = "@%lx ";
    options.outputFile = "out.txt";
    options.appendToOutputFile = true;
    options.outputEncoding = 2;
    options.backupPath = "C:\\Backup & Old\\";
    options.writeToBackupDir = true;
    // Flags that are on by default have to be switched off to show up in the file, so the values
    // here are a mix of true and false.
    options.showFiles = false;
    options.showFilesWithoutHits = true;
    options.displayReplaceString = true;
    options.displayFileStats = false;
    options.showFileDateAndSize = true;
    options.showProgressDialog = false;
    options.processBinaryFiles = false;
    options.oneHit = true;
    options.keepFileTimeStamp = true;
    options.showHitsOnOneLine = true;
    options.maxDisplayChars = 80;
    options.maxRegExpr = 1000;
    options.bufferSize = 32768;
    options.numBuffersToProcess = 4;
    options.promptFlag = -1;
    options.replaceProcessing = 3;
    EXPECT_EQ(renderOptions(options), test::golden("options_full.qvk"));
}

TEST(OptionsElement, SettingsAreWrittenOnlyAwayFromTheirDefaults) {
    struct Case {
        const char* name;
        std::function<void(ScriptOptions&)> change;
        std::string saved;
    };
    // With nothing changed the element is still written, as a bare empty tag. An empty text is not
    // the same as an unset one: the hit mark's default is not empty, so clearing it writes an
    // empty pair of tags, whereas an empty output file is the default and writes nothing.
    const Case cases[] = {
        {"defaults", [](ScriptOptions&) {}, "\n    <kt_qv_options/>"},
        {"settings that are not written here",
         [](ScriptOptions& o) {
             // None of these reach the options element. Subfolders, sorting and the filter are
             // saved with each file list entry instead.
             o.unzipDir = "/elsewhere";
             o.scriptLoop = 5;
             o.countAcrossFiles = true;
             o.searchSubdir = true;
             o.sortFileNames = 3;
             o.sortAscending = false;
             o.filter.minSize = 10;
         },
         "\n    <kt_qv_options/>"},
        {"output settings without an output file",
         [](ScriptOptions& o) {
             // These three depend on a path being set. With no output file and no backup path,
             // they leave no trace even though they differ from their defaults.
             o.appendToOutputFile = true;
             o.outputEncoding = 2;
             o.writeToBackupDir = true;
         },
         "\n    <kt_qv_options/>"},
        {"output file with default settings", [](ScriptOptions& o) { o.outputFile = "o"; },
         "\n    <kt_qv_options>\n        <output_file>o</output_file>\n    </kt_qv_options>"},
        {"empty before hit", [](ScriptOptions& o) { o.beforeHit = ""; },
         "\n    <kt_qv_options>\n        <before_hit></before_hit>\n    </kt_qv_options>"},
        {"hit marks compared with case",
         [](ScriptOptions& o) {
             o.beforeHit = "[";
             o.afterHit = "]";
         },
         "\n    <kt_qv_options>\n        <after_hit>]</after_hit>\n        "
         "<before_hit>[</before_hit>\n    </kt_qv_options>"},
        // Each prefix is compared with its own default.
        {"each prefix holding the other's default",
         [](ScriptOptions& o) {
             // Swapping the two defaults catches a check that accepts either default for either
             // prefix, which would wrongly leave both out.
             o.linePrefix = ScriptOptions::defaults().binaryPrefix;
             o.binaryPrefix = ScriptOptions::defaults().linePrefix;
         },
         "\n    <kt_qv_options>\n        <binary_prefix>Line %3ld - </binary_prefix>\n        "
         "<line_prefix>Offset 0x%-6lx - </line_prefix>\n    </kt_qv_options>"},
        {"prefix differing only in case", [](ScriptOptions& o) { o.linePrefix = "line %3ld - "; },
         "\n    <kt_qv_options>\n        <line_prefix>line %3ld - </line_prefix>\n    "
         "</kt_qv_options>"},
        {"two flags keep the table order",
         [](ScriptOptions& o) {
             // Assigned in the reverse of the saved order: show_files still comes before one_hit.
             o.oneHit = true;
             o.showFiles = false;
         },
         "\n    <kt_qv_options show_files=\"0\" one_hit=\"1\"/>"},
        // Any value but the default is written, on either side of it.
        {"numbers one below their defaults",
         [](ScriptOptions& o) {
             // The defaults are 512, 300 and 102400 for the first three and 0 for the others.
             // Negative values are written too, unlike the repeat count of an expression, which is
             // dropped below its default.
             o.maxDisplayChars = 511;
             o.maxRegExpr = 299;
             o.bufferSize = 102399;
             o.numBuffersToProcess = -1;
             o.promptFlag = -1;
             o.replaceProcessing = -1;
         },
         "\n    <kt_qv_options max_display_chars=\"511\" max_reg_expr=\"299\" "
         "buffer_size=\"102399\" num_buffers_to_process=\"-1\" prompt_flag=\"-1\" "
         "replace_processing=\"-1\"/>"},
        {"numbers one above their defaults",
         [](ScriptOptions& o) {
             // Together with the case before, this shows the comparison is for inequality, not for
             // greater or less.
             o.maxDisplayChars = 513;
             o.maxRegExpr = 301;
             o.bufferSize = 102401;
             o.numBuffersToProcess = 1;
             o.promptFlag = 1;
             o.replaceProcessing = 1;
         },
         "\n    <kt_qv_options max_display_chars=\"513\" max_reg_expr=\"301\" "
         "buffer_size=\"102401\" num_buffers_to_process=\"1\" prompt_flag=\"1\" "
         "replace_processing=\"1\"/>"},
        {"extreme numbers",
         [](ScriptOptions& o) {
             // Both ends of the 32-bit range must come out in full, including the sign.
             o.bufferSize = 2147483647;
             o.promptFlag = -2147483647 - 1;
         },
         "\n    <kt_qv_options buffer_size=\"2147483647\" prompt_flag=\"-2147483648\"/>"},
    };
    for (const Case& c : cases) {
        // A new object for each case, since a setting left over from the case before would add an
        // attribute to the expected text.
        ScriptOptions options;
        c.change(options);
        EXPECT_EQ(renderOptions(options), documentWith(c.saved)) << c.name;
    }
}

} // namespace
} // namespace qv
