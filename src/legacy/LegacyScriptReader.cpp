#include "legacy/LegacyScriptReader.h"

#include "legacy/ByteSource.h"
#include "legacy/LinePairRead.h"
#include "legacy/OptionsSection.h"
#include "legacy/SectionScan.h"
#include "legacy/TextForm.h"
#include "platform/FileInput.h"
#include "platform/Host.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <wx/file.h>
#include <wx/log.h>

namespace qv {

namespace {

// The kind of Unicode text that the first bytes of the file announce; None after a read error,
// which the scan then meets again.
WideForm wideFormOfFile(ByteSource& file) {
    char head[4];
    const ssize_t read = file.read(head, sizeof head);
    const WideForm form =
        read > 0 ? wideFormOf(head, static_cast<std::size_t>(read)) : WideForm::None;
    return file.seekTo(0) ? form : WideForm::None;
}

} // namespace

std::optional<bool> LegacyScript::searchSubdir() const {
    return options ? std::optional<bool>(options->searchSubdir) : std::nullopt;
}

FileList LegacyScript::fileList() const {
    const ScriptOptions& settings = options ? *options : ScriptOptions::defaults();
    FileList list;
    for (const FolderAndMask& path : paths) {
        list.push_back(FileListEntry(settings.filter, path.folder, path.mask,
                                     searchSubdir().value_or(true), settings.sortFileNames,
                                     settings.sortAscending));
    }
    return list;
}

void LegacyScript::noteEncoding(bool marked, unsigned codePage) {
    textCodePage = codePage == kCodePageUtf8 ? 0 : codePage;
    if (marked) {
        encoding = "UTF-8 with mark";
    } else {
        encoding = codePage == kCodePageUtf8 ? "UTF-8" : "windows-" + std::to_string(codePage);
    }
}

bool LegacyScript::yieldsNothing() const {
    return outcome == ReadOutcome::CannotRead || outcome == ReadOutcome::Binary ||
           outcome == ReadOutcome::XmlFile || outcome == ReadOutcome::Utf16WithoutMark;
}

LegacyScriptReader::LegacyScriptReader(Host& host) : host_(host) {}

unsigned LegacyScriptReader::ansiCodePage() const {
    return settings.codePage != 0 ? settings.codePage : host_.ansiCodePage();
}

unsigned LegacyScriptReader::textCodePage() const {
    return settings.readGuessedCodePage && guessedCodePage_ ? *guessedCodePage_ : ansiCodePage();
}

bool LegacyScriptReader::open(const FolderEntry& input, std::error_code& error) {
    access_ = FileAccess();
    file_.Close();
    if (!input.folder) {
        return false;
    }
    // Why a file could not be read is told by `error`, not by the library's diagnostics.
    wxLogNull noDiagnostics;
    // A file that cannot be read yields nothing in either form.
    return openRegularFile(input, links, file_, access_, error);
}

void LegacyScriptReader::take(wxFile& file) {
    access_ = FileAccess();
    file_.Attach(file.Detach());
}

LegacyScript LegacyScriptReader::read(ScriptSink& sink) {
    script_ = LegacyScript();
    if (!file_.IsOpened()) {
        return std::exchange(script_, LegacyScript());
    }
    wxLogNull noDiagnostics;
    FileSource fileSource(file_, progress);
    std::unique_ptr<WideSource> converted;
    // A UTF-16 or UTF-32 script is read as the same script saved in UTF-8 with a mark.
    const WideForm form = wideFormOfFile(fileSource);
    if (form != WideForm::None) {
        converted = std::make_unique<WideSource>(fileSource, form);
    }
    ByteSource& source = converted ? static_cast<ByteSource&>(*converted) : fileSource;
    guessedCodePage_.reset();
    const LinePairRead::OnePass onePass = LinePairRead(script_, source, sink).readInOnePass();
    if (onePass == LinePairRead::OnePass::GaveUp) {
        script_ = LegacyScript();
        sink.startOver();
    }
    if (onePass != LinePairRead::OnePass::Read) {
        source.seekTo(0);
        readSections(source, sink);
    }
    if (script_.outcome == ReadOutcome::NothingFound && script_.foundAnything()) {
        script_.outcome = ReadOutcome::Script;
    }
    noteWhatTheReadingLeft(fileSource, converted.get(), form);
    file_.Close();
    return std::exchange(script_, LegacyScript());
}

// The sectioned form, and line pairs when its sections found nothing.
void LegacyScriptReader::readSections(ByteSource& source, ScriptSink& sink) {
    SectionScan scan(script_, settings.readUnmarkedUtf8, ansiCodePage(),
                     settings.readGuessedCodePage, source, host_, sink);
    scan.scanSections();
    guessedCodePage_ = scan.guessedCodePage();
    if (script_.yieldsNothing()) {
        keepOnlyTheReason();
    } else if (script_.foundAnything()) {
        noteWhatTheSectionsLeft(scan.endMarkerSeen());
    } else {
        LinePairRead(script_, source, sink)
            .readWithoutSections(scan.fileFoundUtf8(), textCodePage());
        if (script_.yieldsNothing()) {
            keepOnlyTheReason();
        }
    }
}

void LegacyScriptReader::keepOnlyTheReason() {
    LegacyScript nothing;
    nothing.outcome = script_.outcome;
    nothing.readError = script_.readError;
    script_ = std::move(nothing);
}

void LegacyScriptReader::noteWhatTheSectionsLeft(bool endMarkerSeen) {
    if (!endMarkerSeen) {
        script_.findings.add(FindingKind::NoEndMarker, wxString());
    }
    if (script_.options && script_.paths.empty()) {
        if (const wxString unused = fileListSettingsIn(*script_.options); !unused.empty()) {
            script_.findings.add(FindingKind::FileSettingsWithoutPath, unused);
        }
    }
}

// What the file itself tells of the reading: a file that changed while it was read, text that
// reads like another code page, a Unicode form and its units that are no character.
void LegacyScriptReader::noteWhatTheReadingLeft(FileSource& file, const WideSource* converted,
                                                WideForm form) {
    if (!script_.readError && file.changedWhileRead() && script_.foundAnything()) {
        script_.findings.add(FindingKind::ChangedWhileRead, wxString());
    }
    // Text read in a code page other than the one it reads like is garbled.
    if (guessedCodePage_ && script_.textCodePage != 0 &&
        script_.textCodePage != *guessedCodePage_ && script_.foundAnything()) {
        script_.findings.add(FindingKind::ReadsLikeCodePage,
                             std::to_string(*guessedCodePage_) + " text, read in " +
                                 std::to_string(script_.textCodePage));
    }
    if (converted != nullptr && !script_.encoding.empty()) {
        script_.encoding = wideFormName(form);
        script_.textCodePage = 0;
        if (converted->replacements() > 0 && script_.foundAnything()) {
            script_.findings.add(FindingKind::NotUnicode, script_.encoding,
                                 converted->replacements());
        }
    }
}

} // namespace qv
