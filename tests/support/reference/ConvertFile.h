#pragma once

#include "driver/ConvertFile.h"
#include "legacy/ReadFindings.h"
#include "platform/Host.h"

#include <string>
#include <wx/string.h>

// The conversion as it was before it streamed, kept whole as the measure the converter's output
// must meet: the same verdict, the same findings and the same document bytes for the same file.
namespace qv::reference {

struct Settings {
    // The code page of scripts without a byte-order mark; 0 for the host's ANSI code page.
    unsigned codePage = 0;
    // Read a script without a byte-order mark that is all well-formed UTF-8 as UTF-8.
    bool readUnmarkedUtf8 = false;
    // The converter's: the expression text after which it writes the document on a second
    // thread. The reference reads the whole script first.
    std::size_t threadFrom = ConvertSettings::kThreadFrom;
};

struct Conversion {
    // None, Binary, NothingFound, XmlFile, Utf16WithoutMark or EmptySections.
    ConvertFailure failure = ConvertFailure::None;
    ReadFindings findings;
    // EmptySections: the headers that begin its lines.
    wxString headerLines;
    // The bytes of the XML script file, when the script converts.
    std::string document;
};

// Converts a script file whose bytes are `bytes`; `host` makes the folders of its [Path
// sections absolute.
Conversion convertScript(const std::string& bytes, Host& host, const Settings& settings);

} // namespace qv::reference
