/*
 * Turns one expression of the script model into a kt_qv_info element under a given parent: texts
 * become child elements, settings become attributes. A setting is written only when it differs
 * from the value that its absence stands for, so a plain expression yields just its search and
 * replacement texts.
 */
#include "reference/ElementWriters.h"
#include "reference/ScriptWriter.h"
#include "reference/XmlTree.h"

namespace qv::reference {

namespace {

void addAttributeIf(XmlTree& tree, XmlElement& element, bool condition, std::string_view name,
                    std::string_view value) {
    if (condition) {
        tree.addAttribute(element, name, value);
    }
}

} // namespace

bool writeExpressionElement(const Expression& expression, XmlTree& tree, XmlElement& parent) {
    // Made once: a script may hold hundreds of thousands of expressions.
    static const std::string kSearchString = elementName("Search_string");
    static const std::string kReplaceString = elementName("Replace_string");
    static const std::string kCaseSensitive = elementName("Case_sensitive");
    static const std::string kWholeWord = elementName("Whole Word");
    static const std::string kRegularExpression = elementName("Regular Expression");
    static const std::string kIgnoreWhitespace = elementName("Ignore Whitespace");
    static const std::string kHtmlMode = elementName("HTML Mode");

    // The reference is used up to the last attribute, so adding children must not move the
    // element.
    XmlElement& element = tree.prependElement(parent, "kt_qv_info");
    // Children are prepended, so they are added last to first: comment, search text, replacement
    // text is the resulting order.
    tree.prependTextElement(element, kReplaceString, expression.replaceText,
                            TextForm::CharacterReferences);
    tree.prependTextElement(element, kSearchString, expression.searchText,
                            TextForm::CharacterReferences);
    if (!expression.model.comment.empty()) {
        tree.prependTextElement(element, "comment", expression.model.comment);
    }

    // The one inverted flag: a case-sensitive expression gets no attribute, an insensitive one
    // gets "0".
    addAttributeIf(tree, element, !expression.model.caseSensitive, kCaseSensitive, "0");
    addAttributeIf(tree, element, expression.model.wholeWord, kWholeWord, "1");
    addAttributeIf(tree, element, expression.model.regularExpression, kRegularExpression, "1");
    addAttributeIf(tree, element, expression.model.ignoreWhitespace, kIgnoreWhitespace, "1");
    addAttributeIf(tree, element, expression.model.htmlMode, kHtmlMode, "1");
    addAttributeIf(tree, element, expression.model.ignored, "ignored", "1");
    // Counts of 0 and 1 leave no attribute; 3 gives repeat "3".
    if (expression.model.repeatCount > 1) {
        tree.addAttribute(element, "repeat", decimalText(expression.model.repeatCount));
    }
    // Zero or a negative operation is left out.
    if (expression.model.operation > 0) {
        tree.addAttribute(element, "operation", decimalText(expression.model.operation));
    }
    return true;
}

} // namespace qv::reference
