#include "model/FileListEntry.h"

namespace qv {

namespace {

bool sameDate(const wxDateTime& a, const wxDateTime& b) {
    // Invalid dates ("no date") are not to be compared as dates.
    return a.IsValid() ? b.IsValid() && a == b : !b.IsValid();
}

bool sameSettings(const FileListEntry& a, const FileListEntry& b) {
    return a.searchSubdir == b.searchSubdir && sameDate(a.filter.minDate, b.filter.minDate) &&
           sameDate(a.filter.maxDate, b.filter.maxDate) && a.filter.minSize == b.filter.minSize &&
           a.filter.maxSize == b.filter.maxSize && a.filter.reverse == b.filter.reverse &&
           a.filter.skipFilesMask == b.filter.skipFilesMask &&
           a.filter.ignoreAttributes == b.filter.ignoreAttributes &&
           a.sortFileNames == b.sortFileNames && a.sortAscending == b.sortAscending &&
           a.searchArchives == b.searchArchives && a.ignored == b.ignored;
}

} // namespace

void FileList::push_back(const FileListEntry& entry) {
    if (runs_.empty() || !sameSettings(runs_.back().settings, entry)) {
        FileListEntry settings = entry;
        settings.folderPath.clear();
        settings.fileMask.clear();
        runs_.push_back({std::move(settings), 0});
    }
    ++runs_.back().count;
    texts_.push_back(entry.folderPath);
    texts_.push_back(entry.fileMask);
}

FileList::Iterator::Iterator(const FileList& list)
    : list_(&list), texts_(list.texts_), left_(list.size()),
      entry_(FilterSettings(), wxString(), wxString(), false, 0, false) {
    read();
}

FileList::Iterator& FileList::Iterator::operator++() {
    --left_;
    read();
    return *this;
}

void FileList::Iterator::read() {
    if (left_ == 0) {
        return;
    }
    if (leftInRun_ == 0) {
        const Run& run = list_->runs_[nextRun_++];
        entry_ = run.settings;
        leftInRun_ = run.count;
    }
    --leftInRun_;
    entry_.folderPath = texts_.next();
    entry_.fileMask = texts_.next();
}

} // namespace qv
