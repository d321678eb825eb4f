// The converter gives, for every script, what the whole-file conversion it replaced gave: the same
// verdict, the same findings and the same document bytes. Every input the repository holds, and
// generated scripts whose telling bytes sit on and around the sizes in which files are read and
// documents are built and saved.
#include "reference/Sameness.h"

#include "legacy/LegacyScriptReader.h"
#include "platform/EmulatedDrives.h"
#include "support/TestSupport.h"
#include "xmlout/DocumentSaver.h"
#include "xmlout/XmlTree.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The sizes in which the converter reads files and builds and saves documents.
constexpr std::size_t kWindow = kScanWindowSize;
constexpr std::size_t kPiece = kReadPieceSize;
constexpr std::size_t kFirstBlock = XmlTree::kFirstBlockSize;
constexpr std::size_t kOwnBlock = XmlTree::kOwnBlockSize;
constexpr std::size_t kSaverBuffer = kSaverBufferSize;

const std::string kEnd = "[End of Quorvane Script]\r\n";

// ANSI text in the Western code page, ANSI text in the Japanese one, UTF-8 without a mark read
// as UTF-8, and the Western code page again with the document written on a second thread from
// the first expression.
const reference::Settings kSettings[] = {{0, false}, {932, false}, {0, true}, {0, false, 0}};

class Sameness : public ::testing::Test {
protected:
    void expectSame(const std::string& bytes) {
        for (const reference::Settings& settings : kSettings) {
            EXPECT_EQ(reference::differenceFromReference(bytes, script_, host_, settings), "")
                << "code page " << settings.codePage << ", unmarked UTF-8 "
                << settings.readUnmarkedUtf8 << ", thread from " << settings.threadFrom << ", "
                << bytes.size() << " bytes";
        }
    }

    TempFolder folder_;
    const wxString script_ = wxString::FromUTF8(folder_.file("script.txt"));
    EmulatedDrives host_{{{'C', wxString::FromUTF8(folder_.path())}}, "C:\\", 1252};
};

// Lines of letters, exactly `length` bytes (at least 3), ending with CR LF.
std::string lines(std::size_t length) {
    std::string text;
    for (std::size_t line = 0; text.size() + 60 < length; ++line) {
        text += std::string(40, static_cast<char>('a' + line % 26)) + " " + std::to_string(line) +
                "\r\n";
    }
    return text + std::string(length - text.size() - 2, 'z') + "\r\n";
}

// Small expressions, exactly `length` bytes (at least 40).
std::string expressions(std::size_t length) {
    std::string text;
    for (std::size_t n = 0; text.size() + 80 < length; ++n) {
        text +=
            "[Search]\r\ns" + std::to_string(n) + "\r\n[Replace]\r\nr" + std::to_string(n) + "\r\n";
    }
    const std::string last = "[Search]\r\ns\r\n[Replace]\r\n";
    return text + last + std::string(length - text.size() - last.size() - 2, 'p') + "\r\n";
}

// Bytes that a piece or window boundary must not split: a line break, UTF-8 letters, a
// double-byte character of the Japanese code page (no UTF-8), a NUL.
const std::string kSplitBytes[] = {"x\r\ny", "\xC3\xA9\xE2\x82\xAC", "\x82\xA0\x93\xFA", "x\0y"s};

// Each case puts its telling bytes so that they begin one byte before, at and one byte after each
// boundary.
std::vector<std::size_t> offsetsAround(std::initializer_list<std::size_t> boundaries) {
    std::vector<std::size_t> offsets;
    for (const std::size_t boundary : boundaries) {
        for (const std::size_t offset : {boundary - 2, boundary - 1, boundary, boundary + 1}) {
            offsets.push_back(offset);
        }
    }
    return offsets;
}

TEST_F(Sameness, EveryInputTheRepositoryHolds) {
    for (const char* root : {QV_EXAMPLES_DIR, QV_FIXTURES_DIR}) {
        std::size_t files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(systemPath(root))) {
            if (entry.is_regular_file()) {
                SCOPED_TRACE(entry.path().string());
                expectSame(readBytes(entry.path().string()));
                ++files;
            }
        }
        EXPECT_GT(files, 3u) << root;
    }
}

TEST_F(Sameness, LinePairsAroundTheReadSizes) {
    for (const std::size_t offset : offsetsAround({kWindow, kPiece, 2 * kPiece})) {
        for (const std::string& split : kSplitBytes) {
            SCOPED_TRACE(offset);
            // A line before the telling bytes, so they begin exactly at `offset`.
            expectSame(lines(offset - 1) + "q" + split + "\r\n" + lines(3000));
        }
    }
}

// A file read as line pairs in one pass until the rest shows otherwise, with its telling bytes
// around the read pieces: a header word, a NUL, a byte that is no UTF-8 (which only a file without
// a mark reads in the ANSI code page), a character that the file's end cuts; with a mark and
// without, after a title line and without.
TEST_F(Sameness, LinePairsGivenUpOnAroundTheReadSizes) {
    const std::string tellers[] = {"[Search]\r\nfound\r\n[Replace]\r\nyes",
                                   "x [path] C:\\Data\\*.txt", "\0"s, "caf\xE9",
                                   "[End of Quorvane Script]"};
    for (const std::size_t offset : offsetsAround({kPiece, 2 * kPiece})) {
        for (const std::string& start : {""s, "\xEF\xBB\xBF"s, "[Script]\r\n"s}) {
            for (const std::string& teller : tellers) {
                SCOPED_TRACE(offset);
                expectSame(start + lines(offset - start.size() - 1) + "q" + teller + "\r\n" +
                           lines(3000));
            }
        }
    }
    for (const std::string& start : {""s, "\xEF\xBB\xBF"s}) {
        expectSame(start + lines(2 * kPiece) + "\xC3");
        expectSame(start + lines(2 * kPiece) + "x\r\n\xE2\x82");
    }
}

TEST_F(Sameness, SectionedScriptsAroundTheWindowSizes) {
    const std::string start = "[Script]\r\n";
    const std::string search = "[Search]\r\n";
    // Up to the boundary: small expressions and a search header, or one long search text.
    const auto fillers = {
        +[](std::size_t length) { return expressions(length - 10) + "[Search]\r\n"; },
        +[](std::size_t length) { return "[Search]\r\n" + lines(length - 10); },
    };
    for (const std::size_t offset : offsetsAround({kWindow, 2 * kWindow, kPiece})) {
        for (const auto filler : fillers) {
            SCOPED_TRACE(offset);
            const std::string before = start + filler(offset - start.size());
            for (const std::string& split : kSplitBytes) {
                expectSame(before + split + "\r\n[Replace]\r\nr\r\n" + expressions(2000) + kEnd);
            }
            // A header, the end marker with a NUL behind it, an [Options] header after the
            // leading part, a [Path section.
            expectSame(before + "[Search]\r\na\r\n[Replace]\r\nb\r\n" + kEnd);
            expectSame(before + kEnd + "\0"s + lines(100));
            expectSame(before + "[Options]\r\nOne hit=1\r\n" + expressions(500) + kEnd);
            expectSame(before + "[Path]\r\nC:\\Data\\*.txt\r\n" + kEnd);
        }
    }
    for (const std::size_t offset : offsetsAround({kWindow})) {
        SCOPED_TRACE(offset);
        // Leading text, and an [Options] block, that reach beyond the first window.
        expectSame(start + lines(offset - start.size()) + "[Options]\r\nOne hit=1\r\n" +
                   expressions(200) + kEnd);
        expectSame(start + "[Options]\r\nOne hit=1\r\n" + lines(offset - start.size() - 22) +
                   "[Search]\r\na\r\n" + kEnd);
        // Nothing but header lines and free text, with a NUL beyond the first window.
        expectSame(start + lines(offset - start.size()) + "\0"s + kEnd);
    }
}

// Files without a header, in which the body scan (it begins after the first "]") may still
// stop at a bracket: after a backslash, or before a word only it takes for a header; or at none.
// The "[" is the last byte of a window, the first, or neither.
TEST_F(Sameness, BracketsOnlyTheBodyScanStopsAtAroundTheWindowSizes) {
    const std::string words[] = {"\\[Search] s", "\\[path] C:\\Data\\*.txt", "[Searching] x",
                                 "\\[Options] One hit=1", "[i] [0-9]"};
    const std::string first = "a ]\r\n";
    for (const std::size_t offset : offsetsAround({kWindow, 2 * kWindow})) {
        for (const std::string& word : words) {
            SCOPED_TRACE(offset);
            expectSame(first + lines(offset - first.size() - 3) + "x " + word + "\r\n" +
                       lines(3000) + "y [i]\r\n");
        }
    }
}

TEST_F(Sameness, DocumentsAroundTheSaverBufferAndTreeBlocks) {
    const std::string head = "[Script]\r\n[Search]\r\n";
    const std::string tail = "\r\n[Replace]\r\nr\r\n" + kEnd;
    // Letters stand for themselves in the document: the size of the text decides its length.
    const reference::Conversion empty =
        reference::convertScript(head + tail, host_, reference::Settings());
    const std::size_t overhead = empty.document.size();
    std::vector<std::size_t> textLengths;
    for (const std::size_t size : {kOwnBlock, 2 * kOwnBlock, kSaverBuffer, 2 * kSaverBuffer}) {
        for (const std::size_t offset : offsetsAround({size})) {
            textLengths.push_back(offset - overhead);
        }
    }
    for (const std::size_t length : offsetsAround({kFirstBlock, kOwnBlock})) {
        textLengths.push_back(length);
    }
    for (const std::size_t length : textLengths) {
        SCOPED_TRACE(length);
        expectSame(head + std::string(length, 't') + tail);
    }
    // Texts whose characters grow into references, sized around the tree's blocks.
    for (const std::size_t units : offsetsAround({kFirstBlock / 17, kOwnBlock / 17, kFirstBlock})) {
        std::string text;
        while (text.size() < units) {
            text += "a&b\r\n<\xC3\xA9>\"";
        }
        text.resize(units);
        SCOPED_TRACE(units);
        expectSame(head + text + tail);
    }
}

} // namespace
} // namespace qv::test
