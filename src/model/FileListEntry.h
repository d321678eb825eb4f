#pragma once

#include "model/FilterSettings.h"

#include <cstdint>
#include <memory>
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

using FileList = std::vector<std::unique_ptr<FileListEntry>>;

} // namespace qv
