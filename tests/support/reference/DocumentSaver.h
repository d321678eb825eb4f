#pragma once

#include "reference/XmlTree.h"

#include <cstddef>
#include <functional>
#include <string>

namespace qv::reference {

// Takes the next piece of a document's bytes; false stops the saving.
using ChunkWriter = std::function<bool(const char* data, std::size_t length)>;

// The size of the buffer the saver fills before handing a piece to the writer.
inline constexpr std::size_t kSaverBufferSize = 64 * 1024;

// Writes the bytes of an XML script file holding the tree under `root` to `write`, in pieces of
// a fixed buffer's size: the declaration line, the elements indented by four spaces per level,
// one line feed at the end, UTF-8 without a byte-order mark. The tree holds its texts escaped
// already. Returns false when `write` failed.
bool renderDocument(const XmlElement& root, const ChunkWriter& write);

// The same bytes as one string.
std::string renderDocument(const XmlElement& root);

} // namespace qv::reference
