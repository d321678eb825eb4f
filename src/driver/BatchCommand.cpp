#include "driver/BatchCommand.h"

#include "driver/ConvertFile.h"
#include "platform/FolderListing.h"

#include <cwchar>
#include <string>
#include <wx/filefn.h>
#include <wx/filename.h>

namespace qv {

namespace {

// Appends the text in the user's character set; a character that set cannot show becomes "?",
// so one odd file name does not silence the rest of the run.
void appendText(const wxString& text, std::string& line) {
    line.reserve(line.size() + text.length());
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (wxUniChar character : text) {
        const auto c = static_cast<wchar_t>(character.GetValue());
        // ASCII is the same in every character set the C library offers.
        if (c > 0 && c < 0x80) {
            line += static_cast<char>(c);
            continue;
        }
        std::size_t length = std::wcrtomb(bytes, c, &state);
        if (length == static_cast<std::size_t>(-1)) {
            state = std::mbstate_t{};
            line += '?';
        } else {
            line.append(bytes, length);
        }
    }
}

// A path goes out as the bytes the file system knows it by, so that every name can be found
// again from the line, also one that is not valid in the user's character set.
void appendPath(const wxString& path, std::string& line) {
    const wxCharBuffer bytes = path.fn_str();
    if (bytes.length() == 0 && !path.empty()) {
        appendText(path, line);
        return;
    }
    line.append(bytes.data(), bytes.length());
}

// One write for each line: standard error is not buffered.
void writeLine(std::string& line, std::FILE* out) {
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
}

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
    appendPath(inputPath, line);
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
        appendPath(result.outputPath, line);
        line += " was already written for ";
        appendPath(result.earlierInput, line);
        line += " in this run";
        break;
    case ConvertFailure::CannotRead:
        line += "cannot be read: ";
        appendText(result.error.message(), line);
        break;
    case ConvertFailure::Binary:
        line += "a binary file, no script (its text holds a NUL character)";
        break;
    case ConvertFailure::NothingFound:
        line += "nothing convertible found";
        break;
    case ConvertFailure::CannotWrite:
        line += "cannot write ";
        appendPath(result.outputPath, line);
        line += ": ";
        appendText(result.error.message(), line);
        break;
    }
    writeLine(line, err);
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
    appendText(text, line);
    writeLine(line, err);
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

    const wxArrayString files = listMatchingFiles(folder, mask);
    if (files.empty()) {
        std::string line = "No files found for: ";
        appendPath(folder + separator + mask, line);
        writeLine(line, out);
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
        appendPath(path, line);
        line += result.converted() ? " was converted" : " could NOT be converted";
        writeLine(line, out);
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
