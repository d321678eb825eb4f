#pragma once

#include "model/FileListEntry.h"
#include "model/ScriptOptions.h"
#include "reference/Expression.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv::reference {

// The file list as the converter held it before it kept entries compactly.
using FileList = std::vector<std::unique_ptr<FileListEntry>>;

// The bytes of the XML script file for a script, as the converter wrote it before it streamed:
// the whole tree is built in memory first (the options element when `options` is given, one
// element per expression and one per file list entry), then saved.
std::string scriptDocument(const ExpressionList& expressionList, const FileList& fileList,
                           const ScriptOptions* options);

// The element or attribute name for an ASCII display label: letters lower-cased, blanks turned
// into underscores ("Show Hits on one line" gives "show_hits_on_one_line").
std::string elementName(std::string_view label);

} // namespace qv::reference
