#include "xmlout/ScriptWriter.h"

#include "xmlout/DocumentSaver.h"
#include "xmlout/ElementWriters.h"
#include "xmlout/XmlTree.h"

#include <utility>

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

ScriptDocumentWriter::ScriptDocumentWriter(const ContentWriter& write, ContentRestart restart)
    : write_(write), restart_(std::move(restart)), out_(std::make_unique<DocumentOutput>(write)),
      tree_(std::make_unique<XmlTree>(kRootName)) {
    begin();
}

ScriptDocumentWriter::~ScriptDocumentWriter() = default;

void ScriptDocumentWriter::begin() {
    out_->put(kDeclarationLine);
    out_->put('<');
    out_->put(kRootName);
}

void ScriptDocumentWriter::startOver() {
    // What the buffer holds goes with it, unwritten.
    out_.reset();
    restartFailed_ = restartFailed_ || !restart_ || !restart_();
    out_ = std::make_unique<DocumentOutput>(write_);
    tree_->clear();
    hasChild_ = false;
    sameSettingsInARow_ = 0;
    expressionForm_.reset();
    begin();
}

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
    return out_->finish() && !restartFailed_;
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
