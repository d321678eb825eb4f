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

} // namespace

void printUsage(const char* programName, std::FILE* out) {
    std::fputs("Usage is: ", out);
    std::fputs(programName != nullptr ? programName : "", out);
    std::fputs(" <fileMask>\n", out);
}

int runBatch(const wxString& fileMask, Host& host, std::FILE* out) {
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
        return 0;
    }

    int converted = 0;
    for (const wxString& path : files) {
        const bool done = convertFile(path, host);
        printPath(path, out);
        std::fputs(done ? " was converted\n" : " could NOT be converted\n", out);
        std::fflush(out);
        if (done) {
            ++converted;
        }
    }
    if (converted > 0) {
        std::fprintf(out, "%d file(s) converted\n", converted);
    } else {
        std::fputs("No files were converted!\n", out);
    }
    return 0;
}

} // namespace qv
