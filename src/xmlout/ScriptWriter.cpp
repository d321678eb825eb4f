/*
 * Streams a script document element by element: one is built in a small tree, put into the output
 * and cleared before the next. Expressions without a comment have a shorter way, in which the
 * bytes of an earlier element with equal settings are reused and just the texts are filled in. The
 * caller adds options, then expressions, then calls finish(), which writes the file lists and
 * closes the root. startOver() empties the document, so the options have to be added again after
 * it.
 */
#include "xmlout/ScriptWriter.h"

#include "xmlout/DocumentSaver.h"
#include "xmlout/ElementWriters.h"
#include "xmlout/XmlTree.h"

#include <algorithm>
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

// `write` is kept by reference and used again by startOver(), so it must outlive this object;
// `restart` is moved in.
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
    // A missing or failing restart is remembered for good. After that restart_ is not called
    // again, and finish() returns false however well the later writes go.
    restartFailed_ = restartFailed_ || !restart_ || !restart_();
    out_ = std::make_unique<DocumentOutput>(write_);
    tree_->clear();
    hasChild_ = false;
    formSlots_.clear();
    nextFormSlot_ = 0;
    begin();
}

// Expects the element to save as the root's first child, and leaves the tree empty for the next
// one.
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
    // Comments seldom repeat: such an element is saved through the tree.
    if (!expression.comment.empty() || !putFromForm(expression)) {
        writeExpressionElement(expression, *tree_, tree_->root());
        putChild();
    }
}

// Takes equal settings through three stages. The first expression stores them in a slot and goes
// through the tree, the second builds the form and is saved from it, and later ones reuse that
// form while the slot lasts.
bool ScriptDocumentWriter::putFromForm(const Expression& expression) {
    const auto settings = expression.settings();
    const auto known =
        std::find_if(formSlots_.begin(), formSlots_.end(), [&](const FormSlot& slot) {
            // Repeat counts differ the most often: they are told apart first.
            return slot.settings->repeatCount == expression.repeatCount &&
                   std::as_const(*slot.settings).settings() == settings;
        });
    if (known == formSlots_.end()) {
        // A form pays for itself once its settings come again.
        if (formSlots_.size() < kFormSlots) {
            // While there is room the new slot is the one filled below. Once eight are in use they
            // are replaced in turn: filling slot 7 moves the index to (7 + 1) % 8 = 0, so the
            // ninth distinct settings take over slot 0.
            formSlots_.push_back({std::make_unique<Expression>(), false, nullptr});
            nextFormSlot_ = formSlots_.size() - 1;
        }
        FormSlot& slot = formSlots_[nextFormSlot_];
        nextFormSlot_ = (nextFormSlot_ + 1) % kFormSlots;
        slot.settings->settings() = expression.settings();
        slot.seenAgain = false;
        // A form left from the slot's former settings would give the wrong flags.
        slot.form.reset();
        return false;
    }
    if (!known->seenAgain) {
        known->seenAgain = true;
        known->form = makeExpressionForm(expression);
    }
    // A null form stays with its slot while seenAgain is true, so settings that cannot have a form
    // are not tried again for each expression.
    if (!known->form) {
        return false;
    }
    putExpressionForm(*known->form, expression);
    return true;
}

std::unique_ptr<ScriptDocumentWriter::ExpressionForm>
ScriptDocumentWriter::makeExpressionForm(const Expression& expression) {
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
        // The buffered bytes must reach form->bytes before formOutput goes away.
        formOutput.finish();
        // The tree is shared with addExpression(), which builds the element anew in it when no
        // form comes back.
        tree_->clear();
    }
    // Texts are matched by address, not by content. The stored member pointer then lets the form
    // read the same field of a different expression.
    for (const TextHole& hole : holes) {
        // Only the expression's own texts are left out.
        if (hole.text != &expression.searchText && hole.text != &expression.replaceText) {
            return nullptr;
        }
        form->holes.push_back({hole.at,
                               hole.text == &expression.searchText ? &Expression::searchText
                                                                   : &Expression::replaceText,
                               hole.form});
    }
    return form;
}

// Alternates fixed bytes and texts. With holes at 40 and 70 in a form of 100 bytes it puts bytes 0
// to 39, a text, 40 to 69, a text, then 70 to 99. The holes must be in ascending order, since
// hole.at - from is unsigned. The line's indent is already part of the form.
void ScriptDocumentWriter::putExpressionForm(const ExpressionForm& form,
                                             const Expression& expression) {
    if (!hasChild_) {
        out_->put('>');
        hasChild_ = true;
    }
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
    // The root's start tag is still open when no child was written, so "/>" can end it.
    if (hasChild_) {
        out_->putIndent(0);
        out_->put("</");
        out_->put(kRootName);
        out_->put('>');
    } else {
        out_->put("/>");
    }
    out_->put('\n');
    // The output is finished first, so that its buffer is written out even after a failed restart.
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
