// Unicode forms, UTF-16 without a mark and XML files, from their bytes and through the script.
#include "legacy/TextForm.h"

#include "LegacyTestSupport.h"
#include "legacy/ByteSource.h"
#include "reference/WholeText.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace std::string_literals;

constexpr std::size_t kWindow = 32000;

TEST(TextForm, MarksSelectTheForm) {
    const struct {
        std::string bytes;
        WideForm form;
    } cases[] = {
        {"\xFF\xFE"s, WideForm::Utf16Le},
        {"\xFE\xFF"s, WideForm::Utf16Be},
        {"\xFF\xFE\0\0"s, WideForm::Utf32Le},
        {"\0\0\xFE\xFF"s, WideForm::Utf32Be},
        {"\xFF\xFE\0"s, WideForm::Utf16Le},
        {"\xEF\xBB\xBF[X]"s, WideForm::None},
        {"\xFF"s, WideForm::None},
        {""s, WideForm::None},
        {"[Script]\r\n"s, WideForm::None},
        {"\0\0\xFE"s, WideForm::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wideFormOf(c.bytes.data(), c.bytes.size()), c.form) << c.bytes.size();
    }
}

// Characters beyond 16 bits come through; what is no character becomes one U+FFFD.
TEST(TextForm, WideTextBecomesMarkedUtf8) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        std::string bytes;
        WideForm form;
        std::string utf8;
    } cases[] = {
        {"\xFF\xFE"
         "a\0\xE9\0"s,
         WideForm::Utf16Le, "a\xC3\xA9"},
        {"\xFE\xFF"
         "\0a\x20\xAC"s,
         WideForm::Utf16Be, "a\xE2\x82\xAC"},
        {"\xFF\xFE"
         "\x3D\xD8\x00\xDE"s,
         WideForm::Utf16Le, "\xF0\x9F\x98\x80"},
        {"\xFF\xFE"
         "\x3D\xD8"
         "a\0"s,
         WideForm::Utf16Le, replacement + "a"},
        {"\xFF\xFE"
         "\x00\xDE"
         "a\0"s,
         WideForm::Utf16Le, replacement + "a"},
        {"\xFF\xFE"
         "\x3D\xD8"s,
         WideForm::Utf16Le, replacement},
        {"\xFF\xFE"
         "a\0b"s,
         WideForm::Utf16Le, "a" + replacement},
        {"\xFF\xFE\0\0"
         "\x00\xF6\x01\0"s,
         WideForm::Utf32Le, "\xF0\x9F\x98\x80"},
        {"\0\0\xFE\xFF"
         "\0\0\0a\0\x11\0\0"s,
         WideForm::Utf32Be, "a" + replacement},
        {"\0\0\xFE\xFF"
         "\0\0\xD8\0"
         "\0\0"s,
         WideForm::Utf32Be, replacement + replacement},
        {"\xFF\xFE"s, WideForm::Utf16Le, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reference::toMarkedUtf8(c.bytes.data(), c.bytes.size(), c.form), mark + c.utf8)
            << c.bytes.size();
    }
}

TEST(TextForm, UnmarkedUtf16IsToldFromOtherText) {
    const auto utf16 = [](const std::string& ascii, bool bigEndian) {
        std::string out;
        for (char c : ascii) {
            out += bigEndian ? "\0"s + c : c + "\0"s;
        }
        return out;
    };
    const std::string script = "[Script]\r\n[Search]\r\nold\r\n";
    EXPECT_TRUE(looksLikeUnmarkedUtf16(utf16(script, false).data(), script.size() * 2, true));
    EXPECT_TRUE(looksLikeUnmarkedUtf16(utf16(script, true).data(), script.size() * 2, true));
    // Cut anywhere by the end of a window, it is still told.
    const std::string longText = utf16(std::string(kWindow, 'x'), false);
    EXPECT_TRUE(looksLikeUnmarkedUtf16(longText.data(), kWindow - 1, false));
    // A few letters of other scripts among the ASCII.
    const std::string mixed = utf16(script, false) + "\x14\x04\x00\x04\x30\x04";
    EXPECT_TRUE(looksLikeUnmarkedUtf16(mixed.data(), mixed.size(), true));

    const std::string others[] = {
        script,
        utf16(script, false) + "a",                  // odd length: no UTF-16 file
        utf16(script, false) + "\0\0"s,              // a NUL character
        "a\0"s,                                      // too short to tell
        "MZ\x90\0\x03\0\0\0\x04\0\0\0\xFF\xFF\0\0"s, // zeros in either place
        utf16(script, false).substr(1),              // neither order holds throughout
    };
    for (const std::string& bytes : others) {
        EXPECT_FALSE(looksLikeUnmarkedUtf16(bytes.data(), bytes.size(), true)) << bytes.size();
    }
}

TEST(TextForm, XmlIsToldByItsDeclaration) {
    for (const std::string& bytes : {"<?xml version=\"1.0\"?>"s, "\xEF\xBB\xBF<?xml"s,
                                     " \t\r\n<?xml"s, "\xEF\xBB\xBF\r\n  <?xml ?><a/>"s}) {
        EXPECT_TRUE(startsAsXml(bytes.data(), bytes.size())) << bytes;
    }
    for (const std::string& bytes :
         {"<?xm"s, "x<?xml"s, "[Script]\r\n<?xml"s, "<kt_qv_script>"s, "\xEF\xBB<?xml"s, ""s}) {
        EXPECT_FALSE(startsAsXml(bytes.data(), bytes.size())) << bytes;
    }
}

// A UTF-16 or UTF-32 file is converted piece by piece as it is read: whatever the order of the
// reads and seeks, and wherever a piece ends (in a surrogate pair, in a unit, with the file), the
// bytes are those of the file converted whole.
TEST(WideSource, GivesTheWholeConversionWhereverThePiecesEnd) {
    constexpr std::size_t kPiece = WideSource::kPieceSize;
    const auto units16 = [](std::size_t count, bool bigEndian) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = static_cast<char>('a' + i % 26);
            text += bigEndian ? "\0"s + c : c + "\0"s;
        }
        return text;
    };
    // A pair U+1F600 as D83D DE00.
    const std::string pairLe = "\x3D\xD8\x00\xDE"s;
    const std::string pairBe = "\xD8\x3D\xDE\x00"s;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"pair cut by the first piece's end",
         "\xFF\xFE"s + units16(kPiece / 2 - 1, false) + pairLe + units16(10, false)},
        {"pair right after the first piece", "\xFF\xFE"s + units16(kPiece / 2, false) + pairLe},
        {"big-endian pair cut, then a lone high surrogate at the end",
         "\xFE\xFF"s + units16(kPiece - 1, true) + pairBe + units16(kPiece / 2, true) +
             "\xD8\x3D"s},
        {"odd byte at the end of a piece", "\xFF\xFE"s + units16(kPiece / 2 - 1, false) + "x"s},
        {"file ending with a piece", "\xFF\xFE"s + units16(kPiece / 2, false)},
        {"UTF-32 beyond U+10FFFF and a cut unit",
         "\xFF\xFE\0\0"s + std::string(kPiece - 4, 'a') + "\0\0\x11\0"s + "\x41\0\0\0\x42\0"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeBytes(folder.file("wide.txt"), c.bytes);
        wxFile file(wxString::FromUTF8(folder.file("wide.txt")));
        ASSERT_TRUE(file.IsOpened());
        FileSource fileSource(file);
        WideSource source(fileSource, wideFormOf(c.bytes.data(), c.bytes.size()));
        const std::string whole = reference::toMarkedUtf8(
            c.bytes.data(), c.bytes.size(), wideFormOf(c.bytes.data(), c.bytes.size()));
        // Forward in reads of every size around the piece's size, then back to each offset
        // around the first piece's end.
        for (const std::size_t readSize :
             {whole.size() + 1, kPiece - 1, kPiece, kPiece + 1, std::size_t{7}}) {
            std::string got(whole.size() + 8, '?');
            ASSERT_TRUE(source.seekTo(0));
            std::size_t used = 0;
            for (ssize_t read = 1; read > 0; used += static_cast<std::size_t>(read)) {
                read = source.read(got.data() + used, std::min(readSize, got.size() - used));
                ASSERT_GE(read, 0);
            }
            got.resize(used);
            EXPECT_TRUE(got == whole) << readSize;
        }
        for (std::size_t at = kPiece - 8; at < std::min(whole.size(), kPiece + 8); ++at) {
            ASSERT_TRUE(source.seekTo(static_cast<wxFileOffset>(at)));
            char byte = 0;
            ASSERT_EQ(source.read(&byte, 1), 1);
            EXPECT_EQ(byte, whole[at]) << at;
        }
    }
}

// A file of at most kWholeReadSize bytes is read whole at the first read, wherever that read
// is; a larger one is read where asked. Files of sizes on and around that bound give their bytes
// to reads forward and backward, and tell a change made after they were opened: grown, the part
// that came later is left out; shrunk, the reading ends early.
TEST(FileSource, ReadsSmallFilesWholeAndTellsAChange) {
    constexpr std::size_t kWhole = FileSource::kWholeReadSize;
    for (const std::size_t size :
         {std::size_t{1}, kWhole - 1, kWhole, kWhole + 1, 2 * kWhole + 3}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>('a' + i % 23);
        }
        TempFolder folder;
        const std::string path = folder.file("a.txt");
        for (const char* change : {"none", "grown", "shrunk"}) {
            SCOPED_TRACE(change);
            writeBytes(path, bytes);
            wxFile file(wxString::FromUTF8(path), wxFile::read_write);
            ASSERT_TRUE(file.IsOpened());
            FileSource source(file);
            std::string expected = bytes;
            if (std::string_view(change) == "grown") {
                file.Seek(0, wxFromEnd);
                ASSERT_TRUE(file.Write("more", 4));
            } else if (std::string_view(change) == "shrunk") {
                std::filesystem::resize_file(path, size / 2);
                expected.resize(size / 2);
            }
            // Backward from the end in pieces of 7 bytes, then forward in pieces of every size
            // around the bound.
            std::string backward(size, '?');
            for (std::size_t end = size; end > 0;) {
                const std::size_t at = end >= 7 ? end - 7 : 0;
                ASSERT_TRUE(source.seekTo(static_cast<wxFileOffset>(at)));
                ASSERT_GE(source.read(&backward[at], end - at), 0);
                end = at;
            }
            EXPECT_TRUE(backward.compare(0, expected.size(), expected) == 0);
            for (const std::size_t piece : {std::size_t{7}, kWhole - 1, kWhole, kWhole + 1}) {
                std::string forward(size + 8, '?');
                ASSERT_TRUE(source.seekTo(0));
                std::size_t used = 0;
                for (ssize_t read = 1; read > 0; used += static_cast<std::size_t>(read)) {
                    read =
                        source.read(forward.data() + used, std::min(piece, forward.size() - used));
                    ASSERT_GE(read, 0);
                }
                forward.resize(used);
                EXPECT_TRUE(forward == expected) << piece;
            }
            EXPECT_EQ(source.changedWhileRead(), std::string_view(change) != "none");
        }
    }
}

using UnicodeScripts = ReaderTest;

// A UTF-16 script of many windows is read as its UTF-8 form, sections cut by the windows' ends
// included.
TEST_F(UnicodeScripts, LongUtf16ScriptReadsAsItsUtf8Form) {
    std::string utf8 = "\xEF\xBB\xBF[Script]\r\n";
    for (int i = 0; utf8.size() < 5 * kWindow; ++i) {
        utf8 += "[Search /W]\r\nn\xC3\xA9" + std::to_string(i) + "\r\n[Replace]\r\n" +
                std::string(static_cast<std::size_t>(i % 700), 'r') + "\r\n";
    }
    utf8 += "[Path]\r\nC:\\Data\\*.txt\r\n[End of Quorvane Script]\r\n";
    std::string utf16 = "\xFF\xFE";
    for (std::size_t i = 3; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte == 0xC3) {
            utf16 += static_cast<char>(0xC0 | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
            utf16 += '\0';
        } else {
            utf16 += static_cast<char>(byte);
            utf16 += '\0';
        }
    }
    const std::vector<std::string> expected = pairsOf(read(utf8).expressions);
    ASSERT_GT(expected.size(), 100u);
    const CollectedScript& script = read(utf16);
    EXPECT_EQ(pairsOf(script.expressions), expected);
    EXPECT_EQ(foldersOf(script.paths), std::vector<std::string>{"C:\\Data\\ | *.txt"});
    EXPECT_TRUE(script.findings.empty());
}

TEST_F(UnicodeScripts, XmlAndUnmarkedUtf16YieldNothing) {
    const CollectedScript& xml = read("\xFF\xFE<\0?\0x\0m\0l\0"s);
    EXPECT_EQ(xml.outcome, ReadOutcome::XmlFile);
    EXPECT_TRUE(xml.expressions.empty());
    const CollectedScript& utf16 = read("[\0X\0]\0\r\0\n\0a\0\r\0\n\0b\0"s);
    EXPECT_EQ(utf16.outcome, ReadOutcome::Utf16WithoutMark);
    EXPECT_TRUE(utf16.expressions.empty());
}

} // namespace
} // namespace qv::test
