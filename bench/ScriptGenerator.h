#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace qv::bench {

// A small deterministic generator, so the same seed gives the same workload on every machine.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}

    std::uint64_t next();
    // A number from 0 to `bound` - 1; `bound` must not be 0.
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
    // True in `percent` of the calls.
    bool chance(unsigned percent) { return below(100) < percent; }

private:
    std::uint64_t state_;
};

enum class Encoding {
    Ansi, // Western code page, no byte-order mark
    Utf8, // with byte-order mark
};

// The parts of a sectioned script, each appended to `out` with CR LF line breaks.
void appendScriptStart(std::string& out, Random& random, Encoding encoding);
void appendOptionsSection(std::string& out, Random& random, Encoding encoding);
// One [Search and [Replace pair whose two blocks hold about `blockBytes` bytes each.
void appendExpression(std::string& out, Random& random, Encoding encoding, std::size_t blockBytes);
void appendPathSection(std::string& out, Random& random);
void appendEndMarker(std::string& out);

// The text of an [Options] block as the reader hands it on: setting lines, CR LF between them.
std::string optionsBlockText(Random& random);

// Block text of about `bytes` bytes: one or more lines of words, with brackets, markup
// characters and letters outside ASCII among them, but no line that starts a section.
std::string blockText(Random& random, Encoding encoding, std::size_t bytes);

// A whole script of about `bytes` bytes with options, `expressions` expressions and a few
// [Path sections.
std::string sectionedScript(Random& random, Encoding encoding, std::size_t bytes,
                            std::size_t expressions);
// The same script handed to `write` in pieces of about `pieceBytes` bytes as it is made, so that
// one of gigabytes takes no more memory than a piece; `write` may move the piece's text away.
// False as soon as `write` returns false.
bool writeSectionedScript(Random& random, Encoding encoding, std::size_t bytes,
                          std::size_t expressions, std::size_t pieceBytes,
                          const std::function<bool(std::string& piece)>& write);

// A script of about `bytes` bytes of small expressions, as many short scripts hold: Western code
// page text with accented letters, an [Options] block, expressions of about 110 bytes whose
// [Search headers carry /W, /IX and /R3 in turn, and a [Path section after every 50th. Handed
// to `write` in pieces like writeSectionedScript; `expressions` is set to how many it holds.
bool writeSmallExpressionScript(Random& random, std::size_t bytes, std::size_t pieceBytes,
                                std::size_t& expressions,
                                const std::function<bool(std::string& piece)>& write);

// Lines for the line-pair reader, alternately search and replacement, with a few empty lines;
// about `bytes` bytes.
std::string linePairScript(Random& random, Encoding encoding, std::size_t bytes);

} // namespace qv::bench
