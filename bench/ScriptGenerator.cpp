/*
 * Builds pseudo-random script text for benchmarks, with one Random passed by reference as the
 * shared state. Since every draw moves that state on, adding, dropping or reordering a draw
 * changes all text made after it. Words are joined into blocks, blocks are put under headers to
 * form expressions, and the section writers add the start, options, paths and end marker around
 * them. The two piecewise writers collect whole expressions in a buffer, hand it to a callback
 * when it is large enough, and stop once the callback returns false.
 */
#include "ScriptGenerator.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace qv::bench {

namespace {

// Words as UTF-8. The accented ones lie in Latin-1, so the Western code page holds them too.
constexpr std::string_view kWords[] = {
    "customer", "invoice", "total",     "address",   "colour",      "color",  "the",    "and",
    "value",    "name",    "id",        "street",    "Straße",      "café",   "naïve",  "résumé",
    "Zürich",   "über",    "crème",     "señor",     "Ærø",         "number", "amount", "due",
    "return",   "const",   "int",       "string",    "std::string", "<b>",    "</b>",   "&nbsp;",
    "a[i]",     "x+y",     "\"quote\"", "tab\there", "C:\\Temp\\",  "50%",    "$1",     "(.*)"};
// Words only UTF-8 files carry.
constexpr std::string_view kUtf8Words[] = {"привет", "мир", "ελληνικά", "日本語", "中文", "한국어"};

// Each text starts with a space because appendHeader puts it straight after the closing bracket.
constexpr std::string_view kComments[] = {" rename the field", " fix the spelling",
                                          " markup clean-up", " see ticket 4711",
                                          " temporary, remove later"};
constexpr std::string_view kFlags[] = {"I", "W", "X", "H", "T", "G", "R3", "R10"};
constexpr std::string_view kPaths[] = {"C:\\Data\\*.txt",         "C:\\Projects\\src\\*.cpp;*.h",
                                       "D:\\Docs;*.txt;*.md",     "\\\\server\\share\\*.ini",
                                       "Local Hard Drives;*.log", "C:\\Web\\site\\*.html",
                                       "reports\\*.csv",          "E:\\Archive\\2023"};

// The Western code page's bytes for UTF-8 text that stays within Latin-1.
std::string toLatin1(std::string_view utf8) {
    // Joins each two-byte sequence into one byte: é is C3 A9, so (03 << 6) | 29 gives E9. Only
    // characters up to U+00FF fit; a word beyond that range belongs in kUtf8Words, as its upper
    // bits would be lost here.
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // A lone last byte is copied as it is, so the read of the trail byte stays within the
        // text.
        if (lead < 0x80 || i + 1 == utf8.size()) {
            bytes += static_cast<char>(lead);
        } else {
            const auto trail = static_cast<unsigned char>(utf8[++i]);
            bytes += static_cast<char>(((lead & 0x1F) << 6) | (trail & 0x3F));
        }
    }
    return bytes;
}

// The two encodings use different numbers of draws: Ansi skips the 5 percent test altogether. The
// same seed therefore gives different word sequences for Ansi and Utf8.
void appendWord(std::string& out, Random& random, Encoding encoding) {
    if (encoding == Encoding::Utf8 && random.chance(5)) {
        out += kUtf8Words[random.below(std::size(kUtf8Words))];
        return;
    }
    const std::string_view word = kWords[random.below(std::size(kWords))];
    if (encoding == Encoding::Ansi) {
        out += toLatin1(word);
    } else {
        out += word;
    }
}

// The word comes without its closing bracket so that flags can go in front of it, for example
// "[Search /WR3] fix the spelling". One to three flags are drawn independently and run together,
// so a flag may repeat.
void appendHeader(std::string& out, Random& random, std::string_view word, bool withFlags) {
    out += word;
    if (withFlags && random.chance(50)) {
        out += " /";
        const std::size_t count = 1 + random.below(3);
        for (std::size_t i = 0; i < count; ++i) {
            out += kFlags[random.below(std::size(kFlags))];
        }
    }
    out += ']';
    if (random.chance(25)) {
        out += kComments[random.below(std::size(kComments))];
    }
    out += "\r\n";
}

} // namespace

// Each shift-and-xor step can be undone, so a nonzero state never becomes 0, a value these steps
// could not leave. Seed 0 starts at state 1.
std::uint64_t Random::next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
}

// The size is tested before each word, so the text runs past the target by at most the last thing
// added; a target of 0 gives empty text and draws nothing.
std::string blockText(Random& random, Encoding encoding, std::size_t bytes) {
    std::string text;
    std::size_t lineStart = 0;
    while (text.size() < bytes) {
        // The limit is drawn anew for each word: a line can break from 41 bytes on and must break
        // once it has 80.
        if (text.size() - lineStart > 40 + random.below(40)) {
            text += "\r\n";
            lineStart = text.size();
            // A bracket at a line start that ends no block: escaped, or no header word.
            if (random.chance(3)) {
                // Both texts end in a space, because the next word is appended without a
                // separator.
                text += random.chance(50) ? "\\[Search] stays text " : "[note] ";
            }
        } else if (text.size() > lineStart) {
            text += ' ';
        }
        appendWord(text, random, encoding);
    }
    return text;
}

void appendScriptStart(std::string& out, Random& random, Encoding encoding) {
    if (encoding == Encoding::Utf8) {
        out += "\xEF\xBB\xBF";
    }
    out += "[Quorvane Script]\r\n";
    if (random.chance(30)) {
        out += "Converted from the old tools; keep in sync with the style guide.\r\n";
    }
}

std::string optionsBlockText(Random& random) {
    std::string text;
    // The break goes before every line but the first, so the text ends without one and
    // appendOptionsSection adds it.
    auto line = [&](std::string_view key, std::string_view value) {
        if (!text.empty()) {
            text += "\r\n";
        }
        text += key;
        text += '=';
        text += value;
    };
    line("Search_subdir", random.chance(50) ? "1" : "0");
    line("Show_Files", "0");
    if (random.chance(50)) {
        line("Before Hit", "[");
        line("After Hit", "]");
    }
    if (random.chance(40)) {
        line("Output_File", "C:\\Reports\\hits.txt");
        line("Append to output file", "1");
    }
    line("Buffer Size", "65536");
    line("Max Reg Expr", "1000");
    if (random.chance(30)) {
        line("Min Size Filter", "1024");
        line("Max Date Filter", "2024-12-31");
    }
    if (random.chance(30)) {
        line("Sort File Names", "1");
        line("Sort Ascending", "0");
    }
    line("Script Loop", random.chance(80) ? "1" : "2");
    return text;
}

// The encoding is ignored because the setting lines are plain ASCII.
void appendOptionsSection(std::string& out, Random& random, Encoding) {
    out += "[Options]\r\n";
    out += optionsBlockText(random);
    out += "\r\n";
}

void appendExpression(std::string& out, Random& random, Encoding encoding, std::size_t blockBytes) {
    // Sizes spread evenly around the target: 100 gives 50 to 150. The + 1 also keeps the bound
    // above 0.
    const std::size_t searchBytes = blockBytes / 2 + random.below(blockBytes + 1);
    const std::size_t replaceBytes = blockBytes / 2 + random.below(blockBytes + 1);
    if (random.chance(1)) {
        out += "[Search /B]\r\n%%QVAPPEND%%\r\n";
    } else {
        appendHeader(out, random, "[Search", true);
        out += blockText(random, encoding, searchBytes);
        out += "\r\n";
    }
    // Flags are allowed in 10 percent of the calls and then drawn in half of those, so about one
    // [Replace header in twenty has them.
    appendHeader(out, random, "[Replace", random.chance(10));
    out += blockText(random, encoding, replaceBytes);
    out += "\r\n";
}

void appendPathSection(std::string& out, Random& random) {
    out += "[Path]\r\n";
    out += kPaths[random.below(std::size(kPaths))];
    out += "\r\n";
}

void appendEndMarker(std::string& out) {
    out += "[End of Quorvane Script]\r\n";
}

bool writeSectionedScript(Random& random, Encoding encoding, std::size_t bytes,
                          std::size_t expressions, std::size_t pieceBytes,
                          const std::function<bool(std::string& piece)>& write) {
    std::string out;
    const std::size_t reserved = std::min(bytes, pieceBytes);
    out.reserve(reserved + reserved / 8);
    appendScriptStart(out, random, encoding);
    appendOptionsSection(out, random, encoding);
    const std::size_t paths = 1 + random.below(3);
    // Headers, line breaks and paths take about 40 bytes an expression.
    const std::size_t perExpression = expressions == 0 ? 0 : bytes / expressions;
    // With 1040 bytes per expression each block gets (1040 - 40) / 2 = 500. At 60 or below the
    // fixed 10 applies, which also keeps the unsigned subtraction from wrapping.
    const std::size_t blockBytes = perExpression > 60 ? (perExpression - 40) / 2 : 10;
    for (std::size_t i = 0; i < expressions; ++i) {
        appendExpression(out, random, encoding, blockBytes);
        // Tested only after a complete expression, so no expression is split between pieces.
        if (out.size() >= pieceBytes) {
            if (!write(out)) {
                return false;
            }
            // The callback may have moved the text away; clearing brings the string back to a
            // known empty state.
            out.clear();
        }
    }
    for (std::size_t i = 0; i < paths; ++i) {
        appendPathSection(out, random);
    }
    appendEndMarker(out);
    // The last piece holds at least the paths and the end marker, so it is never empty.
    return write(out);
}

std::string sectionedScript(Random& random, Encoding encoding, std::size_t bytes,
                            std::size_t expressions) {
    // One piece: the whole script.
    std::string script;
    // SIZE_MAX is a piece size the buffer never reaches, so the callback runs once and the
    // assignment loses nothing.
    writeSectionedScript(random, encoding, bytes, expressions, SIZE_MAX, [&](std::string& piece) {
        script = std::move(piece);
        return true;
    });
    return script;
}

bool writeSmallExpressionScript(Random& random, std::size_t bytes, std::size_t pieceBytes,
                                std::size_t& expressions,
                                const std::function<bool(std::string& piece)>& write) {
    static constexpr std::string_view kHeaders[] = {"[Search /W]", "[Search /IX]", "[Search /R3]"};
    constexpr std::size_t kPathEvery = 50;
    std::string out;
    out.reserve(std::min(bytes, pieceBytes) + 256);
    // Bytes already handed over; the loop adds the current buffer to get the size so far.
    std::size_t total = 0;
    appendScriptStart(out, random, Encoding::Ansi);
    appendOptionsSection(out, random, Encoding::Ansi);
    expressions = 0;
    // Headers and line breaks take about 30 bytes, each block about 40.
    while (total + out.size() < bytes) {
        out += kHeaders[expressions % std::size(kHeaders)];
        out += "\r\n";
        // Targets of 34 to 41 bytes keep the block on one line, since blockText breaks only after
        // more than 40 bytes and stops adding words by then.
        out += blockText(random, Encoding::Ansi, 34 + random.below(8));
        out += "\r\n[Replace]\r\n";
        out += blockText(random, Encoding::Ansi, 34 + random.below(8));
        out += "\r\n";
        if (++expressions % kPathEvery == 0) {
            appendPathSection(out, random);
        }
        if (out.size() >= pieceBytes) {
            // Counted before the call, because the callback may empty the string.
            total += out.size();
            if (!write(out)) {
                return false;
            }
            out.clear();
        }
    }
    appendEndMarker(out);
    return write(out);
}

std::string linePairScript(Random& random, Encoding encoding, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + 128);
    if (encoding == Encoding::Utf8) {
        out += "\xEF\xBB\xBF";
    }
    while (out.size() < bytes) {
        if (random.chance(2)) {
            out += "\r\n";
        }
        // A line takes words until it has at least 5 to 64 bytes, so the last word may carry it
        // past that length.
        const std::size_t length = 5 + random.below(60);
        const std::size_t start = out.size();
        while (out.size() - start < length) {
            if (out.size() > start) {
                out += ' ';
            }
            appendWord(out, random, encoding);
        }
        out += "\r\n";
    }
    return out;
}

} // namespace qv::bench
