#include "platform/FileNames.h"

#include "platform/Console.h"

namespace qv {

// Windows hands names out as UTF-16 text, which the library keeps as it is: every name already
// converts back to itself.
void useByteExactFileNames() {}

std::string fileNameBytes(const wxString& path) {
    std::string bytes;
    appendText(bytes, path);
    return bytes;
}

} // namespace qv
