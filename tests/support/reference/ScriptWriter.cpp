#include "reference/ScriptWriter.h"

#include "reference/DocumentSaver.h"
#include "reference/ElementWriters.h"
#include "reference/XmlTree.h"

namespace qv::reference {

namespace {

// Blanks become underscores and only A to Z are lower-cased, whatever the locale.
char32_t elementNameCharacter(char32_t c) {
    if (c == ' ') {
        return '_';
    }
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

} // namespace

std::string scriptDocument(const ExpressionList& expressionList, const FileList& fileList,
                           const ScriptOptions* options) {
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
    return renderDocument(root);
}

std::string elementName(std::string_view label) {
    std::string name;
    name.reserve(label.size());
    for (const char c : label) {
        name += static_cast<char>(elementNameCharacter(static_cast<unsigned char>(c)));
    }
    return name;
}

} // namespace qv::reference
