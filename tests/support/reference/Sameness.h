#pragma once

#include "platform/Host.h"
#include "reference/ConvertFile.h"

#include <string>
#include <wx/string.h>

namespace qv::reference {

// Writes `bytes` to the file at `scriptPath` (a native path whose name does not end in ".qvk"),
// converts it with the converter and compares the result with the reference conversion of the
// same bytes: the verdict, the findings, the header lines and the bytes of the document, which
// must be there exactly when the script converts. Returns what differs, empty when nothing does.
//
// One difference is deliberate: a file in which the sectioned scan finds nothing is binary as
// soon as its text holds a NUL, also when it has header lines whose sections are empty, which the
// reference calls EmptySections.
std::string differenceFromReference(const std::string& bytes, const wxString& scriptPath,
                                    Host& host, const Settings& settings);

} // namespace qv::reference
