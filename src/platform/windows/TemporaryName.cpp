#include "platform/TemporaryName.h"

#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

namespace qv {

bool systemRandom(std::uint64_t& value, std::error_code& error) {
    if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&value), sizeof value,
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0) {
        error.assign(ERROR_GEN_FAILURE, std::system_category());
        return false;
    }
    error.clear();
    return true;
}

} // namespace qv
