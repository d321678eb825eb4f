#pragma once

// The saved form of a UTF-8 text, written straight into room its caller made: the bytes that the
// same text as wide characters gives (see putSavedUnits), looked at 16 bytes at a time.

#include "xmlout/XmlEscape.h"

#include <cstddef>
#include <string_view>

namespace qv {

// The most bytes the saved form of a UTF-8 text can take for each of its bytes: an ampersand is
// "&amp;" as is, a control character "&amp;#31;" as a reference.
constexpr std::size_t mostSavedBytesPerUtf8Byte(TextForm form) {
    return form == TextForm::AsIs ? 5 : 9;
}

// The saver looks at a text in windows of one block of 16 bytes, and at its end in one window of
// up to three blocks, so that a short text is looked at in one go.
inline constexpr unsigned kNearEndBlocks = 3;
inline constexpr std::size_t kNearEndSize = 16 * kNearEndBlocks;
static_assert(kNearEndSize + 2 <= 64, "a window's masks and the trail bytes past it fit a word");

// The most bytes the saver writes for the characters that begin in `length` bytes of a text: the
// last one may take three more bytes, and the saver stores whole blocks where fewer bytes count.
constexpr std::size_t mostWrittenBytes(std::size_t length, TextForm form) {
    return (length + 3) * mostSavedBytesPerUtf8Byte(form) + kNearEndSize;
}

// Writes to `out`, which has room for mostWrittenBytes(utf8.size()), the saved form of the UTF-8
// text `utf8` (as appendDecodedUtf8 gives it) in `form`; returns the end of what it wrote. Each
// character an XML file cannot carry, a surrogate's three-byte form included, is treated as in
// the wide text. Bytes that are no UTF-8, which appendDecodedUtf8 never gives, become U+FFFD, one
// for each maximal ill-formed sequence (a cut surrogate form counting as one).
char* saveUtf8Text(std::string_view utf8, TextForm form, char* out);

// The same for a piece of a text that ends at `end`: writes the saved form of the characters
// that begin from `at` (a character's start) up to before `limit`, into room for
// mostWrittenBytes(limit - at) at `out`, and moves `out` past them. Returns where the text goes
// on: `limit`, or up to three bytes after it when a character that begins before it ends there.
const unsigned char* saveUtf8Piece(const unsigned char* at, const unsigned char* limit,
                                   const unsigned char* end, TextForm form, char*& out);

} // namespace qv
