#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <wx/string.h>

namespace qv {

// A line for the user is built in `line`, then written at once with writeLine: standard error
// is not buffered, and a line in pieces could be cut by another program's output.

// Appends text so that the user can read it: on Linux in the user's character set (a character
// that set cannot show becomes "?", so one odd name does not silence the rest of the run); on
// Windows every character. Control characters are shown escaped (see appendControl).
void appendText(std::string& line, const wxString& text);

// Appends a path so that the file can be found again from it: on Linux the bytes the file
// system knows it by, also when they are not valid in the user's character set; on Windows as
// appendText does. Control characters are shown escaped (see appendControl).
void appendPath(std::string& line, const wxString& path);

// Whether `c` is a control character: below 0x20, or 0x7F.
inline bool isControl(std::uint32_t c) {
    return c < 0x20 || c == 0x7F;
}

// Appends the control character `c` escaped, as "\t", "\n", "\r" or "\x1b": a name that
// holds one cannot forge a line of its own, nor send a command to the terminal.
void appendControl(std::string& line, std::uint32_t c);

// Writes `line` and a line break to `out` with one write: on Windows through the console's
// wide-character output when `out` is a console, and as UTF-8 bytes when it is a file or a
// pipe. `line` is left changed. False when the line could not be written whole.
bool writeLine(std::FILE* out, std::string& line);

// Writes `text` as writeLine writes a line, without adding a line break.
bool writeText(std::FILE* out, const std::string& text);

// Whether `stream` writes to a terminal (on Windows a console), where someone may be watching.
bool isTerminal(std::FILE* stream);

// The width in columns of the terminal `stream` writes to; 0 when it cannot be told.
int terminalColumns(std::FILE* stream);

} // namespace qv
