#include "driver/ConvertFile.h"

#include "legacy/LegacyScriptReader.h"
#include "model/FileListEntry.h"
#include "model/ScriptSink.h"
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

// The options element's settings, from the reader's options once they are final.
struct DocumentOptions {
    ScriptOptions settings;
    bool present = false;
};

DocumentOptions documentOptions(const LegacyScriptReader& reader) {
    DocumentOptions options;
    options.present = copyOutputOptions(reader.options.get(), options.settings);
    return options;
}

// Hands each expression the reader completes to the document, after the options element; with
// no document, it lets them go.
class DocumentSink : public ScriptSink {
public:
    DocumentSink(const LegacyScriptReader& reader, ScriptDocumentWriter* document)
        : reader_(reader), document_(document) {}

    void takeExpression(std::unique_ptr<Expression>& expression) override {
        if (document_ != nullptr) {
            begin();
            document_->addExpression(*expression);
        }
    }

    // The options element comes first, also when it holds only defaults; the reader's options
    // are final before its first expression.
    void begin() {
        if (document_ != nullptr && !begun_) {
            begun_ = true;
            document_->addOptions(documentOptions(reader_).settings);
        }
    }

private:
    const LegacyScriptReader& reader_;
    ScriptDocumentWriter* document_;
    bool begun_ = false;
};

// What the whole file yielded besides its expressions, and whether it converts.
struct ReadOutcome {
    ConvertFailure failure = ConvertFailure::None;
    FileList fileList;
};

// Judges the file once it has been read, moving its findings into `result`.
ReadOutcome judgeReading(LegacyScriptReader& reader, ConvertResult& result) {
    ReadOutcome outcome;
    if (reader.readError) {
        outcome.failure = ConvertFailure::CannotRead;
        result.error = reader.readError;
        return outcome;
    }
    if (reader.binary) {
        outcome.failure = ConvertFailure::Binary;
        return outcome;
    }
    if (reader.xml || reader.unmarkedUtf16) {
        outcome.failure = reader.xml ? ConvertFailure::XmlFile : ConvertFailure::Utf16WithoutMark;
        return outcome;
    }
    result.findings = std::move(reader.findings);
    reader.findings.clear();
    if (reader.emptySections) {
        outcome.failure = ConvertFailure::EmptySections;
        result.headerLines = reader.headerLines;
        return outcome;
    }
    const ScriptOptions* readerOptions = reader.options.get();
    const FilterSettings defaultFilter;
    for (std::size_t i = 0; i + 1 < reader.folderMaskPairs.size(); i += 2) {
        outcome.fileList.push_back(std::make_unique<FileListEntry>(
            readerOptions != nullptr ? readerOptions->filter : defaultFilter,
            reader.folderMaskPairs[i], reader.folderMaskPairs[i + 1], reader.searchSubdir != 0,
            readerOptions != nullptr ? readerOptions->sortFileNames : 0,
            readerOptions != nullptr ? readerOptions->sortAscending : true));
    }
    if (readerOptions != nullptr) {
        if (const wxString unplaced = settingsWithoutPlace(*readerOptions); !unplaced.empty()) {
            result.findings.add(FindingKind::SettingWithoutPlace, unplaced);
        }
    }
    if (reader.expressionCount == 0 && outcome.fileList.empty() &&
        !documentOptions(reader).present) {
        outcome.failure = ConvertFailure::NothingFound;
    }
    return outcome;
}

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
    if (!reader.open(input)) {
        result.failure = ConvertFailure::CannotRead;
        result.error = reader.readError;
        return result;
    }
    // The document is written while the file is read; a file that turns out not to convert
    // leaves nothing, as a failed write leaves nothing.
    bool read = false;
    ReadOutcome outcome;
    const auto produce = [&](const ContentWriter& write) {
        read = true;
        ScriptDocumentWriter document(write);
        DocumentSink sink(reader, &document);
        reader.read(sink);
        outcome = judgeReading(reader, result);
        if (outcome.failure != ConvertFailure::None) {
            return false;
        }
        sink.begin();
        return document.finish(outcome.fileList);
    };
    std::error_code writeError;
    bool written = false;
    if (!settings.dryRun) {
        written = replaceFileContents(output, produce, reader.access, writeError);
    }
    // A dry run, and an output refused before anything was read, still tell what the file holds.
    if (!read) {
        DocumentSink discard(reader, nullptr);
        reader.read(discard);
        outcome = judgeReading(reader, result);
    }
    if (outcome.failure != ConvertFailure::None) {
        result.failure = outcome.failure;
        return result;
    }
    if (settings.dryRun ? !canReplaceFile(output, result.error) : !written) {
        if (!settings.dryRun) {
            result.error = writeError;
        }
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
