#pragma once

#include "legacy/ReadFindings.h"
#include "model/ScriptOptions.h"
#include "platform/Host.h"
#include "reference/Expression.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <wx/arrstr.h>
#include <wx/string.h>

namespace qv::reference {

// How the block text of a legacy script is decoded.
enum class TextEncoding {
    Ansi,
    Utf8,
};

// The reader as it was before it streamed: it reads a script's bytes into whole lists of the
// script model. Its windows and pieces keep their sizes, so the same bytes take the same steps.
inline constexpr std::size_t kScanWindowSize = 32000;
inline constexpr std::size_t kReadPieceSize = 65536;

// The bytes a script is read from.
class ByteSource;

class LegacyScriptReader {
public:
    explicit LegacyScriptReader(Host& host);

    // Reads a script file whose bytes are `bytes`; afterwards the fields below hold what it
    // yielded.
    void readScript(const std::string& bytes);

    // A file without a byte-order mark that is all well-formed UTF-8 is read as UTF-8, not in
    // the ANSI code page. Set before reading.
    bool readUnmarkedUtf8 = false;
    // The code page of ANSI text (text without a byte-order mark); 0 for the host's. Set before
    // reading.
    unsigned codePage = 0;

    // The expressions in the order the script completes them.
    ExpressionList expressions;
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
    // Why the bytes yielded nothing: they could not be read (never, from memory), or their text
    // holds a NUL, the mark of a binary file (the lists are empty then).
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

    // The code page ANSI text is read in.
    unsigned ansiCodePage() const;

private:
    void yieldNothing();
    void noteWhatTheSectionsLeft(bool endMarkerSeen);
    void readWithoutSections(ByteSource& source);
    void readAsLinePairs(const std::string& bytes);
    // The lines of a file with header lines that begin with a header word and more of a word.
    void noteJoinedHeaderLines(const std::string& bytes);

    Host& host_;
};

// Builds the reader's options from the text of an [Options] block (see the library's
// applyOptionsSection, which fills its own reader).
void applyOptionsSection(LegacyScriptReader& reader, const wxString& text);

} // namespace qv::reference
