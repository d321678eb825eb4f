#include "platform/FileNames.h"

#include "platform/WideText.h"

namespace qv {

// Windows hands names out as UTF-16 text, which the library keeps as it is: every name already
// converts back to itself.
void useByteExactFileNames() {}

std::string fileNameBytes(const wxString& path) {
    return utf8Of(path);
}

} // namespace qv
