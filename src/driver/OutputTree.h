#pragma once

#include "driver/ConvertFile.h"
#include "platform/OpenFolder.h"

#include <cstddef>
#include <memory>
#include <system_error>
#include <vector>
#include <wx/string.h>

namespace qv {

// With --output-dir, the folder the outputs go to and, below it, the output folders of the
// walk's current path: each at the place below the output folder that its input folder has
// below the folder of its mask. One is made (in a dry run only opened) when its first output is
// written, so that folders without a matching file get none.
class OutputTree {
public:
    // Opens the output folder, once, before anything is listed; false, with the reason in
    // `error`, when it cannot be opened.
    bool open(const wxString& path, std::error_code& error);
    // Whether the outputs go to an output folder, not beside their inputs.
    bool active() const { return root_ != nullptr; }
    // Whether `folder` is the output folder itself, which is no source: what the run writes
    // there is never read back.
    bool isOutputFolder(const OpenFolder& folder) const;

    // A mask's walk begins: the outputs of its folder go to the output folder itself.
    void startMask();
    // The walk goes into the subfolder `name` of the folder `depth` levels below the mask's
    // folder (0: of the mask's folder itself).
    void enter(std::size_t depth, const wxString& name);
    // The output folder of the folder being converted, made or opened with those above it; null
    // when the outputs go beside their inputs.
    const OutputFolder* here(bool dryRun);

private:
    struct Level {
        wxString name;
        bool resolved = false;
        OutputFolder folder;
    };

    std::shared_ptr<const OpenFolder> root_;
    // The first for the mask's folder.
    std::vector<Level> levels_;
};

} // namespace qv
