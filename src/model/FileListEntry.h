#pragma once

#include "model/FilterSettings.h"

#include <cstdint>
#include <memory>
#include <vector>
#include <wx/string.h>

namespace qv {

// One folder and file mask of a script, with the filter and sort settings that go with it.
struct FileListEntry {
    FileListEntry(const FilterSettings& filter, const wxString& folderPath,
                  const wxString& fileMask, bool searchSubdir, std::int32_t sortFileNames,
                  bool sortAscending)
        : fileMask(fileMask), folderPath(folderPath), searchSubdir(searchSubdir), filter(filter),
          sortFileNames(sortFileNames), sortAscending(sortAscending) {}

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
