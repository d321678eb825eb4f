#pragma once

#include "platform/Host.h"

#include <cstdio>
#include <wx/string.h>

namespace qv {

// Exit statuses of the command. Success: every listed file was converted (or help or the
// version was asked for).
inline constexpr int kExitSuccess = 0;
// A listed file was not converted, no file matched, or the folder could not be listed.
inline constexpr int kExitNotAllConverted = 1;
// The command line cannot be used.
inline constexpr int kExitUsage = 2;

struct BatchSettings {
    // No warnings about what did not carry over; the reasons for failures are still given.
    bool quiet = false;
    // Read scripts without a byte-order mark that are all well-formed UTF-8 as UTF-8.
    bool readUnmarkedUtf8 = false;
};

// The converter's command: lists the files that `fileMask` names, converts each and prints one
// result line per file and the count to `out`; why a file was not converted, and what did not
// carry over from one that was, go to `err`. Returns the exit status: kExitSuccess when
// every listed file was converted (a qvk file that is only passed over does not count),
// kExitNotAllConverted otherwise.
int runBatch(const wxString& fileMask, const BatchSettings& settings, Host& host, std::FILE* out,
             std::FILE* err);

} // namespace qv
