#include "platform/Memory.h"

namespace qv {

// The Windows heap has no setting of this kind: large blocks always come from the system and go
// back to it.
void reuseFreedMemory() {}

} // namespace qv
