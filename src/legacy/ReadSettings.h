#pragma once

namespace qv {

// How a script's text is read, as the command line asks: the one record the command's settings,
// each conversion's and the reader's take it from.
struct ReadSettings {
    // Read a script without a byte-order mark that is all well-formed UTF-8 as UTF-8, not in
    // the ANSI code page.
    bool readUnmarkedUtf8 = false;
    // The code page of scripts without a byte-order mark; 0 for the host's ANSI code page.
    unsigned codePage = 0;
    // Read a script without a byte-order mark that reads like another code page in that one.
    bool readGuessedCodePage = false;
};

} // namespace qv
