#include "legacy/LinePairs.h"

#include <memory>
#include <wx/convauto.h>
#include <wx/textfile.h>

namespace qv {

void readLinePairs(const wxString& path, ExpressionList& expressions) {
    wxTextFile file;
    if (!file.Open(path, wxConvAuto())) {
        return;
    }
    std::unique_ptr<Expression> open;
    // The lines are taken out of the file's buffer, not copied: a list of line pairs may be
    // many megabytes.
    for (std::size_t i = 0; i < file.GetLineCount(); ++i) {
        wxString& line = file[i];
        if (open) {
            // An empty line here is an empty replacement, not a gap.
            open->replaceText.swap(line);
            expressions.push_back(std::move(open));
        } else if (!line.empty()) {
            open = std::make_unique<Expression>();
            open->searchText.swap(line);
        }
    }
    if (open) {
        expressions.push_back(std::move(open));
    }
}

} // namespace qv
