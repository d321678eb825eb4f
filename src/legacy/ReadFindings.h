#pragma once

#include <cstddef>
#include <vector>
#include <wx/string.h>

namespace qv {

// Kinds of things a script holds that do not reach the XML script as they were written.
enum class FindingKind {
    SettingWithoutPlace, // a setting the XML script has no place for, not at its default
    UnknownOptionKey,    // an options line whose key is not known, skipped
    ValueNotAsWritten,   // a value that does not parse, or that was clamped
    UnknownFlagLetter,   // a letter in a header's flag part that sets nothing
    ReadAsLinePairs,     // no sections: the file was read as search and replacement lines
    Utf8WithoutMark,     // UTF-8 text without a byte-order mark, read in the ANSI code page
};

// One kind of finding: the first example of it, as a short text, and how often it occurred.
struct Finding {
    FindingKind kind;
    wxString example;
    std::size_t count = 1;
};

// The findings of one file, one entry per kind in the order the kinds were first found, so a
// script with a thousand odd lines still gives a handful of entries.
class ReadFindings {
public:
    void add(FindingKind kind, const wxString& example, std::size_t count = 1) {
        for (Finding& finding : findings_) {
            if (finding.kind == kind) {
                finding.count += count;
                return;
            }
        }
        findings_.push_back(Finding{kind, example, count});
    }

    void addAll(const ReadFindings& other) {
        for (const Finding& finding : other.findings_) {
            add(finding.kind, finding.example, finding.count);
        }
    }

    void clear() { findings_.clear(); }
    bool empty() const { return findings_.empty(); }
    const std::vector<Finding>& list() const { return findings_; }

private:
    std::vector<Finding> findings_;
};

} // namespace qv
