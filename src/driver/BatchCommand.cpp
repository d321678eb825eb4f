#include "driver/BatchCommand.h"

#include "driver/ConvertFile.h"
#include "platform/Console.h"
#include "platform/FolderListing.h"

#include <wx/filefn.h>
#include <wx/filename.h>

namespace qv {

void printUsage(const wxString& programName, std::FILE* out) {
    std::fputs("Usage is: ", out);
    writePath(out, programName);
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
        writePath(out, folder + separator + mask);
        std::fputs("\n", out);
        return 0;
    }

    int converted = 0;
    for (const wxString& path : files) {
        const bool done = convertFile(path, host);
        writePath(out, path);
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
