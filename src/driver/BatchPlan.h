#pragma once

#include "driver/BatchCommand.h"
#include "driver/OutputTree.h"
#include "platform/CommandForms.h"
#include "platform/FileOutput.h"
#include "platform/FolderListing.h"
#include "platform/Host.h"

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <wx/arrstr.h>
#include <wx/string.h>

namespace qv {

// What the walk of a run's masks asks of the run.
class WalkSteps {
public:
    // Converts the files of the folder just read, in name order; `allListed`: no folder is left
    // to read, so that these are the last files the run lists.
    virtual void convertFiles(const std::vector<FolderEntry>& files, bool allListed) = 0;
    // Writes a line on standard output, or on standard error.
    virtual void printOut(std::string& line) = 0;
    virtual void printErr(std::string& line) = 0;
    // Whether the run lists and converts nothing more; whether it was an interrupt that stopped
    // it.
    virtual bool stopRequested() = 0;
    virtual bool interrupted() const = 0;

protected:
    ~WalkSteps() = default;
};

// The listing of a run: the files each mask names, in the order given. Each folder's matching
// files are handed to the run as soon as the folder is read, before the next folder is read: a
// walk holds open only the folders from its top down to the one being converted. An output the
// run writes is never taken for an input of the same run, whatever the masks after the first
// one match: a later listing leaves out the outputs this run made where nothing was before, and
// the report.
class BatchPlan {
public:
    BatchPlan(const BatchSettings& settings, const Host& host, OutputTree& outputs,
              WalkSteps& steps);
    BatchPlan(const BatchPlan&) = delete;
    BatchPlan& operator=(const BatchPlan&) = delete;

    // Lists the files one mask names (and, recursing, those of the subfolders), folder by
    // folder; `lastMask`: no mask follows it. A mask that matches no file says so, with a hint
    // when it looks like a folder or names a hidden file.
    void walk(const wxString& fileMask, bool lastMask);
    // Whether a mask follows the one being walked: only a later mask can list a folder again, so
    // only then are the files listed and the outputs made kept in mind.
    bool laterMasks() const { return laterMasks_; }
    // A file no later listing takes for an input.
    void leaveOut(const NewFileKey& file) { notInputs_.insert(file); }
    // Whether every mask matched a file and every folder could be listed.
    bool everythingListed() const { return everythingListed_; }

private:
    // A folder on the walk's current path, held open, and its subfolders in name order, those
    // from `next` on still to be walked.
    struct Level {
        std::shared_ptr<const OpenFolder> folder;
        wxArrayString subfolders;
        std::size_t next = 0;
    };

    // The folder's listing. The last one is kept: shell-expanded names come folder by folder,
    // and each is looked up in the listing of its folder.
    const FolderListing& listingOf(const wxString& folder);
    // Walks the subfolders of the mask's folder, depth first without recursion.
    void walkSubfolders(const std::shared_ptr<const OpenFolder>& top, wxArrayString subfolders,
                        const wxString& mask);
    // Hands the matching files of a folder read to the run, and gives its subfolders in name
    // order when recursing; false, with the line that says why, when the folder could not be
    // listed.
    bool convertFolder(const FolderListing& listing, const wxString& folder, const wxString& mask,
                       wxArrayString& subfolders);
    // The files of the folder to convert: those listed for no earlier mask, and no output or
    // report of this run.
    std::vector<FolderEntry> filesToConvert(const std::shared_ptr<const OpenFolder>& folder,
                                            const wxArrayString& files);
    void printListingFailure(const wxString& folder, ListingFailure failure,
                             const std::error_code& error);
    // The lines after a mask that matched no file: what it was taken for, and the help.
    void printNoFilesHints(const wxString& fileMask, const MaskParts& parts,
                           const wxString& searched);

    const BatchSettings& settings_;
    const Host& host_;
    OutputTree& outputs_;
    WalkSteps& steps_;
    std::unique_ptr<FolderListing> listing_;
    wxString listedFolder_;
    wxString currentFolder_;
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
    // The files of this mask, including those an earlier mask listed.
    int matched_ = 0;
    // Whether the help was pointed to after a mask that matched no file.
    bool helpPointedTo_ = false;
    bool everythingListed_ = true;
};

} // namespace qv
