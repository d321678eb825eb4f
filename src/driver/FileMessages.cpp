#include "driver/FileMessages.h"

#include <string>

namespace qv {

namespace {

// An example as a warning shows it: option values come with what they were read as, the
// script's text in them shortened already.
wxString shortened(const Finding& finding, const wxString& example) {
    const bool shortAlready = finding.kind == FindingKind::ValueNotAsWritten ||
                              finding.kind == FindingKind::AmbiguousDate;
    return shortAlready ? example : shortenedText(example);
}

// What the further examples of a finding were: "(and 2 more: b; c)".
wxString othersText(const Finding& finding) {
    if (finding.count <= 1) {
        return wxString();
    }
    const std::size_t more = finding.count - 1;
    wxString text = " (and " + std::to_string(more) + " more";
    text += more == finding.others.size() ? ": " : ", among them: ";
    for (std::size_t i = 0; i < finding.others.size(); ++i) {
        text += (i == 0 ? "" : "; ") + shortened(finding, finding.others[i]);
    }
    return text + ")";
}

// A count of sections of one kind: " (3 such sections)".
wxString sectionsText(const Finding& finding) {
    return finding.count > 1 ? " (" + std::to_string(finding.count) + " such sections)"
                             : wxString();
}

// Why a script whose sections yield nothing yields nothing: the first section passed over, or
// else the headers it has.
wxString emptySectionsText(const ConvertResult& result) {
    for (const Finding& finding : result.findings.list()) {
        if (finding.kind == FindingKind::ReplaceWithoutSearch ||
            finding.kind == FindingKind::OptionsNotFirst ||
            finding.kind == FindingKind::HeaderWithoutBlank) {
            return warningText(finding);
        }
    }
    return result.headerLines + " found, but no [Search] or [Path] section and no setting";
}

} // namespace

std::vector<MessagePiece> reasonMessage(const ConvertResult& result) {
    switch (result.failure) {
    case ConvertFailure::None:
        break;
    case ConvertFailure::AlreadyXml:
        return {{"an XML script already: not read"}};
    case ConvertFailure::LinkNotFollowed:
        return {{"a symbolic link, not followed: name its target, or use --follow-links"}};
    case ConvertFailure::Busy:
        return {{"busy: another program holds this file"}};
    case ConvertFailure::WrittenEarlier:
        return {{"its output "},
                {result.outputPath, true},
                {" was already written for "},
                {result.earlierInput, true},
                {" in this run"}};
    case ConvertFailure::CannotRead:
        return {{"cannot be read: " + wxString(result.error.message())}};
    case ConvertFailure::Binary:
        return {{"a binary file, no script (its text holds a NUL character)"}};
    case ConvertFailure::NothingFound:
        return {{"nothing convertible found"}};
    case ConvertFailure::XmlFile:
        return {{"an XML file, not a legacy script"}};
    case ConvertFailure::Utf16WithoutMark:
        return {{"UTF-16 text without a byte-order mark: save it as UTF-8 or as Unicode with a "
                 "mark"}};
    case ConvertFailure::EmptySections:
        return {{"its sections hold nothing to convert: " + emptySectionsText(result)}};
    case ConvertFailure::CannotWrite:
        return {{"cannot write "},
                {result.outputPath, true},
                {": " + wxString(result.error.message())}};
    case ConvertFailure::OthersOutput:
        return {{"its output belongs to another user in a shared folder: not replaced"}};
    case ConvertFailure::OutOfMemory:
        return {{"not enough memory to convert it"}};
    }
    return {};
}

// One case per kind of finding, so the compiler tells when a kind has no text.
wxString warningText(const Finding& finding) {
    const wxString example = shortened(finding, finding.example);
    switch (finding.kind) {
    case FindingKind::SettingWithoutPlace:
        return "not carried over, the XML script has no place for it: " + example +
               othersText(finding);
    case FindingKind::UnknownOptionKey:
        return "options line with an unknown key skipped: " + example + othersText(finding);
    case FindingKind::ValueNotAsWritten:
        return "option value not read as written: " + example + othersText(finding);
    case FindingKind::UnknownFlagLetter:
        return "unknown flag letter ignored: " + example + othersText(finding);
    case FindingKind::ReadAsLinePairs:
        return "no sections found: read as " + finding.example + " search/replacement pair" +
               (finding.example == "1" ? "" : "s");
    case FindingKind::Utf8WithoutMark:
        return "UTF-8 text without a byte-order mark, read in code page " + finding.example +
               "; --utf8 reads it as UTF-8";
    case FindingKind::NoEndMarker:
        return "no end marker: the script may be cut short; its last section was read up to the "
               "end of the file";
    case FindingKind::PathBlockLines:
        return "a [Path] section of " + finding.example +
               " lines: each line read as its own folder and mask" + sectionsText(finding);
    case FindingKind::ReplaceWithoutSearch:
        return "a [Replace] section without a [Search] section before it, passed over" +
               sectionsText(finding);
    case FindingKind::OptionsNotFirst:
        return "an [Options] section after the first section, not read: options come first" +
               sectionsText(finding);
    case FindingKind::HeaderWithoutBlank:
        return example +
               " is no section header (a blank must stand before the flags: " + example.Left(7) +
               " " + example.Mid(7) + "), passed over" + othersText(finding);
    case FindingKind::FlagsWithoutEffect:
        return "flag letters have no effect on " + example + othersText(finding);
    case FindingKind::AmbiguousDate:
        return "date whose day and month could be swapped: " + example + othersText(finding);
    case FindingKind::FileSettingsWithoutPath:
        return "not carried over, the script has no [Path] section for them: " + example;
    case FindingKind::NotInCodePage:
        return std::to_string(finding.count) + " character" + (finding.count == 1 ? "" : "s") +
               " not valid in code page " + finding.example +
               " became U+FFFD; --codepage N reads the script in the code page it was written in";
    case FindingKind::ChangedWhileRead:
        return "the file changed while it was read: converted as far as the size it had when "
               "opened; convert it again once nothing writes to it";
    }
    return wxString();
}

const char* findingKindName(FindingKind kind) {
    switch (kind) {
    case FindingKind::SettingWithoutPlace:
        return "setting without place";
    case FindingKind::UnknownOptionKey:
        return "unknown option key";
    case FindingKind::ValueNotAsWritten:
        return "value not as written";
    case FindingKind::UnknownFlagLetter:
        return "unknown flag letter";
    case FindingKind::ReadAsLinePairs:
        return "read as line pairs";
    case FindingKind::Utf8WithoutMark:
        return "UTF-8 without mark";
    case FindingKind::NoEndMarker:
        return "no end marker";
    case FindingKind::PathBlockLines:
        return "path block of several lines";
    case FindingKind::ReplaceWithoutSearch:
        return "replace without search";
    case FindingKind::OptionsNotFirst:
        return "options not first";
    case FindingKind::HeaderWithoutBlank:
        return "header without blank";
    case FindingKind::FlagsWithoutEffect:
        return "flags without effect";
    case FindingKind::AmbiguousDate:
        return "ambiguous date";
    case FindingKind::FileSettingsWithoutPath:
        return "file settings without path";
    case FindingKind::NotInCodePage:
        return "not in code page";
    case FindingKind::ChangedWhileRead:
        return "changed while read";
    }
    return "";
}

} // namespace qv
