#pragma once

#include <cstdio>
#include <wx/string.h>

namespace qv {

// Writes text to `out` so that the user can read it: on Linux in the user's character set (a
// character that set cannot show becomes "?", so one odd name does not silence the rest of the
// run); on Windows through the console's wide-character output when `out` is a console, and
// as UTF-8 bytes when it is a file or a pipe.
void writeText(std::FILE* out, const wxString& text);

// Writes a path so that the file can be found again from it: on Linux the bytes the file
// system knows it by, also when they are not valid in the user's character set; on Windows as
// writeText does.
void writePath(std::FILE* out, const wxString& path);

} // namespace qv
