#include "platform/Host.h"
#include "platform/LinuxHost.h"

namespace qv {

std::unique_ptr<Host> makeSystemHost() {
    return std::make_unique<LinuxHost>();
}

} // namespace qv
