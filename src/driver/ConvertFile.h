#pragma once

#include "platform/Host.h"

#include <wx/string.h>

namespace qv {

// The XML script's path for an input: the same folder and base name, the extension "qvk".
wxString makeOutputPath(const wxString& inputPath);

// Converts one legacy script into an XML script beside it. Returns whether the XML file was
// written; a script with nothing to convert, or an input that is itself a qvk file, is not.
bool convertFile(const wxString& inputPath, Host& host);

} // namespace qv
