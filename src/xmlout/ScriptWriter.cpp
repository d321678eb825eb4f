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

constexpr std::string_view kRootName = "kt_qv_script";

} // namespace

ScriptDocumentWriter::ScriptDocumentWriter(const ContentWriter& write)
    : out_(std::make_unique<DocumentOutput>(write)), tree_(std::make_unique<XmlTree>(kRootName)) {
    out_->put(kDeclarationLine);
    out_->put('<');
    out_->put(kRootName);
}

ScriptDocumentWriter::~ScriptDocumentWriter() = default;

void ScriptDocumentWriter::putChild() {
    if (!hasChild_) {
        out_->put('>');
        hasChild_ = true;
    }
    out_->putIndent(1);
    out_->putElement(*tree_->root().firstChild, 1);
    // The blocks of a long text are given back at once.
    tree_->clear();
}

void ScriptDocumentWriter::addOptions(const ScriptOptions& options) {
    writeOptionsElement(options, *tree_, tree_->root());
    putChild();
}

void ScriptDocumentWriter::addExpression(const Expression& expression) {
    if (!expression.comment.empty()) {
        // Comments seldom repeat: such an element is saved through the tree.
        sameSettingsInARow_ = 0;
        expressionForm_.reset();
    } else if (sameSettingsInARow_ > 0 && lastSettings_->settings() == expression.settings()) {
        // A form pays for itself once a few expressions in a row have the same settings.
        if (expressionForm_ || (++sameSettingsInARow_ >= 4 && makeExpressionForm(expression))) {
            putExpressionForm(expression);
            return;
        }
    } else {
        if (!lastSettings_) {
            lastSettings_ = std::make_unique<Expression>();
        }
        lastSettings_->settings() = expression.settings();
        sameSettingsInARow_ = 1;
        expressionForm_.reset();
    }
    writeExpressionElement(expression, *tree_, tree_->root());
    putChild();
}

bool ScriptDocumentWriter::makeExpressionForm(const Expression& expression) {
    auto form = std::make_unique<ExpressionForm>();
    const ChunkWriter keep = [&form](const char* data, std::size_t length) {
        form->bytes.append(data, length);
        return true;
    };
    std::vector<TextHole> holes;
    {
        DocumentOutput formOutput(keep);
        formOutput.leaveTextHoles(holes);
        writeExpressionElement(expression, *tree_, tree_->root());
        formOutput.putIndent(1);
        formOutput.putElement(*tree_->root().firstChild, 1);
        formOutput.finish();
        tree_->clear();
    }
    for (const TextHole& hole : holes) {
        // Only the expression's own texts are left out.
        if (hole.text != &expression.searchText && hole.text != &expression.replaceText) {
            return false;
        }
        form->holes.push_back({hole.at,
                               hole.text == &expression.searchText ? &Expression::searchText
                                                                   : &Expression::replaceText,
                               hole.form});
    }
    expressionForm_ = std::move(form);
    return true;
}

void ScriptDocumentWriter::putExpressionForm(const Expression& expression) {
    if (!hasChild_) {
        out_->put('>');
        hasChild_ = true;
    }
    const ExpressionForm& form = *expressionForm_;
    const char* const bytes = form.bytes.data();
    std::size_t from = 0;
    for (const ExpressionForm::Hole& hole : form.holes) {
        out_->put(std::string_view(bytes + from, hole.at - from));
        putSavedUtf8Text(*out_, expression.*hole.text, hole.form);
        from = hole.at;
    }
    out_->put(std::string_view(bytes + from, form.bytes.size() - from));
}

bool ScriptDocumentWriter::finish(const FileList& fileList) {
    for (const FileListEntry& entry : fileList) {
        writeFileListElement(entry, *tree_, tree_->root());
        putChild();
    }
    if (hasChild_) {
        out_->putIndent(0);
        out_->put("</");
        out_->put(kRootName);
        out_->put('>');
    } else {
        out_->put("/>");
    }
    out_->put('\n');
    return out_->finish();
}

bool writeScriptDocument(const FolderEntry& output, const ExpressionList& expressionList,
                         const FileList& fileList, const ScriptOptions* options,
                         const FileAccess& inputAccess, std::error_code* error) {
    // Nothing that goes wrong while writing reaches the console: the result and the error say it
    // all.
    wxLogNull noDiagnostics;
    std::error_code reason;
    const bool written = replaceFileContents(
        output,
        [&](const ContentWriter& write) {
            ScriptDocumentWriter document(write);
            if (options != nullptr) {
                document.addOptions(*options);
            }
            for (const auto& expression : expressionList) {
                document.addExpression(*expression);
            }
            return document.finish(fileList);
        },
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

std::string elementName(std::string_view label) {
    std::string name;
    name.reserve(label.size());
    for (const char c : label) {
        name += static_cast<char>(elementNameCharacter(static_cast<unsigned char>(c)));
    }
    return name;
}

} // namespace qv
