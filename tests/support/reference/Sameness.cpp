/*
 * Runs one script through both the converter and the in-memory reference conversion and reports in
 * words where they disagree. The bytes are written to disk for convertFile, which works on a path,
 * while convertScript gets them directly. Verdict, findings, header lines and document are then
 * compared in turn, each adding its own text, so one run can report several differences. Before
 * comparing, the helpers level out the places where the two are meant to differ: finding kinds the
 * reference lacks, and the verdict on some texts that hold a NUL.
 */
#include "reference/Sameness.h"

#include "legacy/TextForm.h"
#include "reference/WholeText.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/log.h>

namespace qv::reference {

namespace {

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// out a new one; a value that matches no case falls through to "?".
const char* failureName(ConvertFailure failure) {
    switch (failure) {
    case ConvertFailure::None:
        return "converted";
    case ConvertFailure::AlreadyXml:
        return "AlreadyXml";
    case ConvertFailure::LinkNotFollowed:
        return "LinkNotFollowed";
    case ConvertFailure::Busy:
        return "Busy";
    case ConvertFailure::WrittenEarlier:
        return "WrittenEarlier";
    case ConvertFailure::CannotRead:
        return "CannotRead";
    case ConvertFailure::Binary:
        return "Binary";
    case ConvertFailure::NothingFound:
        return "NothingFound";
    case ConvertFailure::XmlFile:
        return "XmlFile";
    case ConvertFailure::Utf16WithoutMark:
        return "Utf16WithoutMark";
    case ConvertFailure::EmptySections:
        return "EmptySections";
    case ConvertFailure::CannotWrite:
        return "CannotWrite";
    case ConvertFailure::OthersOutput:
        return "OthersOutput";
    case ConvertFailure::NoOutputFolder:
        return "NoOutputFolder";
    case ConvertFailure::OutOfMemory:
        return "OutOfMemory";
    case ConvertFailure::StrictWarning:
        return "StrictWarning";
    case ConvertFailure::OutputExists:
        return "OutputExists";
    }
    return "?";
}

// Each finding gets a line with its kind as a number, its example, its count and then its other
// texts, which are the same four fields that sameFindings compares.
std::string describe(const ReadFindings& findings) {
    std::string text;
    for (const Finding& finding : findings.list()) {
        text += "\n  kind " + std::to_string(static_cast<int>(finding.kind)) + " \"" +
                finding.example.utf8_string() + "\" x" + std::to_string(finding.count);
        for (const wxString& other : finding.others) {
            text += " \"" + other.utf8_string() + "\"";
        }
    }
    return text.empty() ? " none" : text;
}

// The findings of the converter that the reference has: those about U+FFFD that a Unicode
// form or code page 65001 made, and the code page the text reads like, came later, and are
// tested through the command.
std::vector<Finding> referenceKinds(const ReadFindings& findings) {
    std::vector<Finding> kept;
    std::copy_if(findings.list().begin(), findings.list().end(), std::back_inserter(kept),
                 [](const Finding& finding) {
                     // NotInCodePage is dropped only when its example is "65001"; the same kind
                     // with another code page, say "1252", stays and must match the reference.
                     return finding.kind != FindingKind::NotUnicode &&
                            finding.kind != FindingKind::ReadsLikeCodePage &&
                            (finding.kind != FindingKind::NotInCodePage ||
                             finding.example != "65001");
                 });
    return kept;
}

// Only the given findings are filtered, since the expected ones come from the reference. The
// four-iterator std::equal also compares the lengths, so a missing or extra finding counts as a
// difference, and so does another order.
bool sameFindings(const ReadFindings& given, const ReadFindings& expected) {
    const std::vector<Finding> a = referenceKinds(given);
    return std::equal(a.begin(), a.end(), expected.list().begin(), expected.list().end(),
                      [](const Finding& x, const Finding& y) {
                          return x.kind == y.kind && x.example == y.example && x.count == y.count &&
                                 x.others == y.others;
                      });
}

// Whether the text the sectioned scan reads holds a NUL: the file's bytes, or the UTF-8 form of
// a UTF-16 or UTF-32 file.
bool scannedTextHoldsNul(const std::string& bytes) {
    // At most the first four bytes are passed for telling the form, and fewer when the file is
    // shorter.
    const WideForm form = wideFormOf(bytes.data(), std::min<std::size_t>(bytes.size(), 4));
    // Wide text has to be converted before the search, because its ordinary characters contain
    // zero bytes: "A" in UTF-16 LE is 41 00. After conversion a zero byte can come only from a
    // real NUL character.
    const std::string text =
        form == WideForm::None ? bytes : toMarkedUtf8(bytes.data(), bytes.size(), form);
    return text.find('\0') != std::string::npos;
}

bool writeFile(const wxString& path, const std::string& bytes) {
    wxFile file;
    // The second argument lets Create replace an existing file. Close is part of the result
    // because an error may show up only when the file is closed.
    return file.Create(path, true) && file.Write(bytes.data(), bytes.size()) == bytes.size() &&
           file.Close();
}

bool readFile(const wxString& path, std::string& bytes) {
    wxFile file;
    if (!file.Open(path)) {
        return false;
    }
    // wxFile::Length returns -1 on failure; clamping it to zero keeps the cast to an unsigned size
    // from asking for an enormous string.
    bytes.resize(static_cast<std::size_t>(std::max<wxFileOffset>(file.Length(), 0)));
    return file.Read(bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// The first byte at which two documents differ, with a little of each around it.
std::string describeDifference(const std::string& expected, const std::string& actual) {
    // With both ends given, std::mismatch stops at the end of the shorter document. If one is a
    // prefix of the other, the position reported is the shorter one's length.
    const auto mismatch =
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    const auto at = static_cast<std::size_t>(mismatch.first - expected.begin());
    // The excerpt starts up to 40 bytes before the difference and holds up to 100 bytes: a
    // difference at byte 100 shows bytes 60 to 159, one at byte 10 starts at 0. The start never
    // lies beyond the end of either string, which substr requires.
    const std::size_t from = at > 40 ? at - 40 : 0;
    return "document: " + std::to_string(expected.size()) + " bytes expected, " +
           std::to_string(actual.size()) + " written, first difference at byte " +
           std::to_string(at) + "\n  expected: \"" + expected.substr(from, 100) +
           "\"\n  written:  \"" + actual.substr(from, 100) + "\"";
}

} // namespace

std::string differenceFromReference(const std::string& bytes, const wxString& scriptPath,
                                    Host& host, const Settings& settings) {
    // Silences wxWidgets log messages until the function returns, as failing conversions are an
    // expected part of the comparison.
    wxLogNull noDiagnostics;
    const wxString outputPath = makeOutputPath(scriptPath);
    // An output left from an earlier run has to go first, because a document at this path is later
    // taken as proof that this conversion wrote one.
    if (wxFileExists(outputPath) && !wxRemoveFile(outputPath)) {
        return "cannot remove the output of an earlier conversion";
    }
    if (!writeFile(scriptPath, bytes)) {
        return "cannot write the script file";
    }
    ConvertSettings convertSettings;
    convertSettings.read.codePage = settings.codePage;
    convertSettings.read.readUnmarkedUtf8 = settings.readUnmarkedUtf8;
    convertSettings.threadFrom = settings.threadFrom;
    // The same conversion on every machine, one of a single core too.
    convertSettings.threadCores = ThreadCores::AnyNumber;
    const ConvertResult actual = convertFile(scriptPath, host, convertSettings);

    Conversion expected = convertScript(bytes, host, settings);
    // The whole expected result is replaced, not just its verdict, so no findings, header lines or
    // document are expected either.
    if (expected.failure == ConvertFailure::EmptySections && scannedTextHoldsNul(bytes)) {
        expected = Conversion();
        expected.failure = ConvertFailure::Binary;
    }

    std::string difference;
    if (actual.failure != expected.failure) {
        difference += std::string("verdict: ") + failureName(expected.failure) + " expected, " +
                      failureName(actual.failure) + " given\n";
    }
    if (!sameFindings(actual.findings, expected.findings)) {
        difference += "findings: expected" + describe(expected.findings) + "\n  given" +
                      describe(actual.findings) + "\n";
    }
    if (actual.headerLines != expected.headerLines) {
        difference += "header lines: \"" + expected.headerLines.utf8_string() + "\" expected, \"" +
                      actual.headerLines.utf8_string() + "\" given\n";
    }
    std::string document;
    // Reading the output also answers whether one exists; the document stays empty when the file
    // cannot be opened.
    const bool written = readFile(outputPath, document);
    if (expected.failure == ConvertFailure::None && !written) {
        difference += "document: none written\n";
    } else if (expected.failure != ConvertFailure::None && written) {
        difference += "document: written for a file that does not convert\n";
    } else if (document != expected.document) {
        difference += describeDifference(expected.document, document) + "\n";
    }
    return difference;
}

} // namespace qv::reference
