/*
 * Fills a 64-bit number from the kernel's random source, asking again until every byte has
 * arrived.
 */
#include "platform/TemporaryName.h"

#include <cerrno>
#include <sys/random.h>

namespace qv {

bool systemRandom(std::uint64_t& value, std::error_code& error) {
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    std::size_t got = 0;
    while (got < sizeof value) {
        const ssize_t read = ::getrandom(bytes + got, sizeof value - got, 0);
        if (read < 0 && errno != EINTR) {
            error.assign(errno, std::system_category());
            return false;
        }
        // A call interrupted by a signal returns -1: it adds nothing, and the same bytes are asked
        // for again.
        got += read > 0 ? static_cast<std::size_t>(read) : 0;
    }
    error.clear();
    return true;
}

} // namespace qv
