#include "driver/ConvertFile.h"

#include "legacy/LegacyScriptReader.h"
#include "model/FileListEntry.h"
#include "xmlout/ScriptWriter.h"

#include <iterator>
#include <wx/filename.h>

namespace qv {

wxString makeOutputPath(const wxString& inputPath) {
    wxFileName name(inputPath, wxPATH_NATIVE);
    name.SetExt(wxS("qvk"));
    return name.GetFullPath();
}

bool convertFile(const wxString& inputPath, Host& host) {
    const wxString outputPath = makeOutputPath(inputPath);
    // Writing over the input would destroy an earlier conversion when a folder is converted
    // twice.
    if (outputPath == inputPath) {
        return false;
    }

    LegacyScriptReader reader(host);
    reader.readScript(inputPath);
    ScriptOptions writerOptions;

    ExpressionList expressionList = std::move(reader.expressions);
    reader.expressions.clear();

    const ScriptOptions* readerOptions = reader.options.get();
    const FilterSettings defaultFilter;
    FileList fileList;
    for (std::size_t i = 0; i + 1 < reader.folderMaskPairs.size(); i += 2) {
        fileList.push_back(std::make_unique<FileListEntry>(
            readerOptions != nullptr ? readerOptions->filter : defaultFilter,
            reader.folderMaskPairs[i], reader.folderMaskPairs[i + 1], reader.searchSubdir != 0,
            readerOptions != nullptr ? readerOptions->sortFileNames : 0,
            readerOptions != nullptr ? readerOptions->sortAscending : true));
    }
    reader.folderMaskPairs.clear();

    const bool hasOptions = copyOutputOptions(readerOptions, writerOptions);
    if (expressionList.empty() && fileList.empty() && !hasOptions) {
        return false;
    }
    return writeScriptDocument(outputPath, expressionList, fileList, &writerOptions);
}

} // namespace qv
