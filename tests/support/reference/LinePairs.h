#pragma once

#include "reference/Expression.h"

#include <cstddef>

namespace qv::reference {

// Reads a script without sections from its bytes: each non-empty line in search position and
// the line after it make one expression, appended to `expressions`. Lines end at CR LF, LF or
// CR. A byte-order mark selects the Unicode form of the text; without one, text that is all
// well-formed UTF-8 is read as UTF-8 and any other in `ansiCodePage`. Returns false, adding
// nothing, when the text holds a NUL character: a binary file is no list of lines.
// `ansiTextRead` (when given) tells whether the text was read in `ansiCodePage`.
bool readLinePairs(const char* data, std::size_t length, unsigned ansiCodePage,
                   ExpressionList& expressions, bool* ansiTextRead = nullptr);

} // namespace qv::reference
