#pragma once

#include <cstdint>
#include <string>
#include <system_error>

namespace qv {

// A name for a temporary file that another user cannot foresee and plant first:
// ".qvk-<16 hexadecimal digits>.tmp", the digits from the system's random source. Hidden, so
// that no listing takes it for an input. Callers create it exclusively and ask for another
// while the name is taken. Empty, with the reason in `error`, when the random source fails.
std::string randomTemporaryName(std::error_code& error);

// Each caller tries at most this many names: more would mean that something other than chance
// takes them.
inline constexpr int kTemporaryNameAttempts = 100;

// 64 bits from the system's random source (Linux: getrandom; Windows: BCryptGenRandom); false,
// with the reason in `error`, when it fails.
bool systemRandom(std::uint64_t& value, std::error_code& error);

} // namespace qv
