#include "platform/TemporaryName.h"

namespace qv {

std::string randomTemporaryName(std::error_code& error) {
    std::uint64_t value = 0;
    if (!systemRandom(value, error)) {
        return {};
    }
    static const char kHex[] = "0123456789abcdef";
    std::string name = ".qvk-";
    for (int shift = 60; shift >= 0; shift -= 4) {
        name += kHex[(value >> shift) & 0xF];
    }
    name += ".tmp";
    return name;
}

} // namespace qv
