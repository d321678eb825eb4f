#pragma once

#include <wx/string.h>

namespace qv {

// The ANSI code page of the Linux host: the Windows code page of the user's language, as Wine
// chooses it.

// The Windows ANSI code page for a POSIX locale name such as "ru_RU.UTF-8"; 1252 when the
// language has no entry.
unsigned ansiCodePageForLocale(const wxString& localeName);
// The ANSI code page of the first set of LC_ALL, LC_CTYPE and LANG; 1252 when none is set.
unsigned ansiCodePageFromEnvironment();

// The Windows view of an absolute native path, as the drive table maps it: "/home/me" is
// "Z:\home\me" (given as "Z:\/home/me", for the drive emulation to resolve).
wxString windowsViewOf(const wxString& nativePath);

} // namespace qv
