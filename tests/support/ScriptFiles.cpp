/*
 * Reads a legacy script whole into a list and writes a whole script as an XML document, over a
 * reader and a writer that take one expression at a time. Both jobs have a form for a path, which
 * looks up the folder entry and passes it to the form that does the work.
 */
#include "support/ScriptFiles.h"

#include "model/ScriptSink.h"
#include "platform/FileOutput.h"
#include "xmlout/ScriptWriter.h"

#include <utility>
#include <wx/log.h>

namespace qv {

CollectedScript readScript(LegacyScriptReader& reader, const FolderEntry& input) {
    CollectedScript script;
    if (!reader.open(input, script.readError)) {
        // A failed open without an error code means there was nothing to read, not that reading
        // failed.
        script.outcome = script.readError ? ReadOutcome::CannotRead : ReadOutcome::NothingFound;
        return script;
    }
    ExpressionList expressions;
    ExpressionListSink sink(expressions);
    // Assigns only the base part; the expressions are moved in below for a real script, and
    // otherwise what the sink collected is dropped.
    static_cast<LegacyScript&>(script) = reader.read(sink);
    if (script.outcome == ReadOutcome::Script) {
        script.expressions = std::move(expressions);
    }
    return script;
}

CollectedScript readScript(LegacyScriptReader& reader, const wxString& path) {
    FolderEntry input;
    CollectedScript script;
    // An empty path skips the lookup and leaves the reader a default entry.
    if (!path.empty() && !entryAt(path, input, script.readError)) {
        script.outcome = ReadOutcome::CannotRead;
        return script;
    }
    return readScript(reader, input);
}

bool writeScriptDocument(const FolderEntry& output, const ExpressionList& expressionList,
                         const FileList& fileList, const ScriptOptions* options,
                         const FileAccess& inputAccess, std::error_code* error) {
    // Nothing that goes wrong while writing reaches the console: the result and the error say it
    // all.
    wxLogNull noDiagnostics;
    std::error_code reason;
    // The writer is made inside the callback, so each call starts a new document from the lists:
    // options first, then expressions, then the file list.
    const bool written = replaceFileContents(
        output,
        [&](const ContentWriter& write, const ContentRestart&) {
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
    // Set on success too, so an earlier error does not linger in the caller's variable.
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

} // namespace qv
