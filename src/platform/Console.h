#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <wx/string.h>

namespace qv {

// A line for the user is built in `line`, then written at once with writeLine: standard error
// is not buffered, and a line in pieces could be cut by another program's output.

// Appends text so that the user can read it: on Linux in the user's character set (a character
// that set cannot show becomes "?", so one odd name does not silence the rest of the run); on
// Windows every character. Characters that isShownEscaped names are shown escaped.
void appendText(std::string& line, const wxString& text);

// Appends a path so that the file can be found again from it: on Linux the bytes the file
// system knows it by, also when they are not valid in the user's character set; on Windows as
// appendText does. Characters that isShownEscaped names, and on Linux bytes 80 to 9F that are
// no part of a UTF-8 character, are shown escaped.
void appendPath(std::string& line, const wxString& path);

// Whether the character `c` is shown escaped wherever a name or a script's text reaches the
// user: a control character (below 0x20, 0x7F to 0x9F), which could forge a line of its own or
// send the terminal a command, or a bidirectional override or isolate (U+202A to U+202E, U+2066
// to U+2069), which could make a line read otherwise than it is written.
constexpr bool isShownEscaped(std::uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Appends the character `c` escaped: "\t", "\n", "\r", "\x1b" below 0x80, "\u009b" and "\u202e"
// above, so that a character and a byte of the same value (see appendEscapedByte) read apart.
void appendEscapedCharacter(std::string& line, std::uint32_t c);

// Appends a byte of a name that is no part of a UTF-8 character escaped: "\x9b".
void appendEscapedByte(std::string& line, unsigned char byte);

// Appends `bytes`, read as UTF-8 where they are, with what isShownEscaped names escaped and
// each byte 80 to 9F that is no part of a UTF-8 character escaped; other bytes as they are.
void appendShownBytes(std::string& line, std::string_view bytes);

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
