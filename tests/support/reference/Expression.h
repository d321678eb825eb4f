#pragma once

#include "model/Expression.h"

#include <memory>
#include <vector>
#include <wx/string.h>

namespace qv::reference {

// An expression as the reader held it before it streamed: its search and replacement texts as
// wide text. Its flags, repeat count, operation and comment are held as the model holds them, so
// the library's header parsing sets them.
struct Expression {
    Expression() = default;
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;

    wxString replaceText;
    wxString searchText;
    qv::Expression model;
};

using ExpressionList = std::vector<std::unique_ptr<Expression>>;

// Sets the operation of an expression whose whole search text is one of the markers that stand
// for adding the replacement block at the top of the file or appending it.
void applySpecialSearchText(Expression& expression);

} // namespace qv::reference
