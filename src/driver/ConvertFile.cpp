#include "driver/ConvertFile.h"

#include "driver/ThreadedSink.h"
#include "legacy/LegacyScriptReader.h"
#include "model/OptionTable.h"
#include "model/ScriptSink.h"
#include "platform/FileInput.h"
#include "platform/StandardStreams.h"
#include "xmlout/ScriptWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <vector>
#include <wx/log.h>

namespace qv {

namespace {

// The key of an output not yet there. One in a folder a dry run would make has no folder to
// take an identity from: its path tells it from the others.
NewFileKey plannedKey(const FolderEntry& output) {
    if (!output.folder) {
        constexpr std::uint64_t kNoFolder = ~std::uint64_t{0};
        return {{kNoFolder, kNoFolder}, output.path};
    }
    return newFileKey(output);
}

} // namespace

std::optional<wxString> RunOutputs::inputFor(const FolderEntry& output) const {
    if (output.folder) {
        if (const auto identity = fileIdentity(output)) {
            if (const auto found = written_.find(*identity); found != written_.end()) {
                return found->second.path();
            }
        }
    }
    if (planned_.empty()) {
        return std::nullopt;
    }
    const auto found = planned_.find(plannedKey(output));
    return found == planned_.end() ? std::nullopt : std::optional(found->second.path());
}

void RunOutputs::add(const FolderEntry& output, const FolderEntry& input) {
    Input written{input.folder->place(), input.name};
    const auto identity = output.folder ? fileIdentity(output) : std::nullopt;
    if (identity) {
        written_[*identity] = std::move(written);
    } else {
        planned_[plannedKey(output)] = std::move(written);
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

// Hands the script to the document as the reader reads it: the options element first, also
// when it holds only defaults, then each expression. With no document, it lets them go.
class DocumentSink : public ScriptSink {
public:
    explicit DocumentSink(ScriptDocumentWriter* document) : document_(document) {}

    // Without options, the element holds the defaults. It is written at once, on the reader's
    // thread: only the expressions may be written on another.
    void takeOptions(const ScriptOptions* options) override {
        if (options != nullptr) {
            options_ = *options;
        }
        begin();
    }

    void takeExpression(std::unique_ptr<Expression>& expression) override {
        if (document_ != nullptr) {
            begin();
            document_->addExpression(*expression);
        }
    }

    void startOver() override {
        if (document_ != nullptr) {
            document_->startOver();
        }
        options_ = ScriptOptions::defaults();
        begun_ = false;
    }

    void begin() {
        if (document_ != nullptr && !begun_) {
            begun_ = true;
            document_->addOptions(options_);
        }
    }

private:
    ScriptDocumentWriter* document_;
    ScriptOptions options_;
    bool begun_ = false;
};

// Why a file that was read does not convert; None when it does.
ConvertFailure failureOf(ReadOutcome outcome) {
    switch (outcome) {
    case ReadOutcome::Script:
        return ConvertFailure::None;
    case ReadOutcome::NothingFound:
        return ConvertFailure::NothingFound;
    case ReadOutcome::CannotRead:
        return ConvertFailure::CannotRead;
    case ReadOutcome::Binary:
        return ConvertFailure::Binary;
    case ReadOutcome::XmlFile:
        return ConvertFailure::XmlFile;
    case ReadOutcome::Utf16WithoutMark:
        return ConvertFailure::Utf16WithoutMark;
    case ReadOutcome::EmptySections:
        return ConvertFailure::EmptySections;
    }
    return ConvertFailure::NothingFound;
}

// Judges the file once it has been read, moving what it tells into `result`. (The reader keeps
// no findings of a file that is no script or could not be read.) Strict, a script that would
// convert with a finding does not.
ConvertFailure judgeReading(LegacyScript& script, bool strict, ConvertResult& result) {
    result.error = script.readError;
    result.findings = std::move(script.findings);
    result.headerLines = script.headerLines;
    result.encoding = std::move(script.encoding);
    if (script.options) {
        if (const wxString unplaced = settingsWithoutPlace(*script.options); !unplaced.empty()) {
            result.findings.add(FindingKind::SettingWithoutPlace, unplaced);
        }
    }
    const ConvertFailure failure = failureOf(script.outcome);
    return failure == ConvertFailure::None && strict && !result.findings.empty()
               ? ConvertFailure::StrictWarning
               : failure;
}

// Whether the input is refused before it is read, with the reason in `result`: writing over the
// input would destroy an earlier conversion when a folder is converted twice ("a.QVK" is such a
// file too, on every system), and of job.txt and job.ini, which both make job.qvk, the later one
// would silently replace the earlier.
bool refusedBeforeReading(const FolderEntry& input, const FolderEntry& output,
                          const OutputFolder* outputFolder, const ConvertSettings& settings,
                          const RunOutputs* runOutputs, ConvertResult& result) {
    if (output.name == input.name || hasOutputExtension(input.name)) {
        result.failure = ConvertFailure::AlreadyXml;
        return true;
    }
    if (outputFolder != nullptr && outputFolder->error) {
        result.failure = ConvertFailure::NoOutputFolder;
        result.error = outputFolder->error;
        result.earlierInput = outputFolder->failedFolder->path();
        return true;
    }
    if (runOutputs != nullptr) {
        if (const std::optional<wxString> earlier = runOutputs->inputFor(output)) {
            result.failure = ConvertFailure::WrittenEarlier;
            result.earlierInput = *earlier;
            return true;
        }
    }
    // Anything at the output's name counts, a link too: it is what a conversion would replace.
    if (settings.noClobber && fileIdentity(output)) {
        result.failure = ConvertFailure::OutputExists;
        return true;
    }
    return false;
}

// What reading the input, and writing its document while it was read, came to.
struct Conversion {
    ConvertFailure failure = ConvertFailure::None;
    bool written = false;
    std::error_code writeError;
};

// Puts the content that `produce` hands over where it goes, as a whole or not at all; false, with
// the reason in `error`, when it does not get there.
using Delivery = std::function<bool(const ContentProducer& produce, std::error_code& error)>;

// The document is written while the file is read, and delivered as `deliver` does; a file that
// turns out not to convert leaves nothing, as a failed write leaves nothing. A dry run, and an
// output refused before anything was read, still read the file to tell what it holds, with a
// sink that writes nothing. Either way the file is read once.
Conversion convertWhileReading(LegacyScriptReader& reader, const Delivery& deliver,
                               const ConvertSettings& settings, ConvertResult& result) {
    Conversion conversion;
    bool judged = false;
    const auto produce = [&](const ContentWriter& write, const ContentRestart& restart) {
        ScriptDocumentWriter document(write, restart);
        DocumentSink sink(&document);
        ThreadedSink threaded(sink, settings.threadFrom, settings.threadCores);
        LegacyScript script = reader.read(threaded);
        threaded.finish();
        judged = true;
        conversion.failure = judgeReading(script, settings.strict, result);
        if (conversion.failure != ConvertFailure::None) {
            return false;
        }
        sink.begin();
        return document.finish(script.fileList());
    };
    if (!settings.dryRun) {
        conversion.written = deliver(produce, conversion.writeError);
    }
    if (!judged) {
        DocumentSink discard(nullptr);
        LegacyScript script = reader.read(discard);
        conversion.failure = judgeReading(script, settings.strict, result);
    }
    return conversion;
}

// Whether the output was written (in a dry run: could be written), with the reason in `result`
// when not.
bool outputWritten(const Conversion& conversion, const FolderEntry& output,
                   const FileAccess& access, const ConvertSettings& settings,
                   ConvertResult& result) {
    // A dry run's folder that would be made holds nothing yet that could refuse the output.
    if (settings.dryRun ? !output.folder || canReplaceFile(output, access, result.error)
                        : conversion.written) {
        return true;
    }
    if (!settings.dryRun) {
        result.error = conversion.writeError;
    }
    result.failure = result.error == FileError::OthersOutput ? ConvertFailure::OthersOutput
                                                             : ConvertFailure::CannotWrite;
    return false;
}

void configure(LegacyScriptReader& reader, const ConvertSettings& settings) {
    reader.settings = settings.read;
    reader.progress = settings.progress;
    reader.links = settings.links;
}

ConvertResult convertEntry(const FolderEntry& input, Host& host, const ConvertSettings& settings,
                           RunOutputs* runOutputs, const OutputFolder* outputFolder) {
    ConvertResult result;
    const FolderEntry output = outputEntry(input, outputFolder);
    result.outputPath = output.path;
    if (refusedBeforeReading(input, output, outputFolder, settings, runOutputs, result)) {
        return result;
    }
    LegacyScriptReader reader(host);
    configure(reader, settings);
    if (!reader.open(input, result.error)) {
        result.failure = result.error == FileError::SymbolicLink ? ConvertFailure::LinkNotFollowed
                         : result.error == FileError::Busy       ? ConvertFailure::Busy
                                                                 : ConvertFailure::CannotRead;
        return result;
    }
    const Conversion conversion = convertWhileReading(
        reader,
        [&](const ContentProducer& produce, std::error_code& error) {
            return replaceFileContents(output, produce, reader.access(), error);
        },
        settings, result);
    if (conversion.failure != ConvertFailure::None) {
        result.failure = conversion.failure;
        return result;
    }
    if (outputWritten(conversion, output, reader.access(), settings, result) &&
        runOutputs != nullptr) {
        runOutputs->add(output, input);
    }
    return result;
}

// Copies the first `length` bytes of the scratch file to `out`.
bool copyScratchFile(wxFile& scratch, std::uint64_t length, std::FILE* out,
                     std::error_code& error) {
    std::vector<char> buffer(65536);
    for (std::uint64_t offset = 0; offset < length; offset += buffer.size()) {
        const auto size =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - offset));
        const long long read = readFileAt(scratch, offset, buffer.data(), size, error);
        if (read < 0 || static_cast<std::size_t>(read) != size ||
            !writeRawBytes(out, buffer.data(), size, error)) {
            return false;
        }
    }
    return true;
}

// The document goes to a scratch file, and from there to `out` once it is complete: a script
// that turns out not to convert, or a read that fails on the way, puts nothing there. Only the
// bytes written since the last restart are the document.
bool writeThroughScratchFile(const ContentProducer& produce, std::FILE* out,
                             std::error_code& error) {
    wxFile scratch;
    if (!openScratchFile(scratch, error)) {
        return false;
    }
    wxLogNull noDiagnostics;
    bool written = true;
    std::uint64_t length = 0;
    const auto fail = [&]() {
        written = false;
        if (!error) {
            const int reason = scratch.GetLastError();
            error.assign(reason != 0 ? reason : EIO, std::generic_category());
        }
        return false;
    };
    const bool produced = produce(
        [&](const char* data, std::size_t size) {
            if (written && scratch.Write(data, size) != size) {
                return fail();
            }
            length += size;
            return written;
        },
        [&]() {
            length = 0;
            return written && (scratch.Seek(0) == 0 || fail());
        });
    return produced && written && copyScratchFile(scratch, length, out, error);
}

ConvertResult convertStandardInputOrThrow(Host& host, const ConvertSettings& settings,
                                          std::FILE* out) {
    ConvertResult result;
    result.outputPath = kStandardOutputName;
    wxFile input;
    if (!openStandardInput(input, result.error)) {
        result.failure = ConvertFailure::CannotRead;
        return result;
    }
    LegacyScriptReader reader(host);
    configure(reader, settings);
    reader.take(input);
    const Conversion conversion = convertWhileReading(
        reader,
        [out](const ContentProducer& produce, std::error_code& error) {
            return writeThroughScratchFile(produce, out, error);
        },
        settings, result);
    if (conversion.failure != ConvertFailure::None) {
        result.failure = conversion.failure;
    } else if (!settings.dryRun && !conversion.written) {
        result.failure = ConvertFailure::CannotWrite;
        result.error = conversion.writeError;
    }
    return result;
}

} // namespace

ConvertResult convertStandardInput(Host& host, const ConvertSettings& settings, std::FILE* out) {
    try {
        return convertStandardInputOrThrow(host, settings, out);
    } catch (const std::bad_alloc&) {
        ConvertResult result;
        result.failure = ConvertFailure::OutOfMemory;
        result.outputPath = kStandardOutputName;
        return result;
    }
}

ConvertResult convertFile(const FolderEntry& input, Host& host, const ConvertSettings& settings,
                          RunOutputs* runOutputs, const OutputFolder* outputFolder) {
    try {
        return convertEntry(input, host, settings, runOutputs, outputFolder);
    } catch (const std::bad_alloc&) {
        ConvertResult result;
        result.failure = ConvertFailure::OutOfMemory;
        result.outputPath = outputEntry(input, outputFolder).path;
        return result;
    }
}

} // namespace qv
