#include "driver/BatchCommand.h"

#include "driver/CommandLine.h"
#include "driver/ConvertFile.h"
#include "driver/FileMessages.h"
#include "driver/ProgressLine.h"
#include "driver/RunReport.h"
#include "platform/CommandForms.h"
#include "platform/Console.h"
#include "platform/FolderListing.h"
#include "platform/Interrupts.h"
#include "platform/WindowsPath.h"

#include <algorithm>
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

std::string reasonLine(const wxString& inputPath, const ConvertResult& result) {
    std::string line = lineStart("", inputPath);
    for (const MessagePiece& piece : reasonMessage(result)) {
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

// One run of the command over all of its masks. Every mask is listed before the first file is
// converted, so the outputs the run writes are never taken for inputs of the same run, whatever
// the masks after the first one match.
class Batch {
public:
    Batch(const BatchSettings& settings, Host& host, std::FILE* out, std::FILE* err,
          ProgressSetup progress)
        : settings_(settings), host_(host), out_(out), err_(err),
          progress_(std::move(progress), err) {
        convertSettings_.readUnmarkedUtf8 = settings.readUnmarkedUtf8;
        convertSettings_.codePage = settings.codePage;
        convertSettings_.dryRun = settings.dryRun;
        convertSettings_.links =
            settings.followLinks ? Links::FollowedToTheirOwnersFiles : Links::NotFollowed;
        convertSettings_.progress = [this](std::uint64_t done, std::uint64_t size) {
            progress_.fileRead(done, size);
        };
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Lists the files one mask names (and, recursing, those of the subfolders).
    void listMatching(const wxString& fileMask);
    // Converts the listed files, printing the lines of the listing where they belong.
    void convertListed();
    // Creates the report the settings ask for, once every file is listed; false, with the line
    // that says why, when it cannot be.
    bool openReport();
    // Prints the closing line; returns the exit status.
    int finish();
    // Whether an interrupt has come, or standard output can no longer be written: the run lists
    // and converts nothing more.
    bool stopRequested() {
        interrupted_ = interrupted_ || interruptRequested();
        return interrupted_ || outputError_ != 0;
    }

private:
    // A file to convert, or a line the listing has for the user, in the order of the masks.
    struct Step {
        enum class Kind { Convert, PrintOut, PrintErr };
        Kind kind;
        // Convert: the file, its folder held open until it is converted.
        FolderEntry file;
        std::string line;
    };

    // Lists the matching files of a listed folder, then those of its subfolders when recursing;
    // false when the folder could not be listed.
    bool listFolder(const FolderListing& listing, const wxString& folder, const wxString& mask,
                    int& matched);
    // The folder's listing. The last one is kept: shell-expanded names come folder by folder,
    // and each is looked up in the listing of its folder.
    const FolderListing& listingOf(const wxString& folder);
    void addLine(Step::Kind kind, std::string line) {
        steps_.push_back(Step{kind, FolderEntry(), std::move(line)});
    }
    void addListingFailure(const wxString& folder, ListingFailure failure,
                           const std::error_code& error);
    // The lines after a mask that matched no file: what it was taken for, and the help.
    void addNoFilesHints(const wxString& fileMask, const MaskParts& parts,
                         const wxString& searched);
    void convertOne(const FolderEntry& file);
    void addToReport(const wxString& path, const ConvertResult& result);
    // Writes a line on standard output, at once; a line that cannot be written stops the run.
    void printOut(std::string& line);
    void printErr(std::string& line);

    const BatchSettings& settings_;
    Host& host_;
    std::FILE* out_;
    std::FILE* err_;
    ProgressLine progress_;
    ConvertSettings convertSettings_;
    RunOutputs runOutputs_;
    std::unique_ptr<FolderListing> listing_;
    wxString listedFolder_;
    wxString currentFolder_;
    std::vector<Step> steps_;
    // The files listed so far, by their folder and name: a file two masks name is converted once.
    std::set<std::pair<FileIdentity, wxString>> listed_;
    std::unique_ptr<RunReport> report_;
    // Whether the help was pointed to after a mask that matched no file.
    bool helpPointedTo_ = false;
    int tried_ = 0;
    int converted_ = 0;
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
        listing_ = std::make_unique<FolderListing>(folder);
        listedFolder_ = folder;
    }
    return *listing_;
}

void Batch::addListingFailure(const wxString& folder, ListingFailure failure,
                              const std::error_code& error) {
    std::string line = "qvconvert: ";
    appendPath(line, folder);
    if (failure == ListingFailure::NoSuchFolder) {
        line += ": no such folder";
    } else {
        line += ": cannot be listed: ";
        appendText(line, error.message());
    }
    addLine(Step::Kind::PrintErr, std::move(line));
}

void Batch::listMatching(const wxString& fileMask) {
    const wxUniChar separator = wxFileName::GetPathSeparator();
    MaskParts parts = splitFileMask(fileMask, host_);
    if (!parts.hasFolder) {
        if (currentFolder_.empty()) {
            currentFolder_ = wxGetCwd();
        }
        parts.folder = currentFolder_;
    }

    int matched = 0;
    // A drive alone names a folder, as a folder's name without a separator after it does.
    if (!parts.driveOnly) {
        if (!listFolder(listingOf(parts.folder), parts.folder, parts.mask, matched)) {
            allConverted_ = false;
            return;
        }
        if (matched > 0 || interrupted_) {
            return;
        }
    }
    allConverted_ = false;
    const wxString searched = parts.driveOnly ? fileMask : parts.folder + separator + parts.mask;
    std::string line = "No files found for: ";
    appendPath(line, searched);
    addLine(Step::Kind::PrintOut, std::move(line));
    addNoFilesHints(fileMask, parts, searched);
}

void Batch::addNoFilesHints(const wxString& fileMask, const MaskParts& parts,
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
        appendPath(hint, quotedForShell(folder));
        addLine(Step::Kind::PrintErr, std::move(hint));
    } else if (!parts.mask.empty() && !hasWildcard(parts.mask) && isHiddenFile(searched)) {
        std::string hint = "qvconvert: ";
        appendPath(hint, searched);
        hint += " is hidden, and hidden files are not converted: ";
        appendPath(hint, howToUnhide(searched));
        addLine(Step::Kind::PrintErr, std::move(hint));
    }
    if (!helpPointedTo_) {
        helpPointedTo_ = true;
        addLine(Step::Kind::PrintErr, kSeeHelpLine);
    }
}

bool Batch::listFolder(const FolderListing& listing, const wxString& folder, const wxString& mask,
                       int& matched) {
    if (listing.failure() != ListingFailure::None) {
        addListingFailure(folder, listing.failure(), listing.error());
        return false;
    }
    const std::shared_ptr<const OpenFolder> openFolder = listing.folder();
    std::error_code matchingError;
    const wxArrayString files = inNameOrder(listing.matchingFiles(mask, matchingError));
    if (matchingError) {
        addListingFailure(folder, ListingFailure::CannotList, matchingError);
        return false;
    }
    const wxArrayString subfolders =
        settings_.recursive ? inNameOrder(listing.subfolders()) : wxArrayString();
    matched += static_cast<int>(files.size());
    for (const wxString& path : files) {
        const wxString name = path.AfterLast(wxFileName::GetPathSeparator());
        if (listed_.emplace(openFolder->identity(), name).second) {
            steps_.push_back(Step{Step::Kind::Convert, FolderEntry{openFolder, name, path}, {}});
        }
    }
    for (const wxString& subfolder : subfolders) {
        if (stopRequested()) {
            return true;
        }
        // Opened through its parent, never through a link that took its name since the parent
        // was read.
        std::error_code error;
        const std::shared_ptr<const OpenFolder> opened =
            openFolder->openSubfolder(subfolder, error);
        const wxString path = openFolder->prefix() + subfolder;
        // A subfolder that cannot be listed is told of; the others are still converted.
        if (!opened) {
            addListingFailure(path, ListingFailure::CannotList, error);
            allConverted_ = false;
        } else if (!listFolder(FolderListing(opened), path, mask, matched)) {
            allConverted_ = false;
        }
    }
    return true;
}

void Batch::convertListed() {
    // The listings are not needed any more.
    listing_.reset();
    listed_.clear();
    progress_.startRun(
        static_cast<int>(std::count_if(steps_.begin(), steps_.end(), [](const Step& step) {
            return step.kind == Step::Kind::Convert;
        })));
    for (Step& step : steps_) {
        if (stopRequested()) {
            return;
        }
        switch (step.kind) {
        case Step::Kind::Convert:
            convertOne(step.file);
            // Its folder is closed once no file of it is left to convert.
            step.file = FolderEntry();
            break;
        case Step::Kind::PrintOut:
            printOut(step.line);
            break;
        case Step::Kind::PrintErr:
            printErr(step.line);
            break;
        }
        progress_.showCount();
    }
}

void Batch::convertOne(const FolderEntry& file) {
    const wxString& path = file.path;
    progress_.startFile(path);
    const ConvertResult result = convertFile(file, host_, convertSettings_, &runOutputs_);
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
        std::string reason = reasonLine(path, result);
        printErr(reason);
        allConverted_ = allConverted_ && result.passedOver();
    }
    addToReport(path, result);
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

bool Batch::openReport() {
    if (settings_.reportPath.empty()) {
        return true;
    }
    auto report = std::make_unique<RunReport>();
    wxString refused;
    const auto convertsFile = [this](const FileIdentity& identity) {
        return std::any_of(steps_.begin(), steps_.end(), [&identity](const Step& step) {
            return step.kind == Step::Kind::Convert && fileIdentity(step.file) == identity;
        });
    };
    if (!report->create(settings_.reportPath, convertsFile, refused)) {
        std::string line = "qvconvert: ";
        appendPath(line, settings_.reportPath);
        line += ": cannot write the report: ";
        appendText(line, refused);
        printErr(line);
        return false;
    }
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
    return allConverted_ ? kExitSuccess : kExitNotAllConverted;
}

} // namespace

int runBatch(const wxArrayString& fileMasks, const BatchSettings& settings, Host& host,
             std::FILE* out, std::FILE* err) {
    return runBatch(fileMasks, settings, host, out, err, terminalProgress(out, err));
}

int runBatch(const wxArrayString& fileMasks, const BatchSettings& settings, Host& host,
             std::FILE* out, std::FILE* err, ProgressSetup progress) {
    progress.shown = progress.shown && !settings.quiet;
    Batch batch(settings, host, out, err, std::move(progress));
    for (const wxString& fileMask : fileMasks) {
        if (batch.stopRequested()) {
            break;
        }
        batch.listMatching(fileMask);
    }
    if (!batch.openReport()) {
        return kExitUsage;
    }
    batch.convertListed();
    return batch.finish();
}

} // namespace qv
