#pragma once

#include "legacy/LegacyScriptReader.h"
#include "model/Expression.h"
#include "model/FileListEntry.h"
#include "model/ScriptOptions.h"
#include "model/ScriptSink.h"
#include "platform/FileInput.h"

#include <system_error>
#include <wx/string.h>

// Whole scripts held in lists, for the tests, the fuzz targets and the bench: the program itself
// hands each expression on as it is read, and writes it as it comes.
namespace qv {

// Collects the expressions in a list, for a script read whole.
class ExpressionListSink : public ScriptSink {
public:
    explicit ExpressionListSink(ExpressionList& expressions) : expressions_(expressions) {}
    void takeExpression(std::unique_ptr<Expression>& expression) override {
        expressions_.push_back(std::move(expression));
    }
    void startOver() override { expressions_.clear(); }

private:
    ExpressionList& expressions_;
};

// What the reader yields for a file, with the expressions it handed over collected in order;
// none when the file yields nothing.
struct CollectedScript : LegacyScript {
    ExpressionList expressions;
};

// Opens and reads the file `input` names in its open folder.
CollectedScript readScript(LegacyScriptReader& reader, const FolderEntry& input);
// The same for the file at `path`, a native path; an empty path yields nothing.
CollectedScript readScript(LegacyScriptReader& reader, const wxString& path);

// Writes the script as an XML script file, the file `output` names in its open folder: the
// options element (when `options` is given), one element per expression and one per file list
// entry. The file belongs to the input whose `inputAccess` is given (see replaceFileContents).
// Returns whether the file was written; on false an existing file of that name is left as it
// was, and `error` (when given) says why.
bool writeScriptDocument(const FolderEntry& output, const ExpressionList& expressionList,
                         const FileList& fileList, const ScriptOptions* options,
                         const FileAccess& inputAccess = FileAccess(),
                         std::error_code* error = nullptr);
// The same at `outputPath`, a native path.
bool writeScriptDocument(const wxString& outputPath, const ExpressionList& expressionList,
                         const FileList& fileList, const ScriptOptions* options,
                         const FileAccess& inputAccess = FileAccess(),
                         std::error_code* error = nullptr);

} // namespace qv
