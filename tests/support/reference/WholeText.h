#pragma once

#include "legacy/ReadFindings.h"
#include "legacy/TextForm.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv::reference {

// The text of a file in `form`, mark included, as UTF-8 after the UTF-8 mark: the bytes of the
// same script saved as UTF-8 with a mark. A unit that is no character becomes U+FFFD.
std::string toMarkedUtf8(const char* data, std::size_t length, WideForm form);

// The header words that begin a line of the text (after a UTF-8 byte-order mark): "[Search",
// "[Replace", "[Path", "[Options]", "[Expression]" and the end marker, letter case ignored, each
// once, in this order. A text with any is a sectioned script, never a list of lines.
std::vector<std::string_view> headerLineWords(const char* data, std::size_t length);

// noteJoinedHeaderLine for each line of the text (after a UTF-8 byte-order mark), lines ended
// by CR LF, LF or CR.
void noteJoinedHeaderLines(const char* data, std::size_t length, unsigned codePage,
                           ReadFindings& findings);

} // namespace qv::reference
