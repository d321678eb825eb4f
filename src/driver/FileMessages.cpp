/*
 * Turns the outcome of a conversion and its findings into the lines a user reads. A table with one
 * row per finding kind holds the kind's name in the report and a function that words its warning;
 * warningText looks up the row, readies the first example and calls that function. reasonMessage
 * words a failure as pieces marked as path or plain text, and borrows a finding's warning where
 * the failure rests on one. The line builders at the end put the input's path before these texts.
 * Nothing here keeps state, so the functions can be called in any order.
 */
#include "driver/FileMessages.h"

#include "platform/Console.h"

#include <string>

namespace qv {

namespace {

// Declared ahead because the calls run in a circle: a row's text calls othersText, which calls
// shortened, which asks rowOf for the row's form, and rowOf reads the table of rows.
struct KindRow;
const KindRow& rowOf(FindingKind kind);
wxString shortened(const Finding& finding, const wxString& example);

// What the further examples of a finding were: "(and 2 more: b; c)".
wxString othersText(const Finding& finding) {
    // The count takes in the first example, which the warning shows itself, so a count of 1 leaves
    // nothing to add.
    if (finding.count <= 1) {
        return wxString();
    }
    const std::size_t more = finding.count - 1;
    wxString text = " (and " + std::to_string(more) + " more";
    // The finding may hold fewer examples than it counted. With b and c in `others`, a count of 3
    // gives " (and 2 more: b; c)" and a count of 6 gives " (and 5 more, among them: b; c)".
    text += more == finding.others.size() ? ": " : ", among them: ";
    for (std::size_t i = 0; i < finding.others.size(); ++i) {
        text += (i == 0 ? "" : "; ") + shortened(finding, finding.others[i]);
    }
    return text + ")";
}

// A count of sections of one kind: " (3 such sections)".
wxString sectionsText(const Finding& finding) {
    // The number is the whole count, the first section included, unlike the "more" of othersText.
    return finding.count > 1 ? " (" + std::to_string(finding.count) + " such sections)"
                             : wxString();
}

// How a kind's examples are shown: as the script has them, shortened, or as the reader gave
// them, when they hold the script's text shortened already with what it was read as.
enum class ExampleForm { Shortened, AsGiven };

// One kind of finding: its name in the report, which stays the same from release to release,
// and its warning, made of the finding and its first example as shown.
struct KindRow {
    // Must match the row's position in kKindRows: rowOf goes by position alone, and only the check
    // at compile time reads this field.
    FindingKind kind;
    const char* name;
    // Holds for the first example and the further ones alike, since both go through shortened.
    ExampleForm form;
    // A plain function pointer, so the rows' lambdas can capture nothing and take all they say
    // from the two arguments. The example comes shortened where the form asks for it; those in
    // `finding.others` do not, and othersText sees to them.
    wxString (*text)(const Finding& finding, const wxString& example);
};

using F = const Finding&;
using E = const wxString&;

// Every kind, in the order of the enumeration.
constexpr KindRow kKindRows[] = {
    {FindingKind::SettingWithoutPlace, "setting without place", ExampleForm::Shortened,
     [](F f, E e) {
         // The common shape of a row: fixed words, the first example, then othersText for the
         // rest. A row that leaves its finding unnamed shows no count.
         return "not carried over, the XML script has no place for it: " + e + othersText(f);
     }},
    {FindingKind::UnknownOptionKey, "unknown option key", ExampleForm::Shortened,
     [](F f, E e) { return "options line with an unknown key skipped: " + e + othersText(f); }},
    {FindingKind::ValueNotAsWritten, "value not as written", ExampleForm::AsGiven,
     [](F f, E e) { return "option value not read as written: " + e + othersText(f); }},
    {FindingKind::UnknownFlagLetter, "unknown flag letter", ExampleForm::Shortened,
     [](F f, E e) { return "unknown flag letter ignored: " + e + othersText(f); }},
    {FindingKind::ReadAsLinePairs, "read as line pairs", ExampleForm::AsGiven,
     [](F, E e) {
         // The example is the number of pairs as text, hence the comparison with "1" for the
         // singular.
         return "no sections found: read as " + e + " search/replacement pair" +
                (e == "1" ? "" : "s");
     }},
    {FindingKind::Utf8WithoutMark, "UTF-8 without mark", ExampleForm::AsGiven,
     [](F, E e) {
         return "UTF-8 text without a byte-order mark, read in code page " + e +
                "; --utf8 reads it as UTF-8";
     }},
    {FindingKind::NoEndMarker, "no end marker", ExampleForm::AsGiven,
     [](F, E) -> wxString {
         // The return type is spelled out because the body returns a bare literal: deduced, it
         // would be const char*, and the lambda would not convert to the row's function pointer.
         return "no end marker: the script may be cut short; its last section was read up to "
                "the end of the file";
     }},
    {FindingKind::PathBlockLines, "path block of several lines", ExampleForm::AsGiven,
     [](F f, E e) {
         // Two numbers meet here: the example is the number of lines in one section, the count is
         // the number of such sections.
         return "a [Path] section of " + e + " lines: each line read as its own folder and mask" +
                sectionsText(f);
     }},
    {FindingKind::ReplaceWithoutSearch, "replace without search", ExampleForm::AsGiven,
     [](F f, E) {
         return "a [Replace] section without a [Search] section before it, passed over" +
                sectionsText(f);
     }},
    {FindingKind::OptionsNotFirst, "options not first", ExampleForm::AsGiven,
     [](F f, E) {
         return "an [Options] section after the first section, not read: options come first" +
                sectionsText(f);
     }},
    {FindingKind::HeaderWithoutBlank, "header without blank", ExampleForm::Shortened,
     [](F f, E e) {
         // Shows the header as it would have to be written, with a blank after its seventh
         // character, the length of "[Search": "[Searchxy]" is shown as "[Search xy]".
         return e + " is no section header (a blank must stand before the flags: " + e.Left(7) +
                " " + e.Mid(7) + "), passed over" + othersText(f);
     }},
    {FindingKind::FlagsWithoutEffect, "flags without effect", ExampleForm::Shortened,
     [](F f, E e) { return "flag letters have no effect on " + e + othersText(f); }},
    {FindingKind::AmbiguousDate, "ambiguous date", ExampleForm::AsGiven,
     [](F f, E e) { return "date whose day and month could be swapped: " + e + othersText(f); }},
    {FindingKind::FileSettingsWithoutPath, "file settings without path", ExampleForm::Shortened,
     [](F, E e) { return "not carried over, the script has no [Path] section for them: " + e; }},
    {FindingKind::NotInCodePage, "not in code page", ExampleForm::AsGiven,
     [](F f, E e) {
         // The count is of characters here and the example names the code page, so there are no
         // further examples to list.
         return std::to_string(f.count) + " character" + (f.count == 1 ? "" : "s") +
                " not valid in code page " + e +
                " became U+FFFD; --codepage N reads the script in the code page it was written "
                "in";
     }},
    {FindingKind::ChangedWhileRead, "changed while read", ExampleForm::AsGiven,
     [](F, E) -> wxString {
         return "the file changed while it was read: converted as far as the size it had when "
                "opened; convert it again once nothing writes to it";
     }},
    {FindingKind::HeaderWordJoined, "word read as header", ExampleForm::AsGiven,
     [](F f, E e) { return "text in brackets taken for a section header: " + e + othersText(f); }},
    {FindingKind::ExpressionSection, "expression section", ExampleForm::AsGiven,
     [](F f, E) {
         return "an [Expression] section, not carried over: the XML script has no place for it" +
                sectionsText(f);
     }},
    {FindingKind::RelativeDate, "relative date", ExampleForm::AsGiven,
     [](F f, E e) {
         return "date relative to the day of the run, not carried over (the XML script holds "
                "fixed dates): " +
                e + othersText(f);
     }},
    {FindingKind::TwoDigitYear, "two-digit year", ExampleForm::AsGiven,
     [](F f, E e) { return "date with a two-digit year, read as written: " + e + othersText(f); }},
    {FindingKind::PathAsWritten, "path read as plain names", ExampleForm::AsGiven,
     [](F f, E e) { return "[Path] line read as plain names: " + e + othersText(f); }},
    {FindingKind::RelativeFolder, "relative folder", ExampleForm::AsGiven,
     [](F f, E e) {
         return "relative folder made absolute (--base-folder sets the base): " + e + othersText(f);
     }},
    {FindingKind::NotUnicode, "not unicode", ExampleForm::AsGiven,
     [](F f, E e) {
         return std::to_string(f.count) +
                (f.count == 1 ? " byte sequence that is" : " byte sequences that are") + " no " +
                e + " character became U+FFFD, though the byte-order mark says " + e;
     }},
    {FindingKind::ReadsLikeCodePage, "reads like code page", ExampleForm::AsGiven,
     [](F, E e) {
         // The option is given only what stands before the example's first blank, while the first
         // half of the message shows the example whole. Without a blank, BeforeFirst returns the
         // whole string.
         return "reads like code page " + e + ": --codepage " + e.BeforeFirst(' ') + " reads it so";
     }},
};

// Lets rowOf use a kind as an index. A row left out or misplaced in the middle makes a row's kind
// differ from its index; one left out at the end shows only in the last comparison, with the
// number of kinds.
constexpr bool rowsInKindOrder() {
    std::size_t index = 0;
    for (const KindRow& row : kKindRows) {
        if (static_cast<std::size_t>(row.kind) != index++) {
            return false;
        }
    }
    return index == kFindingKindCount;
}
static_assert(rowsInKindOrder(), "one row per finding kind, in the order of the enumeration");

const KindRow& rowOf(FindingKind kind) {
    // There is no range check: `kind` must be one of the enumerators, which the assertion above
    // matches to the rows.
    return kKindRows[static_cast<std::size_t>(kind)];
}

wxString shortened(const Finding& finding, const wxString& example) {
    return rowOf(finding.kind).form == ExampleForm::AsGiven ? example : shortenedText(example);
}

// Why a script whose sections yield nothing yields nothing: the first section passed over, or
// else the headers it has.
wxString emptySectionsText(const ConvertResult& result) {
    // The first finding of these four kinds, in list order, gives the reason. Other kinds, such as
    // a missing byte-order mark, are skipped because they do not tell why the sections came to
    // nothing.
    for (const Finding& finding : result.findings.list()) {
        if (finding.kind == FindingKind::ReplaceWithoutSearch ||
            finding.kind == FindingKind::OptionsNotFirst ||
            finding.kind == FindingKind::HeaderWithoutBlank ||
            finding.kind == FindingKind::HeaderWordJoined) {
            return warningText(finding);
        }
    }
    return result.headerLines + " found, but no [Search] or [Path] section and no setting";
}

// Why an output folder cannot be made: a link in its place is not followed.
wxString outputFolderError(const std::error_code& error) {
    // The comparison is with a portable condition, so the system's own code for it matches too.
    // The system's message would speak of too many levels of links, which misleads where a single
    // link was met and not followed.
    return error == std::errc::too_many_symbolic_link_levels
               ? wxString("a symbolic link has its name, not followed")
               : wxString(error.message());
}

} // namespace

// Pieces marked `true` are paths, which reasonLine appends differently from text. A converted
// result gives an empty list, and so would a new ConvertFailure that has no case here.
std::vector<MessagePiece> reasonMessage(const ConvertResult& result, bool dryRun) {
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
                {dryRun ? " would already be made for " : " was already written for "},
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
    case ConvertFailure::NoOutputFolder:
        // For this failure `earlierInput` holds the folder that could not be made, which may lie
        // above the output folder itself, and not an input.
        return {{"its output folder "},
                {result.earlierInput, true},
                {" cannot be made: " + outputFolderError(result.error)}};
    case ConvertFailure::OthersOutput:
        return {{"its output belongs to another user in a shared folder: not replaced"}};
    case ConvertFailure::OutOfMemory:
        return {{"not enough memory to convert it"}};
    case ConvertFailure::OutputExists:
        return {{"its output exists (--no-clobber)"}};
    case ConvertFailure::StrictWarning:
        // front() needs a finding to be there: judgeReading sets StrictWarning only when the
        // findings are not empty.
        return {{"not converted under --strict: " + warningText(result.findings.list().front())}};
    }
    return {};
}

// Only the first example is readied here; the row's function gets the further ones through the
// finding.
wxString warningText(const Finding& finding) {
    return rowOf(finding.kind).text(finding, shortened(finding, finding.example));
}

const char* findingKindName(FindingKind kind) {
    return rowOf(kind).name;
}

namespace {

// "qvconvert: <input>: " or "qvconvert: warning: <input>: ".
std::string lineStart(std::string_view kind, const wxString& inputPath) {
    // `kind` brings its own colon and blank, as in "warning: ", or is empty for a reason line.
    std::string line = messageLine(kind);
    appendPath(line, inputPath);
    line += ": ";
    return line;
}

} // namespace

// Tells only whether the file was converted; the reason comes from reasonLine. A failure returns
// before the output is named, so `namesOutput` counts only for a converted file, also in a dry
// run.
std::string resultLine(const wxString& inputPath, const ConvertResult& result, bool dryRun,
                       bool namesOutput) {
    std::string line;
    appendPath(line, inputPath);
    if (!result.converted()) {
        return line + " could NOT be converted";
    }
    line += dryRun ? " would be converted" : " was converted";
    if (namesOutput) {
        line += " to ";
        appendPath(line, result.outputPath);
    }
    return line;
}

// Meant for a result that did not convert: with no pieces to add, the line would end after the
// input's path. `dryRun` changes only the wording of WrittenEarlier.
std::string reasonLine(const wxString& inputPath, const ConvertResult& result, bool dryRun) {
    std::string line = lineStart("", inputPath);
    for (const MessagePiece& piece : reasonMessage(result, dryRun)) {
        if (piece.isPath) {
            appendPath(line, piece.text);
        } else {
            appendText(line, piece.text);
        }
    }
    return line;
}

// The warning is appended as text in one go, so a folder or path quoted in it is not treated as a
// path piece.
std::string warningLine(const wxString& inputPath, const Finding& finding) {
    std::string line = lineStart("warning: ", inputPath);
    appendText(line, warningText(finding));
    return line;
}

} // namespace qv
