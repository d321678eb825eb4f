#pragma once

#include "driver/ConvertFile.h"
#include "legacy/ReadFindings.h"

#include <vector>
#include <wx/string.h>

namespace qv {

// What the command says of one file, shared by its lines on standard error and the report.

// A piece of a message: text, or a path that has to reach the user as the file system names it.
struct MessagePiece {
    wxString text;
    bool isPath = false;
};

// Why a file was not converted: "nothing convertible found", "its output <path> was ...". A
// dry run's reasons tell what would be, never what was written.
std::vector<MessagePiece> reasonMessage(const ConvertResult& result, bool dryRun);

// What did not carry over, with the first example and how many more there were, up to four
// of them named.
wxString warningText(const Finding& finding);

// A name for the kind of a finding that stays the same from release to release.
const char* findingKindName(FindingKind kind);
// Those names, one per kind.
std::vector<const char*> findingKindNames();

} // namespace qv
