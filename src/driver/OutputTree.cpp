/*
 * Keeps a stack of output folders that follows the walk through the input folders, its bottom
 * entry being the opened root. Entering a subfolder only records its name; asking for the current
 * folder opens or makes what is still pending. A mask must be started first, since that lays the
 * bottom entry.
 */
#include "driver/OutputTree.h"

namespace qv {

bool OutputTree::open(const wxString& path, std::error_code& error) {
    root_ = OpenFolder::open(path, error);
    return root_ != nullptr;
}

bool OutputTree::isOutputFolder(const OpenFolder& folder) const {
    return root_ && folder.identity() == root_->identity();
}

void OutputTree::startMask() {
    if (root_) {
        levels_.assign(1, Level{{}, true, OutputFolder{root_, root_->place(), {}, {}}});
    }
}

void OutputTree::enter(std::size_t depth, const wxString& name) {
    if (root_) {
        // Drops the folders the walk has left: after a/b, entering c at depth 0 keeps one level
        // and puts c second.
        levels_.resize(depth + 1);
        levels_.push_back(Level{name, false, {}});
    }
}

const OutputFolder* OutputTree::here(bool dryRun) {
    if (!root_) {
        return nullptr;
    }
    for (std::size_t i = 1; i < levels_.size(); ++i) {
        Level& level = levels_[i];
        if (level.resolved) {
            continue;
        }
        level.resolved = true;
        const OutputFolder& above = levels_[i - 1].folder;
        OutputFolder& folder = level.folder;
        folder.place = std::make_shared<const FolderPlace>(above.place, level.name);
        // The topmost failure is handed down, so deeper folders report it without being tried.
        if (above.error) {
            folder.error = above.error;
            folder.failedFolder = above.failedFolder;
            continue;
        }
        // In a dry run, below a folder that would be made.
        if (!above.folder) {
            continue;
        }
        std::error_code error;
        folder.folder = above.folder->outputSubfolder(level.name, !dryRun, error);
        // A dry run makes no folder: one not there yet would be made.
        if (!folder.folder && !(dryRun && error == std::errc::no_such_file_or_directory)) {
            folder.error = error;
            folder.failedFolder = folder.place;
        }
    }
    return &levels_.back().folder;
}

} // namespace qv
