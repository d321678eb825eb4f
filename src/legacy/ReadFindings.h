#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>
#include <wx/string.h>

namespace qv {

// Kinds of things a script holds that do not reach the XML script as they were written.
enum class FindingKind {
    SettingWithoutPlace,     // a setting the XML script has no place for, not at its default
    UnknownOptionKey,        // an options line whose key is not known, skipped
    ValueNotAsWritten,       // a value that does not parse, or that was clamped
    UnknownFlagLetter,       // a letter in a header's flag part that sets nothing
    ReadAsLinePairs,         // no sections: the file was read as search and replacement lines
    Utf8WithoutMark,         // UTF-8 text without a byte-order mark, read in the ANSI code page
    NoEndMarker,             // the file ends without the end marker: it may be cut short
    PathBlockLines,          // a [Path block of several lines, one entry per line (example: lines)
    ReplaceWithoutSearch,    // a [Replace section without an open expression, passed over
    OptionsNotFirst,         // an [Options] section after the first body section, passed over
    HeaderWithoutBlank,      // a "[Search/W]" line: no header without a blank before the flags
    FlagsWithoutEffect,      // flag letters on a header that takes none
    AmbiguousDate,           // a date whose day and month could be swapped, and how it was read
    FileSettingsWithoutPath, // filter or sort settings without a [Path section to go with
    NotInCodePage,     // text the code page does not define (example: the code page; count: chars)
    ChangedWhileRead,  // the file grew or shrank while it was read
    HeaderWordJoined,  // "[Replaced]": a header word with more of a word after it, read as a header
    ExpressionSection, // an [Expression] section, which the XML script has no place for
    RelativeDate,      // a date relative to the day of the run, read as no date
    TwoDigitYear,      // a date whose year has two digits, read as written (the year 24)
    PathAsWritten,     // a [Path] line with quotes, %VAR% or "/", read as plain names
    RelativeFolder,    // a folder made absolute against the current folder (or drive)
    NotUnicode,        // bytes of a marked Unicode file that are no character (example: the form)
    ReadsLikeCodePage, // text that reads like another code page ("1251 text, read in 1252")
};

// How many kinds there are (the last one's number and one): each has one row in the table of
// their names and texts.
inline constexpr std::size_t kFindingKindCount =
    static_cast<std::size_t>(FindingKind::ReadsLikeCodePage) + 1;

// A text of the script for a finding: whole up to 80 characters, a longer one cut at a blank
// and followed by "...", so that a number or a name is never cut; one without a blank whole.
inline wxString shortenedText(const wxString& text) {
    constexpr std::size_t kMostCharacters = 80;
    if (text.length() <= kMostCharacters) {
        return text;
    }
    const std::size_t blank = text.find_last_of(' ', kMostCharacters - 3);
    return blank == wxString::npos || blank == 0 ? text : text.Left(blank) + "...";
}

// One kind of finding: the first example of it, as a short text, how often it occurred, and
// the first few further examples, so that a summary can name them.
struct Finding {
    static constexpr std::size_t kMostOthers = 4;

    FindingKind kind;
    wxString example;
    std::size_t count = 1;
    std::vector<wxString> others;
};

// The findings of one file, one entry per kind in the order the kinds were first found, so a
// script with a thousand odd lines still gives a handful of entries.
class ReadFindings {
public:
    void add(FindingKind kind, const wxString& example, std::size_t count = 1) {
        for (Finding& finding : findings_) {
            if (finding.kind == kind) {
                if (finding.others.size() < Finding::kMostOthers) {
                    finding.others.push_back(example);
                }
                finding.count += count;
                return;
            }
        }
        findings_.push_back(Finding{kind, example, count, {}});
    }

    void addAll(const ReadFindings& other) {
        for (const Finding& finding : other.findings_) {
            const std::size_t counted = 1 + finding.others.size();
            add(finding.kind, finding.example,
                1 + finding.count - std::min(counted, finding.count));
            for (const wxString& example : finding.others) {
                add(finding.kind, example);
            }
        }
    }

    bool holds(FindingKind kind) const {
        return std::any_of(findings_.begin(), findings_.end(),
                           [kind](const Finding& finding) { return finding.kind == kind; });
    }
    void clear() { findings_.clear(); }
    bool empty() const { return findings_.empty(); }
    const std::vector<Finding>& list() const { return findings_; }

private:
    std::vector<Finding> findings_;
};

} // namespace qv
