/*
 * Turns the bytes of one legacy script into an XML document held in memory. The reader parses
 * everything first, and its flags are then tested in a fixed order, each one ending the conversion
 * with its own failure. What passes is moved out of the reader into an expression list and a file
 * list, which go to the document writer together with the options.
 */
#include "reference/ConvertFile.h"

#include "model/FileListEntry.h"
#include "reference/LegacyScriptReader.h"
#include "reference/ScriptWriter.h"

#include <memory>
#include <string>
#include <utility>

namespace qv::reference {

namespace {

// The settings a script may give that the XML script has no place for, when not at their
// defaults: "Script Loop=3, Unzip Dir=C:\Temp".
wxString settingsWithoutPlace(const ScriptOptions& options) {
    // A default-built record is the yardstick, so a setting the script gives explicitly at its
    // default value is not reported.
    const ScriptOptions defaults;
    wxString settings;
    const auto add = [&settings](const wxString& setting) {
        settings += settings.empty() ? setting : ", " + setting;
    };
    if (options.scriptLoop != defaults.scriptLoop) {
        add("Script Loop=" + std::to_string(options.scriptLoop));
    }
    if (options.unzipDir != defaults.unzipDir) {
        add("Unzip Dir=" + options.unzipDir);
    }
    if (options.countAcrossFiles != defaults.countAcrossFiles) {
        add("Count across files=1");
    }
    return settings;
}

} // namespace

Conversion convertScript(const std::string& bytes, Host& host, const Settings& settings) {
    Conversion result;
    LegacyScriptReader reader(host);
    // Both settings have to be in place before readScript, which does the decoding.
    reader.readUnmarkedUtf8 = settings.readUnmarkedUtf8;
    reader.codePage = settings.codePage;
    reader.readScript(bytes);
    if (reader.readError) {
        result.failure = ConvertFailure::CannotRead;
        return result;
    }
    if (reader.binary) {
        result.failure = ConvertFailure::Binary;
        return result;
    }
    // When both flags are set, the XML verdict wins.
    if (reader.xml || reader.unmarkedUtf16) {
        result.failure = reader.xml ? ConvertFailure::XmlFile : ConvertFailure::Utf16WithoutMark;
        return result;
    }
    // Unlike the failures above, this one hands on the findings and the header lines.
    if (reader.emptySections) {
        result.failure = ConvertFailure::EmptySections;
        result.findings = std::move(reader.findings);
        result.headerLines = reader.headerLines;
        return result;
    }
    result.findings = std::move(reader.findings);
    ScriptOptions writerOptions;

    ExpressionList expressionList = std::move(reader.expressions);
    reader.expressions.clear();

    // Null when the reader holds no options record; otherwise it points into the reader, which
    // must outlive its use.
    const ScriptOptions* readerOptions = reader.options.get();
    const FilterSettings defaultFilter;
    FileList fileList;
    // Folders and masks alternate in one flat list. The bound skips a last entry without a
    // partner: of five entries, 0 to 3 make two file entries and 4 is dropped.
    for (std::size_t i = 0; i + 1 < reader.folderMaskPairs.size(); i += 2) {
        fileList.push_back(std::make_unique<FileListEntry>(
            readerOptions != nullptr ? readerOptions->filter : defaultFilter,
            reader.folderMaskPairs[i], reader.folderMaskPairs[i + 1], reader.searchSubdir != 0,
            readerOptions != nullptr ? readerOptions->sortFileNames : 0,
            readerOptions != nullptr ? readerOptions->sortAscending : true));
    }
    reader.folderMaskPairs.clear();

    if (readerOptions != nullptr) {
        if (const wxString unplaced = settingsWithoutPlace(*readerOptions); !unplaced.empty()) {
            result.findings.add(FindingKind::SettingWithoutPlace, unplaced);
        }
    }
    // The options element writes only its own settings of the record.
    const bool hasOptions = readerOptions != nullptr;
    if (hasOptions) {
        writerOptions = *readerOptions;
    }
    // An options record alone is enough to give a document, even with both lists empty.
    if (expressionList.empty() && fileList.empty() && !hasOptions) {
        result.failure = ConvertFailure::NothingFound;
        return result;
    }
    result.document = scriptDocument(expressionList, fileList, &writerOptions);
    return result;
}

} // namespace qv::reference
