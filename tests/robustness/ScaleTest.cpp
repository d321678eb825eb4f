// Long units through the binary: a search block of several megabytes (the reader's window grows
// until the block fits), [Path blocks whose mask lists are larger than the document's first
// blocks or hold 80,000 masks, and long texts of every kind; each comes through whole.
#include "RobustnessSupport.h"
#include "legacy/LegacyScriptReader.h"
#include "xmlout/DocumentSaver.h"
#include "xmlout/XmlTree.h"

#include <cstdio>
#include <fstream>

namespace qv::test {
namespace {

// The XML script of a script whose only section is a [Path block giving `folder` and `masks`.
std::string fileListScript(const std::string& folder, const std::string& masks) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<kt_qv_script>\n"
           "    <kt_qv_options/>\n"
           "    <kt_file_list_info search_subdir=\"1\" sort_file_names=\"0\" "
           "sort_ascending=\"1\">\n"
           "        <mask>" +
           masks + "</mask>\n        <path>" + folder +
           "</path>\n"
           "    </kt_file_list_info>\n"
           "</kt_qv_script>\n";
}

TEST(Scale, SearchBlockOfSeveralMegabytesIsReadWhole) {
    // Lines with brackets that end no block, so the scan has to look at all of them.
    std::string block;
    std::string written;
    for (int line = 0; block.size() < 6 * 1024 * 1024; ++line) {
        const std::string text = "line " + std::to_string(line) + " [note] \\[Search] [Sea";
        block += text + "\r\n";
        written += text + "&amp;#13;&amp;#10;";
    }
    block.resize(block.size() - 2);
    written.resize(written.size() - 18);

    TempFolder folder;
    writeBytes(folder.file("big.txt"),
               "[Script]\r\n[Search]\r\n" + block +
                   "\r\n[Replace]\r\nsmall\r\n[End of Quorvane Script]\r\n");
    const RunResult run = runConverter({"big.txt"}, folder.path());
    EXPECT_EQ(run.out, convertedLine(folder.file("big.txt")) + "\n1 file(s) converted\n");
    // Compared as a whole without printing megabytes when it differs.
    EXPECT_TRUE(readBytes(folder.file("big.qvk")) ==
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                "<kt_qv_script>\n"
                "    <kt_qv_options/>\n"
                "    <kt_qv_info>\n"
                "        <search_string>" +
                    written +
                    "</search_string>\n"
                    "        <replace_string>small</replace_string>\n"
                    "    </kt_qv_info>\n"
                    "</kt_qv_script>\n");
}

TEST(Scale, PathBlockWithEightyThousandMasksKeepsThemInOrder) {
    std::string masks;
    for (int i = 0; i < 80000; ++i) {
        masks += (i == 0 ? "*." : ";*.") + std::to_string(i);
    }
    TempFolder folder;
    writeBytes(folder.file("masks.txt"),
               "[Script]\r\n[Path]\r\nC:\\D;" + masks + "\r\n[End of Quorvane Script]\r\n");
    const RunResult run = runConverter({"masks.txt"}, folder.path());
    EXPECT_EQ(run.out, convertedLine(folder.file("masks.txt")) + "\n1 file(s) converted\n");
    EXPECT_TRUE(readBytes(folder.file("masks.qvk")) == fileListScript("C:\\D\\", masks));
}

// A [Path block of 32 MiB of short lines, some 2.6 million folders and masks: the converter's
// peak memory stays below 128 MiB (each entry takes a small multiple of its text), and every
// entry comes through in order, the output compared piece by piece rather than held whole.
TEST(Scale, PathBlockOfMillionsOfLinesTakesLittleMemory) {
    if (kAddressSanitizer) {
        GTEST_SKIP()
            << "a test of memory: the address sanitizer's shadow memory would be measured, "
               "and its 400 MB output takes minutes to write under it";
    }
    constexpr std::size_t kBlockSize = std::size_t{32} << 20;
    constexpr long kMemoryBoundKiB = 128 * 1024;
    const auto line = [](std::size_t i) { return "C:\\d" + std::to_string(i % 1000) + "\\*.t"; };
    const auto element = [](std::size_t i) {
        return "    <kt_file_list_info search_subdir=\"1\" sort_file_names=\"0\" "
               "sort_ascending=\"1\">\n        <mask>*.t</mask>\n        <path>C:\\d" +
               std::to_string(i % 1000) + "\\</path>\n    </kt_file_list_info>\n";
    };
    TempFolder folder;
    std::size_t lines = 0;
    {
        std::string script = "[Script]\r\n[Path]\r\n";
        script.reserve(kBlockSize + 64);
        while (script.size() < kBlockSize) {
            script += line(lines++) + "\r\n";
        }
        writeBytes(folder.file("paths.txt"), script + "[End of Quorvane Script]\r\n");
    }

    const RunResult run = runConverter({"paths.txt"}, folder.path());
    EXPECT_EQ(run.out, convertedLine(folder.file("paths.txt")) + "\n1 file(s) converted\n");
    EXPECT_LT(run.peakMemoryKiB, kMemoryBoundKiB);

    std::ifstream saved(folder.file("paths.qvk"), std::ios::binary);
    std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<kt_qv_script>\n"
                           "    <kt_qv_options/>\n";
    std::string piece;
    std::size_t differentAt = 0;
    bool same = true;
    const auto compare = [&] {
        piece.resize(expected.size());
        saved.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        if (same && piece != expected) {
            same = false;
        }
        differentAt += same ? 1 : 0;
        expected.clear();
    };
    for (std::size_t i = 0; i < lines; ++i) {
        expected += element(i);
        if (expected.size() > 65536) {
            compare();
        }
    }
    expected += "</kt_qv_script>\n";
    compare();
    EXPECT_TRUE(same) << "the output differs within its piece " << differentAt;
    EXPECT_EQ(saved.peek(), std::ifstream::traits_type::eof());
}

// A mask list of 33,000 bytes is written early in the document, while its blocks are still
// smaller than the list.
TEST(Scale, LongMaskListComesThroughWhole) {
    std::string masks;
    for (int i = 1; i <= 3000; ++i) {
        char mask[16];
        std::snprintf(mask, sizeof mask, "m%05d.txt", i);
        masks += (i == 1 ? "" : ";") + std::string(mask);
    }
    TempFolder folder;
    writeBytes(folder.file("x.txt"),
               "[Script]\r\n[Path]\r\nC:\\Data;" + masks + "\r\n[End of Quorvane Script]\r\n");
    writeBytes(folder.file("y.txt"), kScript);
    const RunResult run = runConverter({"*.txt"}, folder.path());
    EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{convertedLine(folder.file("x.txt")),
                                                          convertedLine(folder.file("y.txt")),
                                                          "2 file(s) converted"}));
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(readBytes(folder.file("x.qvk")) == fileListScript("C:\\Data\\", masks));
    EXPECT_EQ(readBytes(folder.file("y.qvk")), kConverted);
    EXPECT_EQ(folderNames(folder.path()),
              (std::vector<std::string>{"x.qvk", "x.txt", "y.qvk", "y.txt"}));
}

// Long texts of every kind, with sizes on and around the sizes the reader's window, the
// document's blocks and the saver's buffer follow, each kind in turn given the largest one
// first: a batch of several megabytes comes through byte for byte.
TEST(Scale, LongTextsOfEveryKindComeThroughWhole) {
    const std::size_t sizes[] = {
        XmlTree::kFirstBlockSize - 1, XmlTree::kFirstBlockSize + 1, kScanWindowSize,
        kScanWindowSize + 1,          XmlTree::kOwnBlockSize - 1,   XmlTree::kOwnBlockSize,
        kSaverBufferSize - 1,         kSaverBufferSize + 1,         300 * 1024};
    constexpr std::size_t kKinds = 11;
    // Letters with "&" and "<" among them, or letters alone for folders and masks.
    const auto text = [](std::size_t size, std::size_t seed, bool plain) {
        std::string bytes(size, 'a');
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>('a' + (i + seed) % 26);
            if (!plain && i % 97 == 5) {
                bytes[i] = i % 2 == 0 ? '&' : '<';
            }
        }
        return bytes;
    };
    const auto escaped = [](const std::string& bytes, const std::string& ampersand) {
        std::string saved;
        for (const char c : bytes) {
            saved += c == '&' ? ampersand : c == '<' ? std::string("&lt;") : std::string(1, c);
        }
        return saved;
    };

    TempFolder folder;
    std::vector<std::string> expectedLines;
    std::vector<std::pair<std::string, std::string>> expectedFiles;
    for (std::size_t file = 0; file < std::size(sizes); ++file) {
        // Kind k gets the size that the file's turn gives it, so each kind has each size once.
        std::vector<std::string> t;
        for (std::size_t kind = 0; kind < kKinds; ++kind) {
            t.push_back(text(sizes[(file + kind) % std::size(sizes)], kind, kind >= 9));
        }
        const std::string script =
            "[Script]\r\n[Options]\r\nBefore Hit=" + t[0] + "\r\nAfter Hit=" + t[1] +
            "\r\nLine Prefix=" + t[2] + "\r\nBinary Prefix=" + t[3] + "\r\nOutput_File=" + t[4] +
            "\r\nBackup Path=" + t[5] + "\r\n[Search]" + t[6] + "\r\n" + t[7] + "\r\n[Replace]" +
            t[8] + "\r\n" + t[7] + "\r\n[Path]\r\nC:\\" + t[9] + ";" + t[10] + ";" + t[10] +
            "\r\n[End of Quorvane Script]\r\n";
        const std::string name = "long" + std::to_string(file);
        writeBytes(folder.file(name + ".txt"), script);
        expectedLines.push_back(convertedLine(folder.file(name + ".txt")));

        const auto child = [&](const std::string& element, const std::string& value) {
            return "        <" + element + ">" + escaped(value, "&amp;") + "</" + element + ">\n";
        };
        expectedFiles.emplace_back(
            name + ".qvk",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<kt_qv_script>\n    <kt_qv_options>\n" +
                child("backup_path", t[5]) + child("output_file", t[4]) +
                child("binary_prefix", t[3]) + child("line_prefix", t[2]) +
                child("after_hit", t[1]) + child("before_hit", t[0]) +
                "    </kt_qv_options>\n    <kt_qv_info>\n" +
                child("comment", t[6] + "\r\n" + t[8]) + "        <search_string>" +
                escaped(t[7], "&amp;#38;") + "</search_string>\n        <replace_string>" +
                escaped(t[7], "&amp;#38;") +
                "</replace_string>\n    </kt_qv_info>\n"
                "    <kt_file_list_info sort_file_names=\"0\" sort_ascending=\"1\">\n" +
                child("mask", t[10] + ";" + t[10]) + child("path", "C:\\" + t[9] + "\\") +
                "    </kt_file_list_info>\n</kt_qv_script>\n");
    }

    const RunResult run = runConverter({"long*.txt"}, folder.path());
    expectedLines.push_back(std::to_string(std::size(sizes)) + " file(s) converted");
    EXPECT_EQ(linesOf(run.out), expectedLines);
    EXPECT_EQ(run.err, "");
    for (const auto& [name, expected] : expectedFiles) {
        SCOPED_TRACE(name);
        // Compared as a whole without printing megabytes when it differs.
        EXPECT_TRUE(readBytes(folder.file(name)) == expected);
    }
}

} // namespace
} // namespace qv::test
