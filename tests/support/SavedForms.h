#pragma once

// Saved forms made the program's way but gathered whole, for the tests, the fuzz targets and the
// benchmarks. Header only: the fuzz targets have no test library.

#include "xmlout/DocumentSaver.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace qv::test {

// A whole document from a tree; the program writes its documents an element at a time
// (ScriptDocumentWriter), with the same saver.
// Writes the bytes of an XML script file holding the tree under `root` to `write`: the
// declaration line, the elements indented by four spaces per level, one line feed at the end.
// Returns false when `write` failed.
inline bool renderDocument(const XmlElement& root, const ChunkWriter& write) {
    DocumentOutput out(write);
    out.put(kDeclarationLine);
    out.putElement(root, 0);
    out.put('\n');
    return out.finish();
}

// The same bytes as one string.
inline std::string renderDocument(const XmlElement& root) {
    std::string bytes;
    renderDocument(root, [&bytes](const char* data, std::size_t length) {
        bytes.append(data, length);
        return true;
    });
    return bytes;
}

// The saved form of `utf8` made in one go, as a short text goes into a document.
inline std::string savedWhole(std::string_view utf8, TextForm form) {
    std::string saved(mostWrittenBytes(utf8.size(), form), '\0');
    saved.resize(static_cast<std::size_t>(saveUtf8Text(utf8, form, saved.data()) - saved.data()));
    return saved;
}

// The saved form of `utf8` made a piece of `pieceLength` bytes of the text at a time, as a long
// text goes into a document (see putSavedUtf8Text).
inline std::string savedInPieces(std::string_view utf8, TextForm form, std::size_t pieceLength) {
    std::string saved;
    std::vector<char> room(mostWrittenBytes(pieceLength, form));
    const auto* at = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* const end = at + utf8.size();
    while (at < end) {
        const unsigned char* limit = at + std::min(pieceLength, static_cast<std::size_t>(end - at));
        char* out = room.data();
        at = saveUtf8Piece(at, limit, end, form, out);
        saved.append(room.data(), out);
    }
    return saved;
}

} // namespace qv::test
