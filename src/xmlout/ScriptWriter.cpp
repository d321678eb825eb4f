#include "xmlout/ScriptWriter.h"

#include "platform/FileOutput.h"
#include "xmlout/DocumentSaver.h"
#include "xmlout/ElementWriters.h"

#include <wx/log.h>
#include <wx/xml/xml.h>

namespace qv {

bool writeScriptDocument(const wxString& outputPath, const ExpressionList& expressionList,
                         const FileList& fileList, const ScriptOptions* options) {
    // Nothing that goes wrong while writing reaches the console: the result says it all.
    wxLogNull noDiagnostics;

    // The element writers prepend, so the last element of the file is added first.
    wxXmlNode root(wxXML_ELEMENT_NODE, wxS("kt_qv_script"));
    for (auto entry = fileList.rbegin(); entry != fileList.rend(); ++entry) {
        writeFileListElement(**entry, root);
    }
    for (auto expression = expressionList.rbegin(); expression != expressionList.rend();
         ++expression) {
        writeExpressionElement(**expression, root);
    }
    if (options != nullptr) {
        writeOptionsElement(*options, root);
    }
    // The document goes to the file through the saver's buffer, never whole in memory.
    return replaceFileContents(
        outputPath, [&root](const ContentWriter& write) { return renderDocument(root, write); });
}

wxString makeElementName(const wxString& label) {
    wxString name;
    name.reserve(label.length());
    for (const wxUniChar c : label) {
        if (c == ' ') {
            name += '_';
        } else if (c >= 'A' && c <= 'Z') {
            name += static_cast<wxChar>(c.GetValue() - 'A' + 'a');
        } else {
            name += c;
        }
    }
    return name;
}

} // namespace qv
