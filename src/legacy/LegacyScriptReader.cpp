#include "legacy/LegacyScriptReader.h"

namespace qv {

LegacyScriptReader::LegacyScriptReader(Host& host) : host_(host) {}

void LegacyScriptReader::readScript(const wxString& path) {
    options.reset();
    searchSubdir = 2;
    if (path.empty()) {
        return;
    }
    expressions.clear();
    folderMaskPairs.clear();
}

} // namespace qv
