#pragma once

#include <system_error>

namespace qv {

// The reason a system call gave in errno, as an error code of the system's category.
inline std::error_code systemError(int number) {
    return {number, std::system_category()};
}

} // namespace qv
