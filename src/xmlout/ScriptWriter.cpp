#include "xmlout/ScriptWriter.h"

namespace qv {

bool writeScriptDocument(const wxString&, const ExpressionList&, const FileList&,
                         const ScriptOptions*) {
    return false;
}

} // namespace qv
