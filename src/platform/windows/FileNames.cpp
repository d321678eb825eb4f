#include "platform/FileNames.h"

namespace qv {

// Windows hands names out as UTF-16 text, which the library keeps as it is: every name already
// converts back to itself.
void useByteExactFileNames() {}

} // namespace qv
