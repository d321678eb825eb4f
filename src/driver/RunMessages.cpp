/*
 * Builds the texts of a run's own lines and returns them whole, without a line end; nothing is
 * written here. Lines for standard error start from messageLine, while the no-files line and the
 * count, meant for standard output, carry no prefix. Paths are added through appendPath and system
 * reasons through appendText, so a new line should keep the two apart. The closing lines depend
 * only on RunCounts and the flags passed in.
 */
#include "driver/FileMessages.h"
#include "platform/CommandForms.h"
#include "platform/Console.h"

#include <algorithm>
#include <cstddef>

// The lines of a run as a whole: its listing, what it cannot do without, and its closing lines.
namespace qv {

std::string messageLine(std::string_view text) {
    std::string line(kMessagePrefix);
    line += text;
    return line;
}

std::string seeHelpLine() {
    return messageLine(kSeeHelp);
}

std::string listingFailureLine(const wxString& folder, ListingFailure failure,
                               const std::error_code& error) {
    // An empty text leaves just the prefix, so that the path can be added by appendPath rather
    // than as plain text.
    std::string line = messageLine("");
    appendPath(line, folder);
    if (failure == ListingFailure::NoSuchFolder) {
        line += ": no such folder";
    } else {
        line += ": cannot be listed: ";
        appendText(line, error.message());
    }
    return line;
}

std::string noFilesLine(const wxString& searched) {
    std::string line = "No files found for: ";
    appendPath(line, searched);
    return line;
}

std::string folderAsMaskHint(const wxString& fileMask, const wxString& folder) {
    std::string line = messageLine("");
    appendPath(line, fileMask);
    line += " is a folder: to convert its files use ";
    appendPath(line, quotedForShell(folder + "*.txt"));
    line += " or ";
    appendPath(line, quotedFolderForShell(folder));
    return line;
}

std::string hiddenFileHint(const wxString& path) {
    std::string line = messageLine("");
    appendPath(line, path);
    line += " is hidden, and hidden files are not converted: ";
    appendPath(line, howToUnhide(path));
    return line;
}

std::string codePageUnreadableLine(unsigned codePage) {
    return messageLine("code page " + std::to_string(codePage) + " cannot be read on this system");
}

std::string outputFolderFailureLine(const wxString& path, const std::error_code& error) {
    std::string line = messageLine("");
    appendPath(line, path);
    line += ": cannot be the output folder: ";
    appendText(line, error.message());
    return line;
}

std::string reportFailureLine(const wxString& path, const wxString& reason) {
    std::string line = messageLine("");
    appendPath(line, path);
    line += ": cannot write the report: ";
    appendText(line, reason);
    return line;
}

std::string standardOutputFailureLine(const std::error_code& error) {
    std::string line = messageLine("cannot write to standard output: ");
    appendText(line, error.message());
    return line;
}

std::string countLine(const RunCounts& counts, bool dryRun, bool interrupted) {
    const std::string count = std::to_string(counts.converted);
    // Tested first, so an interrupted run says so even with nothing converted: "Interrupted: 0
    // file(s) converted".
    if (interrupted) {
        return "Interrupted: " + count + " file(s) " +
               (dryRun ? "would be converted" : "converted");
    }
    // A dry run with none gives "0 file(s) would be converted"; the other wording for zero is kept
    // for real runs.
    return dryRun                 ? count + " file(s) would be converted"
           : counts.converted > 0 ? count + " file(s) converted"
                                  : "No files were converted!";
}

std::string summaryLine(const RunCounts& counts, bool dryRun) {
    std::string line = messageLine(std::to_string(counts.converted) +
                                   (dryRun ? " would be converted" : " converted"));
    if (counts.withWarnings > 0) {
        // The kinds most files have first; those of as many files in the order of their table.
        std::vector<std::size_t> kinds;
        // Kinds no file has are left out; the index is the FindingKind value, cast back for its
        // name below.
        for (std::size_t kind = 0; kind < counts.filesWithKind.size(); ++kind) {
            if (counts.filesWithKind[kind] > 0) {
                kinds.push_back(kind);
            }
        }
        // Stable, so ties keep index order: counts 1, 3, 3 give the kinds 1, 2, 0.
        std::stable_sort(kinds.begin(), kinds.end(), [&counts](std::size_t a, std::size_t b) {
            return counts.filesWithKind[a] > counts.filesWithKind[b];
        });
        // The figures in brackets count files per kind, so a file with two kinds is in both and
        // they can add up to more than this total.
        line += ", " + std::to_string(counts.withWarnings) + " of them with warnings (";
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            line += (i == 0 ? "" : ", ") + std::to_string(counts.filesWithKind[kinds[i]]) + " " +
                    findingKindName(static_cast<FindingKind>(kinds[i]));
        }
        line += ")";
    }
    if (counts.notConverted > 0) {
        line += ", " + std::to_string(counts.notConverted) +
                (dryRun ? " would not be converted" : " not converted");
    }
    if (counts.passedOver > 0) {
        line += ", " + std::to_string(counts.passedOver) + " skipped";
    }
    return line;
}

} // namespace qv
