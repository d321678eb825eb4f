#pragma once

#include "model/Expression.h"
#include "model/FileListEntry.h"
#include "model/ScriptOptions.h"
#include "platform/FileOutput.h"
#include "xmlout/DocumentSaver.h"
#include "xmlout/XmlTree.h"

#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>
#include <wx/string.h>

namespace qv {

// Writes an XML script document while the script is read: the options element first, then each
// expression's element as it comes, the file-list elements at the end. Only one element is held
// at a time, so a script of any size needs the memory of its largest text. After a failed write
// the rest is dropped without cost, and finish() tells the failure.
class ScriptDocumentWriter {
public:
    // `restart` (when given) drops what `write` has taken, for startOver().
    explicit ScriptDocumentWriter(const ContentWriter& write, ContentRestart restart = nullptr);
    ScriptDocumentWriter(const ScriptDocumentWriter&) = delete;
    ScriptDocumentWriter& operator=(const ScriptDocumentWriter&) = delete;
    ~ScriptDocumentWriter();

    // The options element, always written: before the first expression.
    void addOptions(const ScriptOptions& options);
    void addExpression(const Expression& expression);
    // Drops the document written so far and begins a new one. Without a way to restart the
    // content, finish() then tells a failure.
    void startOver();
    // The file-list elements and the end of the document; false when a write failed.
    bool finish(const FileList& fileList);

private:
    // The saved form of an expression's element, with holes where its texts go.
    struct ExpressionForm {
        struct Hole {
            std::size_t at;
            std::string Expression::*text;
            TextForm form;
        };
        std::string bytes;
        std::vector<Hole> holes;
    };

    // The declaration and the root's start tag, which its first child closes.
    void begin();
    // Puts the element the tree holds under its root into the document, on a line of its own.
    void putChild();
    // The saved form of the element of `expression` and of any with its settings; null when
    // the element holds more than the expression's texts.
    std::unique_ptr<ExpressionForm> makeExpressionForm(const Expression& expression);
    void putExpressionForm(const ExpressionForm& form, const Expression& expression);
    // Saves `expression` from the form for its settings when it has one, making it once they
    // come again; false when the element goes through the tree.
    bool putFromForm(const Expression& expression);

    const ContentWriter& write_;
    ContentRestart restart_;
    bool restartFailed_ = false;
    std::unique_ptr<DocumentOutput> out_;
    std::unique_ptr<XmlTree> tree_;
    bool hasChild_ = false;
    // The settings lately seen, each with the saved form of elements with them once they came
    // again: the expressions of a long script mostly differ only in their texts, their flags
    // taking a few values, and are then saved without a tree.
    struct FormSlot {
        std::unique_ptr<Expression> settings;
        bool seenAgain = false;
        std::unique_ptr<ExpressionForm> form;
    };
    static constexpr std::size_t kFormSlots = 8;
    std::vector<FormSlot> formSlots_;
    std::size_t nextFormSlot_ = 0;
};

// The element or attribute name for a display label: ASCII letters lower-cased, blanks turned
// into underscores ("Show Hits on one line" gives "show_hits_on_one_line").
std::string elementName(std::string_view label);

} // namespace qv
