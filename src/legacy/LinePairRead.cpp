#include "legacy/LinePairRead.h"

#include "legacy/HeaderWords.h"
#include "legacy/ScanWindow.h"
#include "legacy/TextForm.h"
#include "platform/Host.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

namespace {

bool holdsNul(const char* data, std::size_t length) {
    return std::memchr(data, '\0', length) != nullptr;
}

// Whether the first piece of the file is no list of lines at all: the sectioned scan tells an
// XML file and unmarked UTF-16 from its first window.
bool startsAsNoScript(const char* data, std::size_t length) {
    const std::size_t window = std::min(length, kScanWindowSize);
    const bool windowMark = window > kUtf8Mark.size() && startsWithUtf8Mark(data, window);
    return startsAsXml(data, window) ||
           (!windowMark && looksLikeUnmarkedUtf16(data, window, length < kScanWindowSize));
}

} // namespace

LinePairRead::LinePairRead(LegacyScript& script, ByteSource& source, ScriptSink& sink)
    : script_(script), source_(source), sink_(sink),
      piece_(std::make_unique_for_overwrite<char[]>(kReadPieceSize)) {}

// Reads the text from `from` on, piece by piece, handing each piece to `take` and, at the end of
// the data, an empty one; `take` returns false to stop there. False after a failed seek or read.
template <class Take> bool LinePairRead::readPieces(wxFileOffset from, Take take) {
    if (!source_.seekTo(from)) {
        return false;
    }
    for (;;) {
        const ssize_t read = source_.read(piece_.get(), kReadPieceSize);
        if (read < 0) {
            return false;
        }
        const auto length = static_cast<std::size_t>(read);
        if (!take(piece_.get(), length) || length == 0) {
            return true;
        }
    }
}

bool LinePairRead::failed() const {
    return script_.outcome == ReadOutcome::Binary || script_.outcome == ReadOutcome::CannotRead;
}

void LinePairRead::failRead() {
    script_.readError = source_.error();
    script_.outcome = ReadOutcome::CannotRead;
}

// Each piece is read once: the watch, the NUL and the UTF-8 check look at it before the lines are
// taken from it, so that a file given up on at its first piece has handed nothing over.
LinePairRead::OnePass LinePairRead::readInOnePass() {
    HeaderWordWatch watch;
    Utf8Check check;
    std::optional<LinePairScanner> scanner;
    std::size_t markLength = 0;
    bool finished = false;
    readPieces(0, [&](const char* data, std::size_t length) {
        // Most scripts show a header at once.
        watch.add(data, length);
        if (watch.seen() || (!scanner && startsAsNoScript(data, length))) {
            return false;
        }
        if (!scanner) {
            markLength = startsWithUtf8Mark(data, length) ? kUtf8Mark.size() : 0;
        }
        if (markLength == 0) {
            check.add(data, length);
        }
        if (!check.mayBeUtf8() || holdsNul(data, length)) {
            return false;
        }
        if (!scanner) {
            sink_.takeOptions(nullptr);
            scanner.emplace(kCodePageUtf8, sink_);
            scanner->add(data + markLength, length - markLength);
        } else {
            scanner->add(data, length);
        }
        if (length == 0 && check.isWellFormed()) {
            scanner->finish();
            finish(*scanner, kCodePageUtf8, markLength > 0);
            finished = true;
        }
        return true;
    });
    return finished ? OnePass::Read : scanner ? OnePass::GaveUp : OnePass::Declined;
}

// A script with only options converts to its options; line pairs are for files without a
// single header line, in which the sectioned form cannot find anything.
void LinePairRead::readWithoutSections(bool knownUtf8, unsigned codePage) {
    char head[kUtf8Mark.size()];
    const bool mark = source_.seekTo(0) &&
                      source_.read(head, sizeof head) == static_cast<ssize_t>(sizeof head) &&
                      startsWithUtf8Mark(head, sizeof head);
    // When the section scan has found the text all UTF-8, only a NUL is left to find, and
    // reading the lines finds it.
    if (mark) {
        readAsLinePairs(kUtf8Mark.size(), kCodePageUtf8);
    } else if (knownUtf8) {
        readAsLinePairs(0, kCodePageUtf8);
    } else if (const bool utf8 = isUtf8WithoutNul(); !failed()) {
        readAsLinePairs(0, utf8 ? kCodePageUtf8 : codePage);
    }
}

// Whether the whole text is well-formed UTF-8; the reading ends at the first byte that is not,
// and at the first NUL, which makes the file binary.
bool LinePairRead::isUtf8WithoutNul() {
    Utf8Check check;
    const bool read = readPieces(0, [&](const char* data, std::size_t length) {
        if (holdsNul(data, length)) {
            script_.outcome = ReadOutcome::Binary;
            return false;
        }
        check.add(data, length);
        return check.mayBeUtf8();
    });
    if (!read) {
        failRead();
    }
    return !failed() && check.isWellFormed();
}

void LinePairRead::readAsLinePairs(std::size_t markLength, unsigned codePage) {
    LinePairScanner scanner(codePage, sink_);
    const bool read = readPieces(static_cast<wxFileOffset>(markLength),
                                 [&](const char* data, std::size_t length) {
                                     if (holdsNul(data, length)) {
                                         script_.outcome = ReadOutcome::Binary;
                                         return false;
                                     }
                                     scanner.add(data, length);
                                     return true;
                                 });
    if (!read) {
        failRead();
    }
    if (!failed()) {
        scanner.finish();
        finish(scanner, codePage, markLength > 0);
    }
}

void LinePairRead::finish(const LinePairScanner& scanner, unsigned codePage, bool marked) {
    script_.expressionCount = scanner.pairCount();
    for (std::string_view word : scanner.headerWords()) {
        script_.headerLines += (script_.headerLines.empty() ? "" : ", ") +
                               wxString(word.data(), word.size()) + (word.back() == ']' ? "" : "]");
    }
    const bool emptySections = !script_.headerLines.empty();
    if (emptySections) {
        script_.outcome = ReadOutcome::EmptySections;
        // Lines the sectioned scan has not taken for headers already.
        if (!script_.findings.holds(FindingKind::HeaderWordJoined)) {
            script_.findings.addAll(scanner.joinedHeaderWords());
        }
    }
    if (emptySections || script_.expressionCount == 0) {
        return;
    }
    // What the sectioned form noted in a file that is no sectioned script does not count.
    script_.findings.clear();
    script_.findings.add(FindingKind::ReadAsLinePairs, std::to_string(script_.expressionCount));
    script_.noteEncoding(marked, codePage);
    if (scanner.replacements() > 0 && marked) {
        script_.findings.add(FindingKind::NotUnicode, "UTF-8", scanner.replacements());
    } else if (scanner.replacements() > 0) {
        script_.findings.add(FindingKind::NotInCodePage, std::to_string(codePage),
                             scanner.replacements());
    }
}

} // namespace qv
