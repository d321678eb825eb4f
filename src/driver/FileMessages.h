#pragma once

#include "driver/ConvertFile.h"
#include "legacy/ReadFindings.h"
#include "platform/FolderListing.h"

#include <array>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>
#include <wx/string.h>

namespace qv {

// Every line the command writes about its run. Those of its own on standard error begin with
// kMessagePrefix; standard output tells of each file and, at the end, the count. Each is built
// whole, to be written at once (see writeLine).

// What begins each of the command's own lines on standard error.
inline constexpr std::string_view kMessagePrefix = "qvconvert: ";
// Where a line that shows the command was not understood points to.
inline constexpr std::string_view kSeeHelp = "see qvconvert --help";

// kMessagePrefix and `text`.
std::string messageLine(std::string_view text);
// The line on standard error that points to the help after a line that shows the command was
// not understood ("Usage is: ...", "No files found for: ...").
std::string seeHelpLine();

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

// The lines of one file: on standard output whether it was converted ("<input> was converted",
// with " to <output>" when `namesOutput`), on standard error why not ("qvconvert: <input>:
// <reason>") or each warning ("qvconvert: warning: <input>: <warning>").
std::string resultLine(const wxString& inputPath, const ConvertResult& result, bool dryRun,
                       bool namesOutput);
std::string reasonLine(const wxString& inputPath, const ConvertResult& result, bool dryRun);
std::string warningLine(const wxString& inputPath, const Finding& finding);

// The lines of the listing: a folder that cannot be listed; on standard output, a mask that
// matched no file, with what was searched; the hints after it, for a folder named as a mask
// (`folder`, ending in a separator, is the folder meant) and for a hidden file named whole.
std::string listingFailureLine(const wxString& folder, ListingFailure failure,
                               const std::error_code& error);
std::string noFilesLine(const wxString& searched);
std::string folderAsMaskHint(const wxString& fileMask, const wxString& folder);
std::string hiddenFileHint(const wxString& path);

// What the run cannot do without: the tables of a code page, the output folder, the report
// (also once a line of it could not be written), standard output.
std::string codePageUnreadableLine(unsigned codePage);
std::string outputFolderFailureLine(const wxString& path, const std::error_code& error);
std::string reportFailureLine(const wxString& path, const wxString& reason);
std::string standardOutputFailureLine(const std::error_code& error);

// What a run came to, for its closing lines.
struct RunCounts {
    int converted = 0;
    // Of the files converted, those with warnings, and how many of them have each kind.
    int withWarnings = 0;
    std::array<int, kFindingKindCount> filesWithKind{};
    int notConverted = 0;
    int passedOver = 0;
};

// The count on standard output that ends a run: "3 file(s) converted", "No files were
// converted!", "Interrupted: 2 file(s) converted".
std::string countLine(const RunCounts& counts, bool dryRun, bool interrupted);
// The closing line on standard error: how many were converted, with warnings of each kind, not
// converted and skipped ("qvconvert: 8 converted, 2 of them with warnings (2 unknown flag
// letter), 1 not converted").
std::string summaryLine(const RunCounts& counts, bool dryRun);

} // namespace qv
