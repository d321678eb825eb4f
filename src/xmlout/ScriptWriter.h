#pragma once

#include "model/Expression.h"
#include "model/FileListEntry.h"
#include "model/ScriptOptions.h"
#include "platform/FileOutput.h"

#include <string>
#include <string_view>
#include <system_error>
#include <wx/string.h>

namespace qv {

// Writes the script as an XML script file, the file `output` names in its open folder: the
// options element (when `options` is given), one element per expression and one per file list
// entry. The file belongs to the input whose `inputAccess` is given (see replaceFileContents).
// Returns whether the file was written; on false an existing file of that name is left as it
// was, and `error` (when given) says why.
bool writeScriptDocument(const FolderEntry& output, const ExpressionList& expressionList,
                         const FileList& fileList, const ScriptOptions* options,
                         const FileAccess& inputAccess = FileAccess(),
                         std::error_code* error = nullptr);
// The same at `outputPath`, a native path.
bool writeScriptDocument(const wxString& outputPath, const ExpressionList& expressionList,
                         const FileList& fileList, const ScriptOptions* options,
                         const FileAccess& inputAccess = FileAccess(),
                         std::error_code* error = nullptr);

// The element or attribute name for a display label: ASCII letters lower-cased, blanks turned
// into underscores ("Show Hits on one line" gives "show_hits_on_one_line").
wxString makeElementName(const wxString& label);
// The same as UTF-8 bytes, for an ASCII label.
std::string elementName(std::string_view label);

} // namespace qv
