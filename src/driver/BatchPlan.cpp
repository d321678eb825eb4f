#include "driver/BatchPlan.h"

#include "driver/FileMessages.h"
#include "platform/WindowsPath.h"

#include <algorithm>
#include <wx/filefn.h>
#include <wx/filename.h>

namespace qv {

namespace {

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

} // namespace

BatchPlan::BatchPlan(const BatchSettings& settings, const Host& host, OutputTree& outputs,
                     WalkSteps& steps)
    : settings_(settings), host_(host), outputs_(outputs), steps_(steps) {}

const FolderListing& BatchPlan::listingOf(const wxString& folder) {
    if (!listing_ || listedFolder_ != folder) {
        // The folder of the last listing is closed before the next one is opened.
        listing_.reset();
        listing_ = std::make_unique<FolderListing>(folder);
        listedFolder_ = folder;
    }
    return *listing_;
}

void BatchPlan::printListingFailure(const wxString& folder, ListingFailure failure,
                                    const std::error_code& error) {
    std::string line = listingFailureLine(folder, failure, error);
    steps_.printErr(line);
    everythingListed_ = false;
}

void BatchPlan::walk(const wxString& fileMask, bool lastMask) {
    laterMasks_ = !lastMask;
    walked_.clear();
    matched_ = 0;
    const wxUniChar separator = wxFileName::GetPathSeparator();
    MaskParts parts = splitFileMask(fileMask, host_);
    if (!parts.hasFolder) {
        if (currentFolder_.empty()) {
            currentFolder_ = wxGetCwd();
        }
        parts.folder = currentFolder_;
    }
    outputs_.startMask();
    // A drive alone names a folder, as a folder's name without a separator after it does.
    if (!parts.driveOnly) {
        const FolderListing& listing = listingOf(parts.folder);
        wxArrayString subfolders;
        if (!convertFolder(listing, parts.folder, parts.mask, subfolders)) {
            return;
        }
        if (!subfolders.empty()) {
            walkSubfolders(listing.folder(), std::move(subfolders), parts.mask);
        }
        if (matched_ > 0 || steps_.interrupted()) {
            return;
        }
    }
    everythingListed_ = false;
    // A root ("C:\") ends in its separator already.
    wxString searched = parts.driveOnly ? fileMask : parts.folder;
    if (!parts.driveOnly) {
        searched += parts.folder.EndsWith(separator) ? parts.mask : separator + parts.mask;
    }
    std::string line = noFilesLine(searched);
    steps_.printOut(line);
    printNoFilesHints(fileMask, parts, searched);
}

void BatchPlan::printNoFilesHints(const wxString& fileMask, const MaskParts& parts,
                                  const wxString& searched) {
    // A folder named without a separator after it was taken for a mask.
    if (parts.driveOnly || (!parts.mask.empty() && wxDirExists(fileMask))) {
        // The files of a drive alone are those of its current folder.
        wxString folder = parts.driveOnly ? parts.folder : fileMask;
        if (!wxFileName::IsPathSeparator(folder.Last())) {
            folder += wxFileName::GetPathSeparator();
        }
        std::string hint = folderAsMaskHint(fileMask, folder);
        steps_.printErr(hint);
    } else if (!parts.mask.empty() && !hasWildcard(parts.mask) && isHiddenFile(searched)) {
        std::string hint = hiddenFileHint(searched);
        steps_.printErr(hint);
    }
    if (!helpPointedTo_) {
        helpPointedTo_ = true;
        std::string line = seeHelpLine();
        steps_.printErr(line);
    }
}

void BatchPlan::walkSubfolders(const std::shared_ptr<const OpenFolder>& top,
                               wxArrayString subfolders, const wxString& mask) {
    std::vector<Level> path;
    foldersLeft_ = subfolders.size();
    path.push_back(Level{top, std::move(subfolders), 0});
    while (!path.empty() && !steps_.stopRequested()) {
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
        if (outputs_.isOutputFolder(*opened)) {
            continue;
        }
        outputs_.enter(path.size() - 1, name);
        wxArrayString below;
        {
            const FolderListing listing(opened);
            if (!convertFolder(listing, opened->path(), mask, below)) {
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

bool BatchPlan::convertFolder(const FolderListing& listing, const wxString& folder,
                              const wxString& mask, wxArrayString& subfolders) {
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
    const std::vector<FolderEntry> toConvert = filesToConvert(openFolder, files);
    steps_.convertFiles(toConvert, !laterMasks_ && foldersLeft_ == 0 && subfolders.empty());
    return true;
}

std::vector<FolderEntry> BatchPlan::filesToConvert(const std::shared_ptr<const OpenFolder>& folder,
                                                   const wxArrayString& files) {
    std::vector<FolderEntry> toConvert;
    for (const wxString& path : files) {
        FolderEntry entry{folder, path.AfterLast(wxFileName::GetPathSeparator()), path};
        if (!notInputs_.empty() && notInputs_.contains(newFileKey(entry))) {
            continue;
        }
        ++matched_;
        const std::pair<FileIdentity, wxString> key(folder->identity(), entry.name);
        if (listed_.contains(key)) {
            continue;
        }
        if (laterMasks_) {
            listed_.insert(key);
        }
        toConvert.push_back(std::move(entry));
    }
    return toConvert;
}

} // namespace qv
