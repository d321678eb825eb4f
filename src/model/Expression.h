#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>
#include <wx/string.h>

namespace qv {

// Values of Expression::operation.
enum : std::int32_t {
    kOperationReplace = 0,
    kOperationAddAtTop = 1,
    kOperationAppend = 2,
};

// One find-and-replace step of a script. Expressions are created one at a time by the reader
// and are never copied: lists own them through unique_ptr and hand them over by moving.
struct Expression {
    Expression() = default;
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;
    Expression& operator=(Expression&&) = default;

    // The texts as UTF-8, as decoded from the script: a text may be long, and stays in this form
    // up to the saved document.
    std::string replaceText;
    std::string searchText;
    bool caseSensitive = true;
    bool wholeWord = false;
    bool regularExpression = false;
    bool ignoreWhitespace = false;
    bool htmlMode = false;
    bool ignored = false;
    std::int32_t operation = kOperationReplace;
    std::int32_t repeatCount = 1;
    wxString comment;

    // Everything but the two texts, to compare and to copy as one.
    auto settings() {
        return std::tie(caseSensitive, wholeWord, regularExpression, ignoreWhitespace, htmlMode,
                        ignored, operation, repeatCount, comment);
    }
    auto settings() const {
        return std::tie(caseSensitive, wholeWord, regularExpression, ignoreWhitespace, htmlMode,
                        ignored, operation, repeatCount, comment);
    }

    // Back to a new expression's values; the texts keep their room. Runs once an expression, so
    // the settings are copied from one kept expression rather than from a new one each time.
    void reset() {
        static const Expression kNew;
        replaceText.clear();
        searchText.clear();
        settings() = kNew.settings();
    }
};

using ExpressionList = std::vector<std::unique_ptr<Expression>>;

} // namespace qv
