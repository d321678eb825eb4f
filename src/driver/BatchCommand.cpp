#include "driver/BatchCommand.h"

#include "driver/ConvertFile.h"
#include "platform/Console.h"
#include "platform/FolderListing.h"

#include <algorithm>
#include <utility>
#include <vector>
#include <wx/filefn.h>
#include <wx/filename.h>

namespace qv {

namespace {

// Long examples are cut: a warning line should stay a line.
wxString shortened(const wxString& example) {
    constexpr std::size_t kMostCharacters = 60;
    return example.length() <= kMostCharacters ? example
                                               : example.Left(kMostCharacters - 3) + "...";
}

// "qvconvert: <input>: " or "qvconvert: warning: <input>: ".
std::string lineStart(const char* kind, const wxString& inputPath) {
    std::string line = "qvconvert: ";
    line += kind;
    appendPath(line, inputPath);
    line += ": ";
    return line;
}

void printReason(const wxString& inputPath, const ConvertResult& result, std::FILE* err) {
    std::string line = lineStart("", inputPath);
    switch (result.failure) {
    case ConvertFailure::None:
        break;
    case ConvertFailure::AlreadyXml:
        line += "an XML script already, never overwritten";
        break;
    case ConvertFailure::WrittenEarlier:
        line += "its output ";
        appendPath(line, result.outputPath);
        line += " was already written for ";
        appendPath(line, result.earlierInput);
        line += " in this run";
        break;
    case ConvertFailure::CannotRead:
        line += "cannot be read: ";
        appendText(line, result.error.message());
        break;
    case ConvertFailure::Binary:
        line += "a binary file, no script (its text holds a NUL character)";
        break;
    case ConvertFailure::NothingFound:
        line += "nothing convertible found";
        break;
    case ConvertFailure::CannotWrite:
        line += "cannot write ";
        appendPath(line, result.outputPath);
        line += ": ";
        appendText(line, result.error.message());
        break;
    }
    writeLine(err, line);
}

void printWarning(const wxString& inputPath, const Finding& finding, std::FILE* err) {
    const wxString example = shortened(finding.example);
    wxString text;
    switch (finding.kind) {
    case FindingKind::SettingWithoutPlace:
        text = "not carried over, the XML script has no place for it: " + example;
        break;
    case FindingKind::UnknownOptionKey:
        text = "options line with an unknown key skipped: " + example;
        break;
    case FindingKind::ValueNotAsWritten:
        text = "option value not read as written: " + example;
        break;
    case FindingKind::UnknownFlagLetter:
        text = "unknown flag letter ignored: " + example;
        break;
    case FindingKind::ReadAsLinePairs:
        text = "no sections found: read as " + finding.example + " search/replacement pair" +
               (finding.example == "1" ? "" : "s");
        break;
    case FindingKind::Utf8WithoutMark:
        text = "UTF-8 text without a byte-order mark, read in code page " + finding.example +
               "; --utf8 reads it as UTF-8";
        break;
    }
    if (finding.count > 1) {
        text += " (and " + std::to_string(finding.count - 1) + " more)";
    }
    std::string line = lineStart("warning: ", inputPath);
    appendText(line, text);
    writeLine(err, line);
}

// The files in name order, letter case ignored, as Windows lists a folder of an NTFS drive: two
// runs over the same folder print the same lines, whatever order the system returns.
wxArrayString inNameOrder(const wxArrayString& files) {
    std::vector<std::pair<wxString, const wxString*>> keyed;
    keyed.reserve(files.size());
    for (const wxString& path : files) {
        keyed.emplace_back(path.Upper(), &path);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first);
        return order != 0 ? order < 0 : a.second->compare(*b.second) < 0;
    });
    wxArrayString sorted;
    sorted.reserve(files.size());
    for (const auto& entry : keyed) {
        sorted.push_back(*entry.second);
    }
    return sorted;
}

} // namespace

int runBatch(const wxString& fileMask, const BatchSettings& settings, Host& host, std::FILE* out,
             std::FILE* err) {
    const wxUniChar separator = wxFileName::GetPathSeparator();
    wxString folder;
    wxString mask;
    const int split = fileMask.Find(separator, true);
    if (split == wxNOT_FOUND) {
        folder = wxGetCwd();
        mask = fileMask;
    } else {
        folder = fileMask.Left(static_cast<std::size_t>(split));
        mask = fileMask.Mid(static_cast<std::size_t>(split) + 1);
    }

    const wxArrayString files = inNameOrder(listMatchingFiles(folder, mask));
    if (files.empty()) {
        std::string line = "No files found for: ";
        appendPath(line, folder + separator + mask);
        writeLine(out, line);
        // A folder named without a separator after it was taken for a mask.
        if (!mask.empty() && wxDirExists(fileMask)) {
            std::string hint = "qvconvert: ";
            appendPath(hint, fileMask);
            hint += " is a folder: to convert its files use '";
            appendPath(hint, fileMask + separator + "*.txt");
            hint += "' or '";
            appendPath(hint, fileMask + separator);
            hint += "'";
            writeLine(err, hint);
        }
        return kExitNotAllConverted;
    }

    ConvertSettings convertSettings;
    convertSettings.readUnmarkedUtf8 = settings.readUnmarkedUtf8;
    RunOutputs runOutputs;
    int converted = 0;
    bool allConverted = true;
    for (const wxString& path : files) {
        const ConvertResult result = convertFile(path, host, convertSettings, &runOutputs);
        std::string line;
        appendPath(line, path);
        line += result.converted() ? " was converted" : " could NOT be converted";
        writeLine(out, line);
        // The lines on standard error follow the file's line, also on one terminal.
        std::fflush(out);
        if (result.converted()) {
            ++converted;
            if (!settings.quiet) {
                for (const Finding& finding : result.findings.list()) {
                    printWarning(path, finding, err);
                }
            }
        } else {
            printReason(path, result, err);
            allConverted = allConverted && result.failure == ConvertFailure::AlreadyXml;
        }
    }
    if (converted > 0) {
        std::fprintf(out, "%d file(s) converted\n", converted);
    } else {
        std::fputs("No files were converted!\n", out);
    }
    return allConverted ? kExitSuccess : kExitNotAllConverted;
}

} // namespace qv
