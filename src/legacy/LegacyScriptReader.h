#pragma once

#include "legacy/ByteSource.h"
#include "legacy/PathSection.h"
#include "legacy/ReadFindings.h"
#include "model/Expression.h"
#include "model/FileListEntry.h"
#include "model/ScriptOptions.h"
#include "model/ScriptSink.h"
#include "platform/FileInput.h"
#include "platform/Host.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>
#include <wx/file.h>
#include <wx/string.h>

namespace qv {

class LinePairScanner;

// The size of the part of a script file the reader looks at at once; a unit of the script
// that does not fit into it gets a larger window of its own.
inline constexpr std::size_t kScanWindowSize = 32000;
// The pieces in which the bytes beyond the first window are checked for UTF-8.
inline constexpr std::size_t kReadPieceSize = 65536;

// What a legacy script file yielded, besides the expressions handed to the sink as they were read.
struct LegacyScript {
    // readScript only: the expressions in the order the script completes them.
    ExpressionList expressions;
    // How many expressions were handed over.
    std::size_t expressionCount = 0;
    // The folders and masks of the [Path sections, in file order.
    PathList paths;
    // The script's options, or none when it has no usable [Options] block.
    std::unique_ptr<ScriptOptions> options;
    // What the script holds that does not reach the model as it was written.
    ReadFindings findings;
    // Why the file yielded nothing: it could not be opened or read, or its text holds a NUL, the
    // mark of a binary file. Nothing else is kept then.
    std::error_code readError;
    bool binary = false;
    // Files that are no legacy script, and yield nothing: an XML file, and UTF-16 text without
    // a byte-order mark (whose order of bytes is not told).
    bool xml = false;
    bool unmarkedUtf16 = false;
    // The text has section headers, but its sections yield no expression, folder or options;
    // the findings say what was passed over. Such a file is never read as line pairs.
    bool emptySections = false;
    // Then the headers that begin its lines: "[Options], [End of Quorvane Script]".
    wxString headerLines;
    // The form the text was read in, as the report names it: "UTF-8 with mark", "UTF-8",
    // "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE" or "windows-N" for code page N; empty when
    // the file was not read as a script.
    std::string encoding;
    // The code page the text was read in; 0 for Unicode text.
    unsigned textCodePage = 0;
    // Reading line pairs in one pass gave up (see LegacyScriptReader::linePairsInOnePass): what
    // the sink took does not count, and the file is to be read again. Nothing else is kept then.
    bool readAgain = false;

    // Whether the script yielded an expression, a folder or options.
    bool foundAnything() const { return expressionCount > 0 || !paths.empty() || options; }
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
    // NUL in a text (binary) or once an interrupt is asked for (readError). When the file turns
    // out to yield nothing, what was handed over does not count.
    LegacyScript read(ScriptSink& sink);

    // Opens and reads the file `input` names in its open folder, its expressions collected in
    // the result.
    LegacyScript readScript(const FolderEntry& input);
    // The same for the file at `path`, a native path; an empty path yields nothing.
    LegacyScript readScript(const wxString& path);

    // A file without a byte-order mark that is all well-formed UTF-8 is read as UTF-8, not in
    // the ANSI code page. Set before reading.
    bool readUnmarkedUtf8 = false;
    // The code page of ANSI text (text without a byte-order mark); 0 for the host's. Set before
    // reading.
    unsigned codePage = 0;
    // Text without a mark that reads like another code page is read in that one (see
    // guessCodePage). Set before reading.
    bool readGuessedCodePage = false;
    // Told as the file is read (may be empty). Set before reading.
    ReadProgress progress;
    // Whether a file that is a symbolic link is opened. Set before opening.
    Links links = Links::NotFollowed;
    // A file whose start holds no header is read as line pairs as it is read, instead of being
    // scanned for sections first and read again: once the rest holds a header word, a NUL or a
    // read error, or, without a mark, text that is not all UTF-8, read() stops with readAgain,
    // and a second read() of the same opened file reads it as without this setting. Set before
    // reading.
    bool linePairsInOnePass = false;

private:
    // The code page ANSI text is read in.
    unsigned ansiCodePage() const;
    // The same, or the one the text reads like when that is asked for.
    unsigned textCodePage() const;
    // The steps after the sectioned scan: a file that is no script, or could not be read; what
    // the sections left out; a file in which the sections found nothing.
    void yieldNothing();
    void noteWhatTheSectionsLeft(bool endMarkerSeen);
    // `knownUtf8` tells that the whole file has been found to be well-formed UTF-8.
    void readWithoutSections(ByteSource& source, ScriptSink& sink, bool knownUtf8);
    bool isUtf8WithoutNul(ByteSource& source);
    void readAsLinePairs(ByteSource& source, std::size_t markLength, unsigned linesCodePage,
                         ScriptSink& sink);
    // False, having handed nothing over, when the start of the file decides against one pass.
    bool readLinePairsInOnePass(ByteSource& source, ScriptSink& sink);
    bool readLinePairsFromTheStart(ByteSource& source, ScriptSink& sink);
    void finishLinePairs(const LinePairScanner& scanner, unsigned linesCodePage, bool marked);

    Host& host_;
    wxFile file_;
    FileAccess access_;
    // The result of the read under way.
    LegacyScript script_;
    // Whether the opened file has been read in one pass, or tried; and its size when first read,
    // so that a second reading ends where the first would have.
    bool onePassTried_ = false;
    std::optional<long long> fileEnd_;
    // The code page the read under way found the text to read like.
    std::optional<unsigned> guessedCodePage_;
};

} // namespace qv
