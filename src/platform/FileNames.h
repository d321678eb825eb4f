#pragma once

#include <string>
#include <wx/string.h>

namespace qv {

// Makes every file name the library hands out a text that converts back to the very bytes the
// file system holds: UTF-8, with each byte that is no part of valid UTF-8 kept as a character
// of its own in a private-use range. Otherwise a name the locale cannot decode (a Latin-1 name
// among UTF-8 ones) is listed as a text that names no file, and silently left out. Call once,
// before any file name is converted. Windows names are UTF-16 text already: nothing to do there.
void useByteExactFileNames();

// The bytes the file system names `path` by on Linux, whatever they are (not always UTF-8); on
// Windows its UTF-8 form, with a lone surrogate as U+FFFD.
std::string fileNameBytes(const wxString& path);

} // namespace qv
