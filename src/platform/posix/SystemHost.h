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

} // namespace qv
