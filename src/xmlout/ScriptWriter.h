#pragma once

#include "model/Expression.h"
#include "model/FileListEntry.h"
#include "model/ScriptOptions.h"

#include <wx/string.h>

namespace qv {

// Writes the script as an XML script file at `outputPath`: the options element (when `options`
// is given), one element per expression and one per file list entry. Returns whether the file
// was written.
bool writeScriptDocument(const wxString& outputPath, const ExpressionList& expressionList,
                         const FileList& fileList, const ScriptOptions* options);

} // namespace qv
