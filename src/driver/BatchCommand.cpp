#include "driver/BatchCommand.h"

#include "driver/ConvertFile.h"
#include "platform/Console.h"
#include "platform/FolderListing.h"
#include "platform/Interrupts.h"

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

// Long examples are cut: a warning line should stay a line.
wxString shortened(const wxString& example) {
    constexpr std::size_t kMostCharacters = 60;
    return example.length() <= kMostCharacters ? example
                                               : example.Left(kMostCharacters - 3) + "...";
}

// "qvconvert: <input>: " or "qvconvert: warning: <input>: ".
std::string lineStart(const char* kind, const wxString& inputPath) {
    std::string line = "qvconvert: ";
    line += kind;
    appendPath(line, inputPath);
    line += ": ";
    return line;
}

void printReason(const wxString& inputPath, const ConvertResult& result, std::FILE* err) {
    std::string line = lineStart("", inputPath);
    switch (result.failure) {
    case ConvertFailure::None:
        break;
    case ConvertFailure::AlreadyXml:
        line += "an XML script already, never overwritten";
        break;
    case ConvertFailure::WrittenEarlier:
        line += "its output ";
        appendPath(line, result.outputPath);
        line += " was already written for ";
        appendPath(line, result.earlierInput);
        line += " in this run";
        break;
    case ConvertFailure::CannotRead:
        line += "cannot be read: ";
        appendText(line, result.error.message());
        break;
    case ConvertFailure::Binary:
        line += "a binary file, no script (its text holds a NUL character)";
        break;
    case ConvertFailure::NothingFound:
        line += "nothing convertible found";
        break;
    case ConvertFailure::CannotWrite:
        line += "cannot write ";
        appendPath(line, result.outputPath);
        line += ": ";
        appendText(line, result.error.message());
        break;
    case ConvertFailure::OutOfMemory:
        line += "not enough memory to convert it";
        break;
    }
    writeLine(err, line);
}

void printWarning(const wxString& inputPath, const Finding& finding, std::FILE* err) {
    const wxString example = shortened(finding.example);
    wxString text;
    switch (finding.kind) {
    case FindingKind::SettingWithoutPlace:
        text = "not carried over, the XML script has no place for it: " + example;
        break;
    case FindingKind::UnknownOptionKey:
        text = "options line with an unknown key skipped: " + example;
        break;
    case FindingKind::ValueNotAsWritten:
        text = "option value not read as written: " + example;
        break;
    case FindingKind::UnknownFlagLetter:
        text = "unknown flag letter ignored: " + example;
        break;
    case FindingKind::ReadAsLinePairs:
        text = "no sections found: read as " + finding.example + " search/replacement pair" +
               (finding.example == "1" ? "" : "s");
        break;
    case FindingKind::Utf8WithoutMark:
        text = "UTF-8 text without a byte-order mark, read in code page " + finding.example +
               "; --utf8 reads it as UTF-8";
        break;
    }
    if (finding.count > 1) {
        text += " (and " + std::to_string(finding.count - 1) + " more)";
    }
    std::string line = lineStart("warning: ", inputPath);
    appendText(line, text);
    writeLine(err, line);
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
    Batch(const BatchSettings& settings, Host& host, std::FILE* out, std::FILE* err)
        : settings_(settings), host_(host), out_(out), err_(err) {
        convertSettings_.readUnmarkedUtf8 = settings.readUnmarkedUtf8;
        convertSettings_.dryRun = settings.dryRun;
    }

    // Lists the files one mask names (and, recursing, those of the subfolders).
    void listMatching(const wxString& fileMask);
    // Converts the listed files, printing the lines of the listing where they belong.
    void convertListed();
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
    void convertOne(const FolderEntry& file);
    // Writes a line on standard output, at once; a line that cannot be written stops the run.
    void printOut(std::string& line);

    const BatchSettings& settings_;
    Host& host_;
    std::FILE* out_;
    std::FILE* err_;
    ConvertSettings convertSettings_;
    RunOutputs runOutputs_;
    std::unique_ptr<FolderListing> listing_;
    wxString listedFolder_;
    wxString currentFolder_;
    std::vector<Step> steps_;
    // The files listed so far, by their folder and name: a file two masks name is converted once.
    std::set<std::pair<FileIdentity, wxString>> listed_;
    int tried_ = 0;
    int converted_ = 0;
    bool allConverted_ = true;
    bool interrupted_ = false;
    // Why standard output could not be written (a closed pipe, a full disk); 0 while it can.
    int outputError_ = 0;
};

void Batch::printOut(std::string& line) {
    errno = 0;
    if ((!writeLine(out_, line) || std::fflush(out_) != 0) && outputError_ == 0) {
        outputError_ = errno != 0 ? errno : EIO;
    }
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
    wxString folder;
    wxString mask;
    const int split = fileMask.Find(separator, true);
    if (split == wxNOT_FOUND) {
        if (currentFolder_.empty()) {
            currentFolder_ = wxGetCwd();
        }
        folder = currentFolder_;
        mask = fileMask;
    } else {
        folder = fileMask.Left(static_cast<std::size_t>(split));
        mask = fileMask.Mid(static_cast<std::size_t>(split) + 1);
    }

    int matched = 0;
    if (!listFolder(listingOf(folder), folder, mask, matched)) {
        allConverted_ = false;
        return;
    }
    if (matched > 0 || interrupted_) {
        return;
    }
    allConverted_ = false;
    std::string line = "No files found for: ";
    appendPath(line, folder + separator + mask);
    addLine(Step::Kind::PrintOut, std::move(line));
    // A folder named without a separator after it was taken for a mask.
    if (!mask.empty() && wxDirExists(fileMask)) {
        std::string hint = "qvconvert: ";
        appendPath(hint, fileMask);
        hint += " is a folder: to convert its files use '";
        appendPath(hint, fileMask + separator + "*.txt");
        hint += "' or '";
        appendPath(hint, fileMask + separator);
        hint += "'";
        addLine(Step::Kind::PrintErr, std::move(hint));
    }
}

bool Batch::listFolder(const FolderListing& listing, const wxString& folder, const wxString& mask,
                       int& matched) {
    if (listing.failure() != ListingFailure::None) {
        addListingFailure(folder, listing.failure(), listing.error());
        return false;
    }
    const std::shared_ptr<const OpenFolder> openFolder = listing.folder();
    const wxArrayString files = inNameOrder(listing.matchingFiles(mask));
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
            writeLine(err_, step.line);
            break;
        }
    }
}

void Batch::convertOne(const FolderEntry& file) {
    const wxString& path = file.path;
    const ConvertResult result = convertFile(file, host_, convertSettings_, &runOutputs_);
    // The output being written when the interrupt came was abandoned: it is neither converted
    // nor a failure of the file.
    if (stopRequested() && result.failure == ConvertFailure::CannotWrite) {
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
                printWarning(path, finding, err_);
            }
        }
    } else {
        printReason(path, result, err_);
        allConverted_ = allConverted_ && result.failure == ConvertFailure::AlreadyXml;
    }
}

int Batch::finish() {
    const std::string count = std::to_string(converted_);
    // Without a signal to tell of it, a broken output says why the run stopped.
    if (outputError_ != 0 && !interrupted_) {
        std::string line = "qvconvert: cannot write to standard output: ";
        appendText(line, std::error_code(outputError_, std::generic_category()).message());
        writeLine(err_, line);
        return kExitNotAllConverted;
    }
    if (interrupted_) {
        std::fprintf(out_, "Interrupted: %s file(s) %s\n", count.c_str(),
                     settings_.dryRun ? "would be converted" : "converted");
        return interruptedExitStatus();
    }
    // Every mask that listed nothing has said so already.
    if (tried_ == 0) {
        return kExitNotAllConverted;
    }
    if (settings_.dryRun) {
        std::fprintf(out_, "%s file(s) would be converted\n", count.c_str());
    } else if (converted_ > 0) {
        std::fprintf(out_, "%s file(s) converted\n", count.c_str());
    } else {
        std::fputs("No files were converted!\n", out_);
    }
    return allConverted_ ? kExitSuccess : kExitNotAllConverted;
}

} // namespace

int runBatch(const wxArrayString& fileMasks, const BatchSettings& settings, Host& host,
             std::FILE* out, std::FILE* err) {
    Batch batch(settings, host, out, err);
    for (const wxString& fileMask : fileMasks) {
        if (batch.stopRequested()) {
            break;
        }
        batch.listMatching(fileMask);
    }
    batch.convertListed();
    return batch.finish();
}

} // namespace qv
