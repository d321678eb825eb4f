#pragma once

#include "model/Expression.h"
#include "model/FileListEntry.h"
#include "model/ScriptOptions.h"

#include <string>
#include <string_view>
#include <system_error>
#include <wx/string.h>

namespace qv {

// Writes the script as an XML script file at `outputPath`: the options element (when `options`
// is given), one element per expression and one per file list entry. Returns whether the file
// was written; on false an existing file at `outputPath` is left as it was, and `error` (when
// given) says why.
bool writeScriptDocument(const wxString& outputPath, const ExpressionList& expressionList,
                         const FileList& fileList, const ScriptOptions* options,
                         std::error_code* error = nullptr);

// The element or attribute name for a display label: ASCII letters lower-cased, blanks turned
// into underscores ("Show Hits on one line" gives "show_hits_on_one_line").
wxString makeElementName(const wxString& label);
// The same as UTF-8 bytes, for an ASCII label.
std::string elementName(std::string_view label);

} // namespace qv
