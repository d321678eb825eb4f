#include "xmlout/ElementWriters.h"
#include "xmlout/ScriptWriter.h"
#include "xmlout/XmlTree.h"

namespace qv {

namespace {

void addAttributeIf(XmlTree& tree, XmlElement& element, bool condition, std::string_view name,
                    std::string_view value) {
    if (condition) {
        tree.addAttribute(element, name, value);
    }
}

} // namespace

void writeExpressionElement(const Expression& expression, XmlTree& tree, XmlElement& parent) {
    // Made once: a script may hold hundreds of thousands of expressions.
    static const std::string kSearchString = elementName("Search_string");
    static const std::string kReplaceString = elementName("Replace_string");
    static const std::string kCaseSensitive = elementName("Case_sensitive");
    static const std::string kWholeWord = elementName("Whole Word");
    static const std::string kRegularExpression = elementName("Regular Expression");
    static const std::string kIgnoreWhitespace = elementName("Ignore Whitespace");
    static const std::string kHtmlMode = elementName("HTML Mode");

    XmlElement& element = tree.prependElement(parent, "kt_qv_info");
    // The texts are saved from the expression as they are written, not copied into the tree.
    tree.prependUnsavedTextElement(element, kReplaceString, expression.replaceText,
                                   TextForm::CharacterReferences);
    tree.prependUnsavedTextElement(element, kSearchString, expression.searchText,
                                   TextForm::CharacterReferences);
    if (!expression.comment.empty()) {
        tree.prependTextElement(element, "comment", expression.comment);
    }

    addAttributeIf(tree, element, !expression.caseSensitive, kCaseSensitive, "0");
    addAttributeIf(tree, element, expression.wholeWord, kWholeWord, "1");
    addAttributeIf(tree, element, expression.regularExpression, kRegularExpression, "1");
    addAttributeIf(tree, element, expression.ignoreWhitespace, kIgnoreWhitespace, "1");
    addAttributeIf(tree, element, expression.htmlMode, kHtmlMode, "1");
    addAttributeIf(tree, element, expression.ignored, "ignored", "1");
    if (expression.repeatCount > 1) {
        tree.addAttribute(element, "repeat", decimalText(expression.repeatCount));
    }
    if (expression.operation > 0) {
        tree.addAttribute(element, "operation", decimalText(expression.operation));
    }
}

} // namespace qv
