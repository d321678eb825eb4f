#pragma once

#include "legacy/ReadFindings.h"
#include "model/TextSequence.h"
#include "platform/Host.h"

#include <cstddef>
#include <iterator>
#include <string_view>
#include <wx/string.h>

namespace qv {

// Splits the text of a [Path block, given in `folder`, into a folder and the file masks, and
// makes the folder absolute with a trailing backslash, seen through `host`'s Windows view. The
// special folder "Local Hard Drives" stays as written. `mask` receives the masks, separated
// by ";". The host's current folder is the same again on return.
void normalizePathBlock(wxString& folder, wxString& mask, Host& host);
// The same; `base` receives what a folder that names no drive or share was made absolute
// against (the current folder, a drive's current folder, or the current drive, "C:"), empty
// for any other.
void normalizePathBlock(wxString& folder, wxString& mask, Host& host, wxString* base);

// One folder of a script and its file masks, as a [Path block gives them.
struct FolderAndMask {
    wxString folder;
    wxString mask;

    bool operator==(const FolderAndMask&) const = default;
};

// The folders and masks of a script's [Path blocks, in file order, held compactly (see
// TextSequence): a block may list millions of them.
class PathList {
public:
    void push_back(const FolderAndMask& path) {
        texts_.push_back(path.folder);
        texts_.push_back(path.mask);
    }
    std::size_t size() const { return texts_.size() / 2; }
    bool empty() const { return texts_.empty(); }

    class Iterator {
    public:
        using value_type = FolderAndMask;
        using difference_type = std::ptrdiff_t;

        explicit Iterator(const PathList& list) : texts_(list.texts_), left_(list.size()) {
            read();
        }
        const FolderAndMask& operator*() const { return path_; }
        const FolderAndMask* operator->() const { return &path_; }
        Iterator& operator++() {
            --left_;
            read();
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(std::default_sentinel_t) const { return left_ == 0; }

    private:
        void read() {
            if (left_ > 0) {
                path_.folder = texts_.next();
                path_.mask = texts_.next();
            }
        }

        TextSequence::Reader texts_;
        std::size_t left_;
        FolderAndMask path_;
    };

    Iterator begin() const { return Iterator(*this); }
    std::default_sentinel_t end() const { return {}; }

    bool operator==(const PathList&) const = default;

private:
    // The folder and the masks of each.
    TextSequence texts_;
};

// Reads the text of a [Path block, as UTF-8 from appendDecodedUtf8, line by line: no Windows
// folder or mask holds a line break, so each non-empty line is a folder-and-mask text of its own,
// normalised as above, and added to `paths`. A block without such a line is one empty text.
// Returns the number of lines read. Lines read otherwise than a person reads them (quotes,
// %VAR%, "/") and folders made absolute against the current one go to `findings` when it is
// given.
std::size_t readPathBlock(std::string_view text, PathList& paths, Host& host,
                          ReadFindings* findings = nullptr);

} // namespace qv
