#include "driver/BatchCommand.h"

#include "driver/ConvertFile.h"
#include "platform/FolderListing.h"

#include <cwchar>
#include <string>
#include <wx/filefn.h>
#include <wx/filename.h>

namespace qv {

namespace {

// Writes the text in the user's character set; a character that set cannot show becomes "?",
// so one odd file name does not silence the rest of the run.
void printText(const wxString& text, std::FILE* out) {
    std::string line;
    line.reserve(text.length());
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
    std::fwrite(line.data(), 1, line.size(), out);
}

// A path goes out as the bytes the file system knows it by, so that every name can be found
// again from the line, also one that is not valid in the user's character set.
void printPath(const wxString& path, std::FILE* out) {
    const wxCharBuffer bytes = path.fn_str();
    if (bytes.length() == 0 && !path.empty()) {
        printText(path, out);
        return;
    }
    std::fwrite(bytes.data(), 1, bytes.length(), out);
}

// Long examples are cut: a warning line should stay a line.
wxString shortened(const wxString& example) {
    constexpr std::size_t kMostCharacters = 60;
    return example.length() <= kMostCharacters ? example
                                               : example.Left(kMostCharacters - 3) + "...";
}

// "qvconvert: <input>: " or "qvconvert: warning: <input>: ".
void printLineStart(const char* kind, const wxString& inputPath, std::FILE* err) {
    std::fputs("qvconvert: ", err);
    std::fputs(kind, err);
    printPath(inputPath, err);
    std::fputs(": ", err);
}

void printReason(const wxString& inputPath, const ConvertResult& result, std::FILE* err) {
    printLineStart("", inputPath, err);
    switch (result.failure) {
    case ConvertFailure::None:
        break;
    case ConvertFailure::AlreadyXml:
        std::fputs("an XML script already, never overwritten", err);
        break;
    case ConvertFailure::WrittenEarlier:
        std::fputs("its output ", err);
        printPath(result.outputPath, err);
        std::fputs(" was already written for ", err);
        printPath(result.earlierInput, err);
        std::fputs(" in this run", err);
        break;
    case ConvertFailure::CannotRead:
        std::fputs("cannot be read: ", err);
        printText(result.error.message(), err);
        break;
    case ConvertFailure::Binary:
        std::fputs("a binary file, no script (its text holds a NUL character)", err);
        break;
    case ConvertFailure::NothingFound:
        std::fputs("nothing convertible found", err);
        break;
    case ConvertFailure::CannotWrite:
        std::fputs("cannot write ", err);
        printPath(result.outputPath, err);
        std::fputs(": ", err);
        printText(result.error.message(), err);
        break;
    }
    std::fputs("\n", err);
}

void printWarning(const wxString& inputPath, const Finding& finding, std::FILE* err) {
    printLineStart("warning: ", inputPath, err);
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
    printText(text + "\n", err);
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
        std::fputs("No files found for: ", out);
        printPath(folder + separator + mask, out);
        std::fputs("\n", out);
        return kExitNotAllConverted;
    }

    ConvertSettings convertSettings;
    convertSettings.readUnmarkedUtf8 = settings.readUnmarkedUtf8;
    RunOutputs runOutputs;
    int converted = 0;
    bool allConverted = true;
    for (const wxString& path : files) {
        const ConvertResult result = convertFile(path, host, convertSettings, &runOutputs);
        printPath(path, out);
        std::fputs(result.converted() ? " was converted\n" : " could NOT be converted\n", out);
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
