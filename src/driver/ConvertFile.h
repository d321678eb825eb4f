#pragma once

#include "driver/ThreadedSink.h"
#include "legacy/ByteSource.h"
#include "legacy/ReadFindings.h"
#include "legacy/ReadSettings.h"
#include "platform/FileOutput.h"
#include "platform/Host.h"

#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <wx/string.h>

namespace qv {

// The XML script's path for an input: the same folder and base name, the extension "qvk".
wxString makeOutputPath(const wxString& inputPath);
// Whether the name's extension is "qvk", in any case: the name of an XML script.
bool hasOutputExtension(const wxString& name);

// Why a conversion wrote nothing.
enum class ConvertFailure {
    None,
    AlreadyXml,       // the input is a qvk file itself: not read
    LinkNotFollowed,  // the input is a symbolic link, and links are not followed: not read
    Busy,             // another program holds the input (a lease): not read
    WrittenEarlier,   // its output was written for an earlier input of the same run
    CannotRead,       // the input could not be opened or read
    Binary,           // the input's text holds a NUL: no script
    NothingFound,     // no expression, folder or options, no line pairs either
    XmlFile,          // the input is an XML file, no script
    Utf16WithoutMark, // UTF-16 text without a byte-order mark
    EmptySections,    // section headers whose sections yield nothing; the findings say why
    CannotWrite,      // the output could not be written
    OthersOutput,     // the output is another user's, in a shared folder: not replaced
    NoOutputFolder,   // the folder its output goes to (--output-dir) cannot be made
    OutOfMemory,      // the conversion needed more memory than the system gave
    StrictWarning,    // strict: the script has a finding, the first of which says why
    OutputExists,     // no clobbering: its output is there already, and is kept: not read
};

// The outputs one run has written (or, in a dry run, would write), each with the input it was
// written for. Outputs are told apart as the file system tells files apart, not by the letters
// of their paths; one that is not there (a dry run's) by its folder and its name as the system
// compares names.
class RunOutputs {
public:
    // The path of the input whose output is the file `output` names, when this run wrote it.
    std::optional<wxString> inputFor(const FolderEntry& output) const;
    void add(const FolderEntry& output, const FolderEntry& input);

private:
    // An input by its folder's place and its name: the paths of a deep tree are not held whole
    // once for each of its files.
    struct Input {
        std::shared_ptr<const FolderPlace> folder;
        wxString name;

        wxString path() const { return folder->prefix() + name; }
    };

    std::map<FileIdentity, Input> written_;
    std::map<NewFileKey, Input> planned_;
};

// The folder an output goes to when it does not go beside its input (--output-dir).
struct OutputFolder {
    // Held open; null when it cannot be had (`error` says why), and in a dry run when it is not
    // there yet and would be made.
    std::shared_ptr<const OpenFolder> folder;
    // Where it is: an output's path is its prefix and the output's name.
    std::shared_ptr<const FolderPlace> place;
    // Why it cannot be made or opened, and the folder that could not be (itself or one above).
    std::error_code error;
    std::shared_ptr<const FolderPlace> failedFolder;
};

struct ConvertSettings {
    // How the input's text is read.
    ReadSettings read;
    // Read and judge the input as for a conversion, and check that its output could be
    // written, but write nothing.
    bool dryRun = false;
    // A script with any finding is not converted (StrictWarning).
    bool strict = false;
    // An input whose output exists is not read (OutputExists).
    bool noClobber = false;
    // Told as each input is read (may be empty).
    ReadProgress progress;
    // Whether an input that is a symbolic link is followed to its file.
    Links links = Links::NotFollowed;
    // The expression text, in bytes, after which the document is written on a second thread
    // while the reading goes on (0: from the first expression). A second thread pays for
    // itself only in a long script; without a second core there is none, unless `threadCores`
    // asks for it on any machine.
    std::size_t threadFrom = kThreadFrom;
    ThreadCores threadCores = ThreadCores::SecondNeeded;

    static constexpr std::size_t kThreadFrom = 1024 * 1024;
};

struct ConvertResult {
    ConvertFailure failure = ConvertFailure::None;
    // CannotRead, CannotWrite: the reason the system or the file gave.
    std::error_code error;
    wxString outputPath;
    // WrittenEarlier: the input the output was written for. NoOutputFolder: the folder that
    // could not be made.
    wxString earlierInput;
    // The form the input's text was read in, as LegacyScript names it; empty when it was not
    // read as a script.
    std::string encoding;
    // EmptySections: the headers that begin its lines.
    wxString headerLines;
    // What the script holds that the XML script does not carry as written; for EmptySections,
    // what its sections held.
    ReadFindings findings;

    bool converted() const { return failure == ConvertFailure::None; }
    // Not converted, and no failure either: a qvk file, a link the run was not asked to
    // follow, and an input whose output is kept are only passed over.
    bool passedOver() const {
        return failure == ConvertFailure::AlreadyXml ||
               failure == ConvertFailure::LinkNotFollowed ||
               failure == ConvertFailure::OutputExists;
    }
};

// Converts one legacy script into an XML script beside it. The result tells whether the XML
// file was written (in a dry run: would be) and, when not, why: a script with nothing to
// convert, an input that is itself a qvk file, and an output that `runOutputs` (when given)
// holds already are not. A written output is added to `runOutputs`. The input is reached
// through its open folder, and the output is written there, or in `outputFolder` when one is
// given (a folder of a dry run's that would be made is not checked). A conversion that runs out of
// memory is not converted, and leaves nothing behind: the run can go on with the next file.
ConvertResult convertFile(const FolderEntry& input, Host& host,
                          const ConvertSettings& settings = ConvertSettings(),
                          RunOutputs* runOutputs = nullptr,
                          const OutputFolder* outputFolder = nullptr);
// The entry of the output of `input`: beside it, or in `outputFolder` when one is given.
FolderEntry outputEntry(const FolderEntry& input, const OutputFolder* outputFolder);
// The same for the file at `inputPath`, a native path.
ConvertResult convertFile(const wxString& inputPath, Host& host,
                          const ConvertSettings& settings = ConvertSettings(),
                          RunOutputs* runOutputs = nullptr);

// How messages name standard input and standard output.
inline constexpr const char* kStandardInputName = "standard input";
inline constexpr const char* kStandardOutputName = "standard output";

// Converts the script standard input gives (see openStandardInput) and writes its XML script to
// `out`, as a file's would be written, once it is complete: a script that does not convert, or a
// read that fails on the way, writes nothing there. A dry run writes nothing; `links` does not
// count.
ConvertResult convertStandardInput(Host& host, const ConvertSettings& settings, std::FILE* out);

} // namespace qv
