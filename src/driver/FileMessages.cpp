#include "driver/FileMessages.h"

#include <string>

namespace qv {

namespace {

// Long examples are cut: a warning line should stay a line.
wxString shortened(const wxString& example) {
    constexpr std::size_t kMostCharacters = 60;
    return example.length() <= kMostCharacters ? example
                                               : example.Left(kMostCharacters - 3) + "...";
}

} // namespace

std::vector<MessagePiece> reasonMessage(const ConvertResult& result) {
    switch (result.failure) {
    case ConvertFailure::None:
        break;
    case ConvertFailure::AlreadyXml:
        return {{"an XML script already: not read"}};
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
    case ConvertFailure::CannotWrite:
        return {{"cannot write "},
                {result.outputPath, true},
                {": " + wxString(result.error.message())}};
    case ConvertFailure::OutOfMemory:
        return {{"not enough memory to convert it"}};
    }
    return {};
}

wxString warningText(const Finding& finding) {
    const wxString example = shortened(finding.example);
    wxString text;
    switch (finding.kind) {
    case FindingKind::SettingWithoutPlace:
        text = "not carried over, the XML script has no place for it: " + example;
        break;
    case FindingKind::UnknownOptionKey:
        text = "options line with an unknown key skipped: " + example;
        break;
    case FindingKind::ValueNotAsWritten:
        text = "option value not read as written: " + example;
        break;
    case FindingKind::UnknownFlagLetter:
        text = "unknown flag letter ignored: " + example;
        break;
    case FindingKind::ReadAsLinePairs:
        text = "no sections found: read as " + finding.example + " search/replacement pair" +
               (finding.example == "1" ? "" : "s");
        break;
    case FindingKind::Utf8WithoutMark:
        text = "UTF-8 text without a byte-order mark, read in code page " + finding.example +
               "; --utf8 reads it as UTF-8";
        break;
    }
    if (finding.count > 1) {
        text += " (and " + std::to_string(finding.count - 1) + " more)";
    }
    return text;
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
    }
    return "";
}

} // namespace qv
