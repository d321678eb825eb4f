#pragma once

#include "legacy/ByteSource.h"
#include "legacy/PathSection.h"
#include "legacy/ReadFindings.h"
#include "legacy/ReadSettings.h"
#include "legacy/ScanWindow.h"
#include "legacy/TextForm.h"
#include "model/FileListEntry.h"
#include "model/ScriptOptions.h"
#include "model/ScriptSink.h"
#include "platform/FileInput.h"
#include "platform/Host.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <wx/file.h>
#include <wx/string.h>

namespace qv {

// What became of the reading of a file: a script, or why the file yields nothing.
enum class ReadOutcome {
    Script,           // it yielded expressions, folders or options
    NothingFound,     // no expression, folder or options, and no line pairs either
    CannotRead,       // it could not be opened or read (LegacyScript::readError says why)
    Binary,           // its text holds a NUL, the mark of a binary file
    XmlFile,          // an XML file, no legacy script
    Utf16WithoutMark, // UTF-16 text without a byte-order mark, whose order of bytes is not told
    // Section headers whose sections yield no expression, folder or options; the findings say
    // what was passed over. Such a file is never read as line pairs.
    EmptySections,
};

// What a legacy script file yielded, besides the expressions handed to the sink as they were read.
struct LegacyScript {
    ReadOutcome outcome = ReadOutcome::NothingFound;
    // CannotRead: why.
    std::error_code readError;
    // How many expressions were handed over.
    std::size_t expressionCount = 0;
    // The folders and masks of the [Path sections, in file order.
    PathList paths;
    // The script's options, or none when it has no usable [Options] block.
    std::unique_ptr<ScriptOptions> options;
    // What the script holds that does not reach the model as it was written. A file that yields
    // nothing keeps none, EmptySections aside.
    ReadFindings findings;
    // EmptySections: the headers that begin its lines: "[Options], [End of Quorvane Script]".
    wxString headerLines;
    // The form the text was read in, as the report names it: "UTF-8 with mark", "UTF-8",
    // "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE" or "windows-N" for code page N; empty when
    // the file was not read as a script.
    std::string encoding;
    // The code page the text was read in; 0 for Unicode text.
    unsigned textCodePage = 0;

    // Whether the script yielded an expression, a folder or options.
    bool foundAnything() const { return expressionCount > 0 || !paths.empty() || options; }
    // Whether the file turned out no script, or could not be read: nothing of it counts.
    bool yieldsNothing() const;
    // Notes the form the text was read in: its name in the report ("UTF-8 with mark", "UTF-8",
    // "windows-1252") and the code page of text read in one.
    void noteEncoding(bool marked, unsigned codePage);
    // The subfolder setting of the [Options] block; none without a usable block.
    std::optional<bool> searchSubdir() const;
    // One model entry per folder and mask, with the filter and sort settings of the options (or
    // their defaults). Without options, subfolders are searched.
    FileList fileList() const;
};

// Reads legacy script files into the script model, one file at a time.
class LegacyScriptReader {
public:
    explicit LegacyScriptReader(Host& host);

    // Opens the file `input` names in its open folder, to be read by read(); false, with the
    // reason in `error`, when it cannot be opened.
    bool open(const FolderEntry& input, std::error_code& error);
    // Takes `file`, a regular file opened for reading, to be read by read() as an opened input
    // is; it grants nothing to anyone.
    void take(wxFile& file);
    // What the opened file grants to whom, which its output must not exceed.
    const FileAccess& access() const { return access_; }
    // Reads the opened file, handing its options and then each expression to `sink` as soon as
    // they are final, and returns the rest of what it yielded. Nothing is read after the first
    // NUL in a text (Binary) or once an interrupt is asked for (CannotRead). When the file turns
    // out to yield nothing, what was handed over does not count. A file whose start holds no
    // header is read as line pairs as it comes; when the rest turns out to hold a header word,
    // a NUL or a read error, or, without a mark, text that is not all UTF-8, `sink` starts over
    // and the file is read as without that.
    LegacyScript read(ScriptSink& sink);

    // How the text is read: unmarked UTF-8, the ANSI code page (0: the host's), a code page the
    // text reads like. Set before reading.
    ReadSettings settings;
    // Told as the file is read (may be empty). Set before reading.
    ReadProgress progress;
    // Whether a file that is a symbolic link is opened. Set before opening.
    Links links = Links::NotFollowed;

private:
    // The code page ANSI text is read in.
    unsigned ansiCodePage() const;
    // The same, or the one the text reads like when that is asked for.
    unsigned textCodePage() const;
    void readSections(ByteSource& source, ScriptSink& sink);
    // The steps after the reading: a file that is no script, or could not be read; what the
    // sections left out; what the file tells of the reading.
    void keepOnlyTheReason();
    void noteWhatTheSectionsLeft(bool endMarkerSeen);
    void noteWhatTheReadingLeft(FileSource& file, const WideSource* converted, WideForm form);

    Host& host_;
    wxFile file_;
    FileAccess access_;
    // The result of the read under way.
    LegacyScript script_;
    // The code page the read under way found the text to read like.
    std::optional<unsigned> guessedCodePage_;
};

} // namespace qv
