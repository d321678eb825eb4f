#include "model/ScriptOptions.h"

#include <cstdlib>
#include <string>
#include <wx/filename.h>
#include <wx/translation.h>

namespace qv {

namespace {

// The temporary folder, looked up again only when the variables that name it change: a batch
// makes several option records for each of its files (the script's own, and records of defaults
// that settings are compared with), and each lookup tests folders on the disk.
wxString temporaryFolder() {
    static std::string namedBy;
    static wxString folder;
    static bool known = false;
    std::string environment;
    for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
        const char* value = std::getenv(name);
        environment += value != nullptr ? value : "";
        environment += '\0';
    }
    if (!known || environment != namedBy) {
        folder = wxFileName::GetTempDir();
        namedBy = environment;
        known = true;
    }
    return folder;
}

} // namespace

ScriptOptions::ScriptOptions()
    : beforeHit(wxS("<")), afterHit(wxS(">")), unzipDir(temporaryFolder()),
      linePrefix(defaultLinePrefix()), binaryPrefix(defaultBinaryPrefix()) {}

wxString ScriptOptions::defaultLinePrefix() {
    return wxGetTranslation(wxS("Line %3ld - "));
}

wxString ScriptOptions::defaultBinaryPrefix() {
    return wxGetTranslation(wxS("Offset 0x%-6lx - "));
}

} // namespace qv
