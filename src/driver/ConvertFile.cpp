#include "driver/ConvertFile.h"

#include "legacy/LegacyScriptReader.h"
#include "model/FileListEntry.h"
#include "xmlout/ScriptWriter.h"

#include <iterator>
#include <new>
#include <string>
#include <wx/filename.h>

namespace qv {

namespace {

// The settings a script may give that the XML script has no place for, when not at their
// defaults: "Script Loop=3, Unzip Dir=C:\Temp".
wxString settingsWithoutPlace(const ScriptOptions& options) {
    const ScriptOptions defaults;
    wxString settings;
    const auto add = [&settings](const wxString& setting) {
        settings += settings.empty() ? setting : ", " + setting;
    };
    if (options.scriptLoop != defaults.scriptLoop) {
        add("Script Loop=" + std::to_string(options.scriptLoop));
    }
    if (options.unzipDir != defaults.unzipDir) {
        add("Unzip Dir=" + options.unzipDir);
    }
    if (options.countAcrossFiles != defaults.countAcrossFiles) {
        add("Count across files=1");
    }
    return settings;
}

} // namespace

wxString makeOutputPath(const wxString& inputPath) {
    wxFileName name(inputPath, wxPATH_NATIVE);
    name.SetExt(wxS("qvk"));
    return name.GetFullPath();
}

const wxString* RunOutputs::inputFor(const FolderEntry& output) const {
    if (const auto identity = fileIdentity(output)) {
        if (const auto found = written_.find(*identity); found != written_.end()) {
            return &found->second;
        }
    }
    if (planned_.empty()) {
        return nullptr;
    }
    const auto found = planned_.find(newFileKey(output));
    return found == planned_.end() ? nullptr : &found->second;
}

void RunOutputs::add(const FolderEntry& output, const wxString& inputPath) {
    if (const auto identity = fileIdentity(output)) {
        written_[*identity] = inputPath;
    } else {
        planned_[newFileKey(output)] = inputPath;
    }
}

ConvertResult convertFile(const wxString& inputPath, Host& host, const ConvertSettings& settings,
                          RunOutputs* runOutputs) {
    FolderEntry input;
    std::error_code error;
    if (!entryAt(inputPath, input, error)) {
        ConvertResult result;
        result.outputPath = makeOutputPath(inputPath);
        result.failure = ConvertFailure::CannotRead;
        result.error = error;
        return result;
    }
    return convertFile(input, host, settings, runOutputs);
}

namespace {

ConvertResult convertEntry(const FolderEntry& input, Host& host, const ConvertSettings& settings,
                           RunOutputs* runOutputs) {
    const wxString& inputPath = input.path;
    ConvertResult result;
    result.outputPath = makeOutputPath(inputPath);
    const FolderEntry output{input.folder, makeOutputPath(input.name), result.outputPath};
    // Writing over the input would destroy an earlier conversion when a folder is converted
    // twice; "a.QVK" is such a file too, on every system.
    if (output.name == input.name ||
        wxFileName(input.name, wxPATH_NATIVE).GetExt().IsSameAs(wxS("qvk"), false)) {
        result.failure = ConvertFailure::AlreadyXml;
        return result;
    }
    // job.txt and job.ini both make job.qvk: the later one would silently replace the earlier.
    if (runOutputs != nullptr) {
        if (const wxString* earlier = runOutputs->inputFor(output)) {
            result.failure = ConvertFailure::WrittenEarlier;
            result.earlierInput = *earlier;
            return result;
        }
    }

    LegacyScriptReader reader(host);
    reader.readUnmarkedUtf8 = settings.readUnmarkedUtf8;
    reader.codePage = settings.codePage;
    reader.progress = settings.progress;
    reader.readScript(input);
    if (reader.readError) {
        result.failure = ConvertFailure::CannotRead;
        result.error = reader.readError;
        return result;
    }
    if (reader.binary) {
        result.failure = ConvertFailure::Binary;
        return result;
    }
    if (reader.xml || reader.unmarkedUtf16) {
        result.failure = reader.xml ? ConvertFailure::XmlFile : ConvertFailure::Utf16WithoutMark;
        return result;
    }
    if (reader.emptySections) {
        result.failure = ConvertFailure::EmptySections;
        result.findings = std::move(reader.findings);
        result.headerLines = reader.headerLines;
        return result;
    }
    result.findings = std::move(reader.findings);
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

    if (readerOptions != nullptr) {
        if (const wxString unplaced = settingsWithoutPlace(*readerOptions); !unplaced.empty()) {
            result.findings.add(FindingKind::SettingWithoutPlace, unplaced);
        }
    }
    const bool hasOptions = copyOutputOptions(readerOptions, writerOptions);
    if (expressionList.empty() && fileList.empty() && !hasOptions) {
        result.failure = ConvertFailure::NothingFound;
        return result;
    }
    if (settings.dryRun) {
        if (!canReplaceFile(output, result.error)) {
            result.failure = ConvertFailure::CannotWrite;
            return result;
        }
    } else if (!writeScriptDocument(output, expressionList, fileList, &writerOptions, reader.access,
                                    &result.error)) {
        result.failure = ConvertFailure::CannotWrite;
        return result;
    }
    if (runOutputs != nullptr) {
        runOutputs->add(output, inputPath);
    }
    return result;
}

} // namespace

ConvertResult convertFile(const FolderEntry& input, Host& host, const ConvertSettings& settings,
                          RunOutputs* runOutputs) {
    try {
        return convertEntry(input, host, settings, runOutputs);
    } catch (const std::bad_alloc&) {
        ConvertResult result;
        result.failure = ConvertFailure::OutOfMemory;
        result.outputPath = makeOutputPath(input.path);
        return result;
    }
}

} // namespace qv
