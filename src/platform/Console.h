#pragma once

#include <cstdio>
#include <string>
#include <wx/string.h>

namespace qv {

// A line for the user is built in `line`, then written at once with writeLine: standard error
// is not buffered, and a line in pieces could be cut by another program's output.

// Appends text so that the user can read it: on Linux in the user's character set (a character
// that set cannot show becomes "?", so one odd name does not silence the rest of the run); on
// Windows every character.
void appendText(std::string& line, const wxString& text);

// Appends a path so that the file can be found again from it: on Linux the bytes the file
// system knows it by, also when they are not valid in the user's character set; on Windows as
// appendText does.
void appendPath(std::string& line, const wxString& path);

// Writes `line` and a line break to `out` with one write: on Windows through the console's
// wide-character output when `out` is a console, and as UTF-8 bytes when it is a file or a
// pipe. `line` is left changed.
void writeLine(std::FILE* out, std::string& line);

} // namespace qv
