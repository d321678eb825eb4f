#include "platform/FileNames.h"

#include <wx/strconv.h>

namespace qv {

void useByteExactFileNames() {
    static wxMBConvUTF8 fileNames(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    wxConvFileName = &fileNames;
}

} // namespace qv
