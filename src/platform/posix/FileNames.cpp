/*
 * Turns file names into bytes and back, keeping bytes that are invalid UTF-8, with plain UTF-8
 * where that conversion fails.
 */
#include "platform/FileNames.h"

#include <wx/strconv.h>

namespace qv {

void useByteExactFileNames() {
    // Static, because wxConvFileName keeps pointing to it after the return.
    static wxMBConvUTF8 fileNames(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    wxConvFileName = &fileNames;
}

std::string fileNameBytes(const wxString& path) {
    const wxCharBuffer bytes = path.fn_str();
    if (bytes.length() == 0 && !path.empty()) {
        const wxScopedCharBuffer utf8 = path.utf8_str();
        return std::string(utf8.data(), utf8.length());
    }
    return std::string(bytes.data(), bytes.length());
}

} // namespace qv
