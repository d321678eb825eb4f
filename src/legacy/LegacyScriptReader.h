#pragma once

#include "legacy/ByteSource.h"
#include "legacy/ReadFindings.h"
#include "model/Expression.h"
#include "model/ScriptOptions.h"
#include "model/ScriptSink.h"
#include "platform/FileInput.h"
#include "platform/Host.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <wx/arrstr.h>
#include <wx/file.h>
#include <wx/string.h>

namespace qv {

// How the block text of a legacy script is decoded.
enum class TextEncoding {
    Ansi,
    Utf8,
};

// The size of the part of a script file the reader looks at at once; a unit of the script
// that does not fit into it gets a larger window of its own.
inline constexpr std::size_t kScanWindowSize = 32000;
// The pieces in which the bytes beyond the first window are checked for UTF-8.
inline constexpr std::size_t kReadPieceSize = 65536;

// Reads one legacy script file into the script model.
class LegacyScriptReader {
public:
    explicit LegacyScriptReader(Host& host);

    // Opens the file `input` names in its open folder, to be read by read(); false, with the
    // reason in readError, when it cannot be opened. Clears what an earlier read yielded.
    bool open(const FolderEntry& input);
    // Reads the opened file, handing each expression to `sink` as soon as it is complete;
    // afterwards the fields below hold the rest of what it yielded. Nothing is read after the
    // first NUL in a text (binary) or once an interrupt is asked for (readError). When the file
    // turns out to yield nothing, the expressions handed over do not count.
    void read(ScriptSink& sink);

    // Opens and reads the file `input` names in its open folder, its expressions collected in
    // `expressions`.
    void readScript(const FolderEntry& input);
    // The same for the file at `path`, a native path.
    void readScript(const wxString& path);

    // A file without a byte-order mark that is all well-formed UTF-8 is read as UTF-8, not in
    // the ANSI code page. Set before reading.
    bool readUnmarkedUtf8 = false;
    // The code page of ANSI text (text without a byte-order mark); 0 for the host's. Set before
    // reading.
    unsigned codePage = 0;
    // Told as the file is read (may be empty). Set before reading.
    ReadProgress progress;

    // readScript: the expressions in the order the script completes them; the reader owns them
    // until a caller moves them out.
    ExpressionList expressions;
    // How many expressions read() handed over.
    std::size_t expressionCount = 0;
    // Two texts per [Path section, in file order: the folder, then the mask.
    wxArrayString folderMaskPairs;
    // The script's options, or none when it has no usable [Options] block.
    std::unique_ptr<ScriptOptions> options;
    // 0 or 1 from the [Options] block, 2 when no block set it.
    std::int32_t searchSubdir = 2;
    std::int32_t scriptLoop = 1;
    TextEncoding encoding = TextEncoding::Utf8;

    // What the script holds that does not reach the model as it was written.
    ReadFindings findings;
    // Why the file yielded nothing: it could not be opened or read (the lists are then empty),
    // or its text holds a NUL, the mark of a binary file (the lists are empty too).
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
    // What the file grants to whom, which its output must not exceed.
    FileAccess access;

    // The code page ANSI text is read in.
    unsigned ansiCodePage() const;

private:
    // The steps after the sectioned scan: a file that is no script, or could not be read; what
    // the sections left out; a file in which the sections found nothing.
    void yieldNothing();
    void noteWhatTheSectionsLeft(bool endMarkerSeen);
    void readWithoutSections(ByteSource& source, ScriptSink& sink);
    bool isUtf8WithoutNul(ByteSource& source);
    void readAsLinePairs(ByteSource& source, std::size_t markLength, unsigned linesCodePage,
                         ScriptSink& sink);
    Host& host_;
    wxFile file_;
};

} // namespace qv
