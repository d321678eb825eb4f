#pragma once

#include "platform/Host.h"

#include <cstdio>
#include <wx/string.h>

namespace qv {

// The converter's command: lists the files that `fileMask` names, converts each and prints one
// result line per file and the count to `out`. Returns the exit code, always 0.
int runBatch(const wxString& fileMask, Host& host, std::FILE* out);

// The usage line for a run without a mask; `programName` is printed as it came in.
void printUsage(const wxString& programName, std::FILE* out);

} // namespace qv
