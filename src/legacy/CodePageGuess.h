#pragma once

#include <cstddef>
#include <optional>

namespace qv {

// The Windows code page that text without a byte-order mark reads like, when a charset
// detector names one with confidence: the text holds enough bytes above 7F to judge by, the
// detector names a charset of a Windows code page, and that code page defines every byte of
// the text as a character that is no control. None otherwise (ASCII, UTF-8, too little text,
// an answer the detector is unsure of).
std::optional<unsigned> guessCodePage(const char* data, std::size_t length);

} // namespace qv
