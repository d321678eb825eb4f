#include "driver/BatchCommand.h"

#include "driver/CommandLine.h"
#include "driver/ConvertFile.h"
#include "driver/FileMessages.h"
#include "driver/ProgressLine.h"
#include "driver/RunReport.h"
#include "platform/BaseFolder.h"
#include "platform/CommandForms.h"
#include "platform/Console.h"
#include "platform/FolderListing.h"
#include "platform/Interrupts.h"
#include "platform/WindowsPath.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <set>
#include <utility>
#include <vector>
#include <wx/filefn.h>
#include <wx/filename.h>

namespace qv {

namespace {

// "qvconvert: <input>: " or "qvconvert: warning: <input>: ".
std::string lineStart(const char* kind, const wxString& inputPath) {
    std::string line = "qvconvert: ";
    line += kind;
    appendPath(line, inputPath);
    line += ": ";
    return line;
}

std::string reasonLine(const wxString& inputPath, const ConvertResult& result, bool dryRun) {
    std::string line = lineStart("", inputPath);
    for (const MessagePiece& piece : reasonMessage(result, dryRun)) {
        if (piece.isPath) {
            appendPath(line, piece.text);
        } else {
            appendText(line, piece.text);
        }
    }
    return line;
}

std::string warningLine(const wxString& inputPath, const Finding& finding) {
    std::string line = lineStart("warning: ", inputPath);
    appendText(line, warningText(finding));
    return line;
}

// The paths in name order, letter case ignored, as Windows lists a folder of an NTFS drive: two
// runs over the same folder print the same lines, whatever order the system returns.
wxArrayString inNameOrder(const wxArrayString& paths) {
    std::vector<std::pair<wxString, const wxString*>> keyed;
    keyed.reserve(paths.size());
    for (const wxString& path : paths) {
        keyed.emplace_back(path.Upper(), &path);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first);
        return order != 0 ? order < 0 : a.second->compare(*b.second) < 0;
    });
    wxArrayString sorted;
    sorted.reserve(paths.size());
    for (const auto& entry : keyed) {
        sorted.push_back(*entry.second);
    }
    return sorted;
}

// What the command's settings ask of each conversion.
void applyTo(ConvertSettings& convertSettings, const BatchSettings& settings) {
    convertSettings.readUnmarkedUtf8 = settings.readUnmarkedUtf8;
    convertSettings.codePage = settings.codePage;
    convertSettings.readGuessedCodePage = settings.readGuessedCodePage;
    convertSettings.dryRun = settings.dryRun;
    convertSettings.strict = settings.strict;
    convertSettings.noClobber = settings.noClobber;
}

// Whether the tables of the code page scripts are read in can be had, before anything is read;
// false, with the line that says why, when not.
bool codePageReady(const BatchSettings& settings, Host& host, std::FILE* err) {
    const unsigned codePage = settings.codePage != 0 ? settings.codePage : host.ansiCodePage();
    unsigned unreadable = 0;
    if (prepareCodePage(codePage, unreadable)) {
        return true;
    }
    std::string line =
        "qvconvert: code page " + std::to_string(unreadable) + " cannot be read on this system";
    writeLine(err, line);
    return false;
}

// One run of the command over all of its masks. Each folder's matching files are converted as
// soon as the folder is read, before the next folder is read: a walk holds open only the folders
// from its top down to the one it converts in. An output the run writes is never taken for an
// input of the same run, whatever the masks after the first one match: a later listing leaves
// out the outputs this run made where nothing was before, and the report.
class Batch {
public:
    Batch(const BatchSettings& settings, Host& host, std::FILE* out, std::FILE* err,
          ProgressSetup progress)
        : settings_(settings), host_(host), out_(out), err_(err),
          progress_(std::move(progress), err) {
        applyTo(convertSettings_, settings);
        if (!settings.baseFolder.empty()) {
            baseFolderHost_ = std::make_unique<BaseFolderHost>(host, settings.baseFolder);
        }
        convertSettings_.links =
            settings.followLinks ? Links::FollowedToTheirOwnersFiles : Links::NotFollowed;
        convertSettings_.progress = [this](std::uint64_t done, std::uint64_t size) {
            progress_.fileRead(done, size);
        };
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Makes ready, before any folder is opened, what the run cannot do without: the code page's
    // tables, then the report the settings ask for. False, with the line that says why, when
    // one cannot be had; nothing is converted then.
    bool prepare();
    // Converts the files one mask names (and, recursing, those of the subfolders), folder by
    // folder; `lastMask`: no mask follows it.
    void convertMatching(const wxString& fileMask, bool lastMask);
    // Prints the closing line; returns the exit status.
    int finish();
    // Whether an interrupt has come, or standard output can no longer be written: the run lists
    // and converts nothing more.
    bool stopRequested() {
        interrupted_ = interrupted_ || interruptRequested();
        return interrupted_ || outputError_ != 0;
    }

private:
    // A folder on the walk's current path, held open, and its subfolders in name order, those
    // from `next` on still to be walked.
    struct Level {
        std::shared_ptr<const OpenFolder> folder;
        wxArrayString subfolders;
        std::size_t next = 0;
    };
    // With --output-dir, the output folder of a folder on the walk's current path: made (in a
    // dry run only opened) when its first output is written, so that folders without a matching
    // file get none.
    struct OutputLevel {
        wxString name;
        bool resolved = false;
        OutputFolder folder;
    };

    bool createReport();
    bool openOutputRoot();
    // The output folder of the folder being converted, made or opened with those above it; null
    // when outputs go beside their inputs.
    const OutputFolder* outputFolderHere();
    // The folder's listing. The last one is kept: shell-expanded names come folder by folder,
    // and each is looked up in the listing of its folder.
    const FolderListing& listingOf(const wxString& folder);
    // Walks the subfolders of the mask's folder, depth first without recursion.
    void walkSubfolders(const std::shared_ptr<const OpenFolder>& top, wxArrayString subfolders,
                        const wxString& mask, int& matched);
    // Converts the matching files of a folder read, and gives its subfolders in name order when
    // recursing; false, with the line that says why, when the folder could not be listed.
    bool convertFolder(const FolderListing& listing, const wxString& folder, const wxString& mask,
                       int& matched, wxArrayString& subfolders);
    void printListingFailure(const wxString& folder, ListingFailure failure,
                             const std::error_code& error);
    // The lines after a mask that matched no file: what it was taken for, and the help.
    void printNoFilesHints(const wxString& fileMask, const MaskParts& parts,
                           const wxString& searched);
    void convertOne(const FolderEntry& file, const OutputFolder* outputFolder);
    void addToReport(const wxString& path, const ConvertResult& result);
    // Counts the file for the summary.
    void tally(const ConvertResult& result);
    // The closing line on standard error of a run of several files in which one was not converted
    // or has warnings; nothing after any other run, or with --quiet.
    void printSummary();
    // Writes a line on standard output, at once; a line that cannot be written stops the run.
    void printOut(std::string& line);
    void printErr(std::string& line);

    const BatchSettings& settings_;
    Host& host_;
    // The host a script's folders are read with when a base folder is given: masks are still
    // taken in the current folder.
    std::unique_ptr<BaseFolderHost> baseFolderHost_;
    std::FILE* out_;
    std::FILE* err_;
    ProgressLine progress_;
    ConvertSettings convertSettings_;
    RunOutputs runOutputs_;
    std::unique_ptr<FolderListing> listing_;
    wxString listedFolder_;
    wxString currentFolder_;
    // Whether a mask follows the one being converted: only a later mask can list a folder again,
    // so only then are the files listed and the outputs made kept in mind.
    bool laterMasks_ = false;
    // The files listed so far, by their folder and name: a file two masks name is converted once.
    std::set<std::pair<FileIdentity, wxString>> listed_;
    // What no listing takes for an input: the report, and the outputs this run made where
    // nothing was before (one that replaced a file was listed before the run as that file).
    std::set<NewFileKey> notInputs_;
    // The folders this mask has read, when recursing.
    std::set<FileIdentity> walked_;
    // How many subfolders the walk's current path has left to walk.
    std::size_t foldersLeft_ = 0;
    std::unique_ptr<RunReport> report_;
    // --output-dir: the folder, opened once before anything is listed, and the output folders of
    // the walk's current path, the first for the mask's folder.
    std::shared_ptr<const OpenFolder> outputRoot_;
    std::vector<OutputLevel> outputLevels_;
    // Whether the help was pointed to after a mask that matched no file.
    bool helpPointedTo_ = false;
    int tried_ = 0;
    int converted_ = 0;
    // Of the files converted, those with warnings, and how many of them have each kind.
    int withWarnings_ = 0;
    std::array<int, kFindingKindCount> filesWithKind_{};
    int notConverted_ = 0;
    int passedOver_ = 0;
    bool allConverted_ = true;
    bool interrupted_ = false;
    // Why standard output could not be written (a closed pipe, a full disk); 0 while it can.
    int outputError_ = 0;
};

void Batch::printOut(std::string& line) {
    progress_.beforeOut();
    errno = 0;
    if ((!writeLine(out_, line) || std::fflush(out_) != 0) && outputError_ == 0) {
        outputError_ = errno != 0 ? errno : EIO;
    }
}

void Batch::printErr(std::string& line) {
    progress_.beforeErr();
    writeLine(err_, line);
}

const FolderListing& Batch::listingOf(const wxString& folder) {
    if (!listing_ || listedFolder_ != folder) {
        // The folder of the last listing is closed before the next one is opened.
        listing_.reset();
        listing_ = std::make_unique<FolderListing>(folder);
        listedFolder_ = folder;
    }
    return *listing_;
}

void Batch::printListingFailure(const wxString& folder, ListingFailure failure,
                                const std::error_code& error) {
    std::string line = "qvconvert: ";
    appendPath(line, folder);
    if (failure == ListingFailure::NoSuchFolder) {
        line += ": no such folder";
    } else {
        line += ": cannot be listed: ";
        appendText(line, error.message());
    }
    printErr(line);
    allConverted_ = false;
}

void Batch::convertMatching(const wxString& fileMask, bool lastMask) {
    laterMasks_ = !lastMask;
    walked_.clear();
    const wxUniChar separator = wxFileName::GetPathSeparator();
    MaskParts parts = splitFileMask(fileMask, host_);
    if (!parts.hasFolder) {
        if (currentFolder_.empty()) {
            currentFolder_ = wxGetCwd();
        }
        parts.folder = currentFolder_;
    }

    if (outputRoot_) {
        outputLevels_.assign(
            1, OutputLevel{{}, true, OutputFolder{outputRoot_, outputRoot_->place(), {}, {}}});
    }
    int matched = 0;
    // A drive alone names a folder, as a folder's name without a separator after it does.
    if (!parts.driveOnly) {
        const FolderListing& listing = listingOf(parts.folder);
        wxArrayString subfolders;
        if (!convertFolder(listing, parts.folder, parts.mask, matched, subfolders)) {
            return;
        }
        if (!subfolders.empty()) {
            walkSubfolders(listing.folder(), std::move(subfolders), parts.mask, matched);
        }
        if (matched > 0 || interrupted_) {
            return;
        }
    }
    allConverted_ = false;
    // A root ("C:\") ends in its separator already.
    wxString searched = parts.driveOnly ? fileMask : parts.folder;
    if (!parts.driveOnly) {
        searched += parts.folder.EndsWith(separator) ? parts.mask : separator + parts.mask;
    }
    std::string line = "No files found for: ";
    appendPath(line, searched);
    printOut(line);
    printNoFilesHints(fileMask, parts, searched);
}

void Batch::printNoFilesHints(const wxString& fileMask, const MaskParts& parts,
                              const wxString& searched) {
    // A folder named without a separator after it was taken for a mask.
    if (parts.driveOnly || (!parts.mask.empty() && wxDirExists(fileMask))) {
        // The files of a drive alone are those of its current folder.
        wxString folder = parts.driveOnly ? parts.folder : fileMask;
        if (!wxFileName::IsPathSeparator(folder.Last())) {
            folder += wxFileName::GetPathSeparator();
        }
        std::string hint = "qvconvert: ";
        appendPath(hint, fileMask);
        hint += " is a folder: to convert its files use ";
        appendPath(hint, quotedForShell(folder + "*.txt"));
        hint += " or ";
        appendPath(hint, quotedFolderForShell(folder));
        printErr(hint);
    } else if (!parts.mask.empty() && !hasWildcard(parts.mask) && isHiddenFile(searched)) {
        std::string hint = "qvconvert: ";
        appendPath(hint, searched);
        hint += " is hidden, and hidden files are not converted: ";
        appendPath(hint, howToUnhide(searched));
        printErr(hint);
    }
    if (!helpPointedTo_) {
        helpPointedTo_ = true;
        std::string line = kSeeHelpLine;
        printErr(line);
    }
}

void Batch::walkSubfolders(const std::shared_ptr<const OpenFolder>& top, wxArrayString subfolders,
                           const wxString& mask, int& matched) {
    std::vector<Level> path;
    foldersLeft_ = subfolders.size();
    path.push_back(Level{top, std::move(subfolders), 0});
    while (!path.empty() && !stopRequested()) {
        Level& level = path.back();
        if (level.next == level.subfolders.size()) {
            path.pop_back();
            continue;
        }
        const wxString& name = level.subfolders[level.next++];
        --foldersLeft_;
        // Opened through its parent, never through a link that took its name since the parent
        // was read.
        std::error_code error;
        std::shared_ptr<const OpenFolder> opened = level.folder->openSubfolder(name, error);
        // A subfolder that cannot be listed is told of; the others are still converted.
        if (!opened) {
            printListingFailure(level.folder->prefix() + name, ListingFailure::CannotList, error);
            continue;
        }
        // The output folder is no source: what this run writes there is never read back.
        if (outputRoot_) {
            if (opened->identity() == outputRoot_->identity()) {
                continue;
            }
            outputLevels_.resize(path.size());
            outputLevels_.push_back(OutputLevel{name, false, {}});
        }
        wxArrayString below;
        {
            const FolderListing listing(opened);
            if (!convertFolder(listing, opened->path(), mask, matched, below)) {
                continue;
            }
        }
        if (!below.empty()) {
            foldersLeft_ += below.size();
            path.push_back(Level{std::move(opened), std::move(below), 0});
        }
    }
    foldersLeft_ = 0;
}

bool Batch::convertFolder(const FolderListing& listing, const wxString& folder,
                          const wxString& mask, int& matched, wxArrayString& subfolders) {
    if (listing.failure() != ListingFailure::None) {
        printListingFailure(folder, listing.failure(), listing.error());
        return false;
    }
    const std::shared_ptr<const OpenFolder>& openFolder = listing.folder();
    // A folder this walk reached before (mounted twice in the tree, or within itself) holds only
    // files listed already, and its subfolders are walked or being walked: it is passed over.
    if (settings_.recursive && !walked_.insert(openFolder->identity()).second) {
        return true;
    }
    std::error_code matchingError;
    const wxArrayString files = inNameOrder(listing.matchingFiles(mask, matchingError));
    if (matchingError) {
        printListingFailure(folder, ListingFailure::CannotList, matchingError);
        return false;
    }
    if (settings_.recursive) {
        subfolders = inNameOrder(listing.subfolders());
    }
    std::vector<FolderEntry> toConvert;
    for (const wxString& path : files) {
        FolderEntry entry{openFolder, path.AfterLast(wxFileName::GetPathSeparator()), path};
        if (!notInputs_.empty() && notInputs_.contains(newFileKey(entry))) {
            continue;
        }
        ++matched;
        const std::pair<FileIdentity, wxString> key(openFolder->identity(), entry.name);
        if (listed_.contains(key)) {
            continue;
        }
        if (laterMasks_) {
            listed_.insert(key);
        }
        toConvert.push_back(std::move(entry));
    }
    progress_.filesListed(static_cast<int>(toConvert.size()),
                          !laterMasks_ && foldersLeft_ == 0 && subfolders.empty());
    const OutputFolder* outputFolder = toConvert.empty() ? nullptr : outputFolderHere();
    for (const FolderEntry& file : toConvert) {
        if (stopRequested()) {
            break;
        }
        convertOne(file, outputFolder);
        progress_.showCount();
    }
    return true;
}

const OutputFolder* Batch::outputFolderHere() {
    if (!outputRoot_) {
        return nullptr;
    }
    for (std::size_t i = 1; i < outputLevels_.size(); ++i) {
        OutputLevel& level = outputLevels_[i];
        if (level.resolved) {
            continue;
        }
        level.resolved = true;
        const OutputFolder& above = outputLevels_[i - 1].folder;
        OutputFolder& here = level.folder;
        here.place = std::make_shared<const FolderPlace>(above.place, level.name);
        if (above.error) {
            here.error = above.error;
            here.failedFolder = above.failedFolder;
            continue;
        }
        // In a dry run, below a folder that would be made.
        if (!above.folder) {
            continue;
        }
        std::error_code error;
        here.folder = above.folder->outputSubfolder(level.name, !settings_.dryRun, error);
        // A dry run makes no folder: one not there yet would be made.
        if (!here.folder && !(settings_.dryRun && error == std::errc::no_such_file_or_directory)) {
            here.error = error;
            here.failedFolder = here.place;
        }
    }
    return &outputLevels_.back().folder;
}

void Batch::convertOne(const FolderEntry& file, const OutputFolder* outputFolder) {
    const wxString& path = file.path;
    progress_.startFile(path);
    // An output made where nothing was is no file a later listing may take for an input: one of
    // a later mask, or, with an output folder, one of a folder this walk has still to read.
    const FolderEntry output = outputEntry(file, outputFolder);
    const bool outputIsNew = (laterMasks_ || (outputRoot_ && settings_.recursive)) &&
                             !settings_.dryRun && output.folder && !fileIdentity(output);
    const ConvertResult result = convertFile(file, baseFolderHost_ ? *baseFolderHost_ : host_,
                                             convertSettings_, &runOutputs_, outputFolder);
    if (outputIsNew && result.converted()) {
        notInputs_.insert(newFileKey(output));
    }
    progress_.fileDone();
    // The file being read, or its output being written, when the interrupt came was abandoned:
    // it is neither converted nor a failure of the file.
    const bool abandoned =
        result.failure == ConvertFailure::CannotWrite ||
        (result.failure == ConvertFailure::CannotRead && result.error == std::errc::interrupted);
    if (stopRequested() && abandoned) {
        return;
    }
    ++tried_;
    std::string line;
    appendPath(line, path);
    if (result.converted()) {
        line += settings_.dryRun ? " would be converted" : " was converted";
        if (outputRoot_) {
            line += " to ";
            appendPath(line, result.outputPath);
        }
    } else {
        line += " could NOT be converted";
    }
    // The lines on standard error follow the file's line, also on one terminal.
    printOut(line);
    if (result.converted()) {
        ++converted_;
        if (!settings_.quiet) {
            for (const Finding& finding : result.findings.list()) {
                std::string warning = warningLine(path, finding);
                printErr(warning);
            }
        }
    } else {
        std::string reason = reasonLine(path, result, settings_.dryRun);
        printErr(reason);
        allConverted_ = allConverted_ && result.passedOver();
    }
    addToReport(path, result);
    tally(result);
}

void Batch::tally(const ConvertResult& result) {
    if (result.passedOver()) {
        ++passedOver_;
    } else if (!result.converted()) {
        ++notConverted_;
    } else if (!result.findings.empty()) {
        ++withWarnings_;
        for (const Finding& finding : result.findings.list()) {
            ++filesWithKind_[static_cast<std::size_t>(finding.kind)];
        }
    }
}

void Batch::printSummary() {
    // One file's own lines say all there is.
    if (settings_.quiet || tried_ < 2 || (withWarnings_ == 0 && notConverted_ == 0)) {
        return;
    }
    // After the count, also where both go to one terminal.
    std::fflush(out_);
    const bool dry = settings_.dryRun;
    std::string line =
        "qvconvert: " + std::to_string(converted_) + (dry ? " would be converted" : " converted");
    if (withWarnings_ > 0) {
        // The kinds most files have first; those of as many files in the order of their table.
        std::vector<std::size_t> kinds;
        for (std::size_t kind = 0; kind < filesWithKind_.size(); ++kind) {
            if (filesWithKind_[kind] > 0) {
                kinds.push_back(kind);
            }
        }
        std::stable_sort(kinds.begin(), kinds.end(), [this](std::size_t a, std::size_t b) {
            return filesWithKind_[a] > filesWithKind_[b];
        });
        line += ", " + std::to_string(withWarnings_) + " of them with warnings (";
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            line += (i == 0 ? "" : ", ") + std::to_string(filesWithKind_[kinds[i]]) + " " +
                    findingKindName(static_cast<FindingKind>(kinds[i]));
        }
        line += ")";
    }
    if (notConverted_ > 0) {
        line += ", " + std::to_string(notConverted_) +
                (dry ? " would not be converted" : " not converted");
    }
    if (passedOver_ > 0) {
        line += ", " + std::to_string(passedOver_) + " skipped";
    }
    printErr(line);
}

void Batch::addToReport(const wxString& path, const ConvertResult& result) {
    if (!report_) {
        return;
    }
    std::error_code error;
    if (!report_->add(path, result, settings_.dryRun, error)) {
        // Told once; the run goes on, but cannot end as a complete success.
        std::string line = "qvconvert: ";
        appendPath(line, settings_.reportPath);
        line += ": cannot write the report: ";
        appendText(line, error.message());
        printErr(line);
        report_.reset();
        allConverted_ = false;
    }
}

bool Batch::prepare() {
    if (!codePageReady(settings_, host_, err_)) {
        return false;
    }
    return (settings_.outputDir.empty() || openOutputRoot()) &&
           (settings_.reportPath.empty() || createReport());
}

bool Batch::openOutputRoot() {
    std::error_code error;
    outputRoot_ = OpenFolder::open(settings_.outputDir, error);
    if (!outputRoot_) {
        std::string line = "qvconvert: ";
        appendPath(line, settings_.outputDir);
        line += ": cannot be the output folder: ";
        appendText(line, error.message());
        printErr(line);
        return false;
    }
    return true;
}

bool Batch::createReport() {
    auto report = std::make_unique<RunReport>();
    wxString refused;
    if (!report->create(settings_.reportPath, refused)) {
        std::string line = "qvconvert: ";
        appendPath(line, settings_.reportPath);
        line += ": cannot write the report: ";
        appendText(line, refused);
        printErr(line);
        return false;
    }
    notInputs_.insert(report->key());
    report_ = std::move(report);
    return true;
}

int Batch::finish() {
    progress_.finish();
    const std::string count = std::to_string(converted_);
    // Without a signal to tell of it, a broken output says why the run stopped.
    if (outputError_ != 0 && !interrupted_) {
        std::string line = "qvconvert: cannot write to standard output: ";
        appendText(line, std::error_code(outputError_, std::generic_category()).message());
        printErr(line);
        return kExitNotAllConverted;
    }
    if (interrupted_) {
        std::string line = "Interrupted: " + count + " file(s) " +
                           (settings_.dryRun ? "would be converted" : "converted");
        writeLine(out_, line);
        printSummary();
        return interruptedExitStatus();
    }
    // Every mask that listed nothing has said so already.
    if (tried_ == 0) {
        return kExitNotAllConverted;
    }
    std::string line = settings_.dryRun ? count + " file(s) would be converted"
                       : converted_ > 0 ? count + " file(s) converted"
                                        : "No files were converted!";
    writeLine(out_, line);
    printSummary();
    return allConverted_ ? kExitSuccess : kExitNotAllConverted;
}

} // namespace

int runStandardInput(const BatchSettings& settings, Host& host, std::FILE* out, std::FILE* err) {
    if (!codePageReady(settings, host, err)) {
        return kExitUsage;
    }
    ConvertSettings convertSettings;
    applyTo(convertSettings, settings);
    std::unique_ptr<BaseFolderHost> baseFolderHost;
    if (!settings.baseFolder.empty()) {
        baseFolderHost = std::make_unique<BaseFolderHost>(host, settings.baseFolder);
    }
    const ConvertResult result =
        convertStandardInput(baseFolderHost ? *baseFolderHost : host, convertSettings, out);
    if (interruptRequested()) {
        return interruptedExitStatus();
    }
    if (!result.converted()) {
        std::string reason = reasonLine(kStandardInputName, result, settings.dryRun);
        writeLine(err, reason);
        return kExitNotAllConverted;
    }
    if (!settings.quiet) {
        for (const Finding& finding : result.findings.list()) {
            std::string warning = warningLine(kStandardInputName, finding);
            writeLine(err, warning);
        }
    }
    return kExitSuccess;
}

int runBatch(const wxArrayString& fileMasks, const BatchSettings& settings, Host& host,
             std::FILE* out, std::FILE* err) {
    return runBatch(fileMasks, settings, host, out, err, terminalProgress(out, err));
}

int runBatch(const wxArrayString& fileMasks, const BatchSettings& settings, Host& host,
             std::FILE* out, std::FILE* err, ProgressSetup progress) {
    progress.shown = progress.shown && !settings.quiet;
    Batch batch(settings, host, out, err, std::move(progress));
    if (!batch.prepare()) {
        return kExitUsage;
    }
    for (std::size_t i = 0; i < fileMasks.size() && !batch.stopRequested(); ++i) {
        batch.convertMatching(fileMasks[i], i + 1 == fileMasks.size());
    }
    return batch.finish();
}

} // namespace qv
