/*
 * Recognises search texts that stand for a place in the file instead of text to find, and sets the
 * expression's operation accordingly. The search text itself stays unchanged, and an expression
 * that matches neither marker keeps the operation it had.
 */
#include "reference/Expression.h"

#include "legacy/AsciiCase.h"

#include <wx/translation.h>

namespace qv::reference {

namespace {

const char kAppendText[] =
    "This search string will not be used\nThe replace block will be appended to the file.";
const char kAddAtTopText[] =
    "This search string will not be used\nThe replace block will be added at the top of the file.";

// The long marker texts count both as the message catalogue gives them and as written.
bool isMarkerText(const wxString& searchText, const char* longText, const char* shortText) {
    // The long text must match exactly, while the short one ignores ASCII case, so "%%qvappend%%"
    // counts too.
    const wxString text(longText);
    return searchText == wxGetTranslation(text) || searchText == text ||
           sameIgnoringAsciiCase(searchText, shortText);
}

} // namespace

void applySpecialSearchText(Expression& expression) {
    if (isMarkerText(expression.searchText, kAppendText, "%%QVAPPEND%%")) {
        expression.model.operation = kOperationAppend;
    } else if (isMarkerText(expression.searchText, kAddAtTopText, "%%QVPREPEND%%")) {
        expression.model.operation = kOperationAddAtTop;
    }
}

} // namespace qv::reference
