#include "xmlout/ScriptWriter.h"

#include "platform/FileOutput.h"
#include "xmlout/DocumentSaver.h"
#include "xmlout/ElementWriters.h"
#include "xmlout/XmlTree.h"

#include <wx/log.h>

namespace qv {

namespace {

// Blanks become underscores and only A to Z are lower-cased, whatever the locale.
char32_t elementNameCharacter(char32_t c) {
    if (c == ' ') {
        return '_';
    }
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

} // namespace

bool writeScriptDocument(const FolderEntry& output, const ExpressionList& expressionList,
                         const FileList& fileList, const ScriptOptions* options,
                         const FileAccess& inputAccess, std::error_code* error) {
    // Nothing that goes wrong while writing reaches the console: the result and the error say it
    // all.
    wxLogNull noDiagnostics;

    // The element writers prepend, so the last element of the file is added first.
    XmlTree tree("kt_qv_script");
    XmlElement& root = tree.root();
    for (auto entry = fileList.rbegin(); entry != fileList.rend(); ++entry) {
        writeFileListElement(**entry, tree, root);
    }
    for (auto expression = expressionList.rbegin(); expression != expressionList.rend();
         ++expression) {
        writeExpressionElement(**expression, tree, root);
    }
    if (options != nullptr) {
        writeOptionsElement(*options, tree, root);
    }
    // The tree holds the texts as UTF-8; its bytes go to the file through the saver's buffer,
    // never as one document text.
    std::error_code reason;
    const bool written = replaceFileContents(
        output, [&root](const ContentWriter& write) { return renderDocument(root, write); },
        inputAccess, reason);
    if (error != nullptr) {
        *error = reason;
    }
    return written;
}

bool writeScriptDocument(const wxString& outputPath, const ExpressionList& expressionList,
                         const FileList& fileList, const ScriptOptions* options,
                         const FileAccess& inputAccess, std::error_code* error) {
    FolderEntry output;
    std::error_code reason;
    if (!entryAt(outputPath, output, reason)) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    }
    return writeScriptDocument(output, expressionList, fileList, options, inputAccess, error);
}

wxString makeElementName(const wxString& label) {
    wxString name;
    name.reserve(label.length());
    for (const wxUniChar c : label) {
        name += static_cast<wxChar>(elementNameCharacter(c.GetValue()));
    }
    return name;
}

std::string elementName(std::string_view label) {
    std::string name;
    name.reserve(label.size());
    for (const char c : label) {
        name += static_cast<char>(elementNameCharacter(static_cast<unsigned char>(c)));
    }
    return name;
}

} // namespace qv
