#pragma once

#include "model/FilterSettings.h"
#include "model/TextSequence.h"

#include <cstdint>
#include <iterator>
#include <vector>
#include <wx/string.h>

namespace qv {

// One folder and file mask of a script, with the filter and sort settings that go with it.
struct FileListEntry {
    FileListEntry(const FilterSettings& entryFilter, const wxString& entryFolderPath,
                  const wxString& entryFileMask, bool entrySearchSubdir,
                  std::int32_t entrySortFileNames, bool entrySortAscending)
        : fileMask(entryFileMask), folderPath(entryFolderPath), searchSubdir(entrySearchSubdir),
          filter(entryFilter), sortFileNames(entrySortFileNames),
          sortAscending(entrySortAscending) {}

    wxString fileMask;
    wxString folderPath;
    bool searchSubdir;
    FilterSettings filter;
    std::int32_t sortFileNames;
    bool sortAscending;
    // The output format carries these two; no legacy setting reaches them.
    bool searchArchives = false;
    bool ignored = false;
};

// The entries of a script's file list, in order, held compactly: their folders and masks as UTF-8
// one after another, and the other settings once for each run of entries that share them (in a
// legacy script, all of them). Entries are made anew as they are read.
class FileList {
public:
    void push_back(const FileListEntry& entry);
    std::size_t size() const { return texts_.size() / 2; }
    bool empty() const { return texts_.empty(); }

    class Iterator {
    public:
        using value_type = FileListEntry;
        using difference_type = std::ptrdiff_t;

        explicit Iterator(const FileList& list);
        const FileListEntry& operator*() const { return entry_; }
        const FileListEntry* operator->() const { return &entry_; }
        Iterator& operator++();
        void operator++(int) { ++*this; }
        bool operator==(std::default_sentinel_t) const { return left_ == 0; }

    private:
        void read();

        const FileList* list_;
        TextSequence::Reader texts_;
        std::size_t nextRun_ = 0;
        std::size_t leftInRun_ = 0;
        std::size_t left_;
        FileListEntry entry_;
    };

    Iterator begin() const { return Iterator(*this); }
    std::default_sentinel_t end() const { return {}; }

private:
    struct Run {
        FileListEntry settings;
        std::size_t count;
    };

    std::vector<Run> runs_;
    // The folder and the mask of each entry.
    TextSequence texts_;
};

} // namespace qv
