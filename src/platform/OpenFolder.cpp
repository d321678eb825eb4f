#include "platform/OpenFolder.h"

#include <vector>
#include <wx/filename.h>

namespace qv {

FolderPlace::~FolderPlace() {
    // The parents only this place holds go one after another: in a deep tree, each destructor
    // letting go of the next would run out of stack.
    std::shared_ptr<const FolderPlace> parent = std::move(parent_);
    while (parent && parent.use_count() == 1) {
        parent = std::move(parent->parent_);
    }
}

wxString FolderPlace::path() const {
    return parent_ ? parent_->prefix() + name_ : name_;
}

wxString FolderPlace::prefix() const {
    // Put together from the top down, without recursion.
    std::vector<const FolderPlace*> chain;
    for (const FolderPlace* place = this; place != nullptr; place = place->parent_.get()) {
        chain.push_back(place);
    }
    const wxString separator(wxFileName::GetPathSeparator());
    wxString prefix = chain.back()->name_;
    if (separator != "/") {
        prefix.Replace("/", separator);
    }
    if (!prefix.EndsWith(separator)) {
        prefix += separator;
    }
    for (auto place = chain.rbegin() + 1; place != chain.rend(); ++place) {
        prefix += (*place)->name_;
        prefix += separator;
    }
    return prefix;
}

bool entryAt(const wxString& path, FolderEntry& entry, std::error_code& error) {
    const std::size_t split = path.find_last_of(wxFileName::GetPathSeparators());
    wxString folder = ".";
    wxString name = path;
    if (split != wxString::npos) {
        // "/x" is a name in the root, which an empty folder path names.
        folder = path.Left(split);
        name = path.Mid(split + 1);
    }
    entry.folder = OpenFolder::open(folder, error);
    if (!entry.folder) {
        return false;
    }
    entry.name = name;
    entry.path = path;
    return true;
}

} // namespace qv
