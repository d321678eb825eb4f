#include "model/ScriptOptions.h"

#include <wx/filename.h>
#include <wx/translation.h>

namespace qv {

const ScriptOptions& ScriptOptions::defaults() {
    // Looking up the temporary folder tests folders on the disk: once is enough.
    static const ScriptOptions record = [] {
        ScriptOptions options{WrittenDefaults{}};
        options.unzipDir = wxFileName::GetTempDir();
        options.linePrefix = wxGetTranslation(wxS("Line %3ld - "));
        options.binaryPrefix = wxGetTranslation(wxS("Offset 0x%-6lx - "));
        return options;
    }();
    return record;
}

} // namespace qv
