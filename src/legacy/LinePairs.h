#pragma once

#include "model/Expression.h"

#include <wx/string.h>

namespace qv {

// Reads a script without sections: each non-empty line in search position and the line after
// it make one expression, appended to `expressions`. The text's form comes from its byte-order
// mark. A file that cannot be read adds nothing.
void readLinePairs(const wxString& path, ExpressionList& expressions);

} // namespace qv
