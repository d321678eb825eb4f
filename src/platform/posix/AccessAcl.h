#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// A file's access ACL, as the system stores it in an extended attribute: a version, then
// entries of a tag, permission bits (read 4, write 2, execute 1) and the user or group id of a
// named entry, little-endian, in the order the system keeps them (by tag, then id).
inline constexpr char kAccessAclAttribute[] = "system.posix_acl_access";
inline constexpr std::uint32_t kAclVersion = 2;
inline constexpr std::size_t kAclHeaderSize = 4;
inline constexpr std::size_t kAclEntrySize = 8;
inline constexpr unsigned kAclRead = 4;
inline constexpr unsigned kAclWrite = 2;

enum AclTag : std::uint16_t {
    kAclOwner = 0x01,
    kAclNamedUser = 0x02,
    kAclOwningGroup = 0x04,
    kAclNamedGroup = 0x08,
    kAclMask = 0x10,
    kAclOthers = 0x20,
};

} // namespace qv
