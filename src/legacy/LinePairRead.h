#pragma once

#include "legacy/ByteSource.h"
#include "legacy/LegacyScriptReader.h"
#include "legacy/LinePairs.h"
#include "model/ScriptSink.h"

#include <cstddef>
#include <memory>
#include <wx/filefn.h>

namespace qv {

// A script without sections read as line pairs (see LinePairScanner), its text taken from the
// source piece by piece in one loop, whatever decides the form of the text.
class LinePairRead {
public:
    LinePairRead(LegacyScript& script, ByteSource& source, ScriptSink& sink);

    // How a reading in one pass went.
    enum class OnePass {
        Declined, // the start of the file shows it is no list of lines: nothing handed over
        Read,     // the file was read as line pairs, as UTF-8 text
        GaveUp,   // the rest holds what a list of lines does not: what `sink` took does not count
    };
    // Reads the file from its start as line pairs of UTF-8 text in the same pass that tells
    // whether it is one: most files without sections show it in their first piece. A header
    // word, a NUL, a read error or, without a mark, text that is not all UTF-8 end the pass.
    OnePass readInOnePass();
    // Reads the file as line pairs once the sectioned form found nothing in it: as UTF-8 after a
    // mark, when `knownUtf8` says the whole file is well-formed UTF-8, or when it turns out so;
    // else in `codePage`. A NUL anywhere makes the file binary at once.
    void readWithoutSections(bool knownUtf8, unsigned codePage);

private:
    template <class Take> bool readPieces(wxFileOffset from, Take take);
    bool failed() const;
    void failRead();
    bool isUtf8WithoutNul();
    void readAsLinePairs(std::size_t markLength, unsigned codePage);
    void finish(const LinePairScanner& scanner, unsigned codePage, bool marked);

    LegacyScript& script_;
    ByteSource& source_;
    ScriptSink& sink_;
    std::unique_ptr<char[]> piece_;
};

} // namespace qv
