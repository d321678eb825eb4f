// Decoding legacy bytes, and the ANSI code page that the locale selects.
#include "platform/Host.h"
#include "platform/LinuxHost.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace qv {
namespace {

wxString decode(const std::string& bytes, unsigned codePage) {
    wxString text;
    appendDecodedBytes(bytes.data(), bytes.size(), codePage, text);
    return text;
}

// Code page 932 bytes that start no character: each becomes U+FFFD on both systems (the
// conversion of Windows would give characters of its own, which no count of text the code page
// does not hold could tell from real text).
constexpr wchar_t kFF932 = 0xFFFD;
constexpr wchar_t kCut932Lead = 0xFFFD;

std::wstring wide(const wxString& text) {
    return text.ToStdWstring();
}

TEST(CodePages, AnsiCodePagesDecodeEveryByte) {
    const struct {
        unsigned codePage;
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {1252, "plain", L"plain"},
        {1252, "\x80\xE9\x9F", L"\u20AC\u00E9\u0178"},
        // The five bytes the code page leaves undefined keep their values.
        {1252, "\x81\x8D\x8F\x90\x9D", L"\u0081\u008D\u008F\u0090\u009D"},
        {1251, "\xC0\xFF", L"\u0410\u044F"},
        {1250, "\xB9", L"\u0105"},
        {1253, "\xC1", L"\u0391"},
        {932,
         "a\x82\xA0"
         "b",
         L"a\u3042b"},
        {932, "\x82", std::wstring(1, kCut932Lead)}, // a lead byte cut by the end of the data
        {1252, std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wide(decode(c.bytes, c.codePage)), c.text) << c.codePage << " " << c.bytes;
    }
}

TEST(CodePages, Utf8KeepsValidTextAroundEachBadSequence) {
    const struct {
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"caf\xC3\xA9", L"caf\u00E9"},
        {"\xF0\x9F\x98\x80", L"\U0001F600"},
        {"a\x80"
         "b",
         L"a\uFFFDb"},
        {"a\xE2\x82"
         "b",
         L"a\uFFFDb"},                           // one U+FFFD for a cut sequence
        {"\xC0\xAF", L"\uFFFD\uFFFD"},           // overlong form
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"}, // an encoded surrogate
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xE2\x82", L"\uFFFD"},
        {"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wide(decode(c.bytes, kCodePageUtf8)), c.text) << c.bytes;
    }
}

// Plain ASCII takes a quicker way than other bytes, and long texts are put together from
// pieces: every byte value must decode the same alone, after a run of ASCII of any length, and
// where one piece of the text ends.
TEST(CodePages, EveryByteDecodesTheSameWhereverItStands) {
    // The Western code page's characters for 80 to 9F; the rest of its bytes keep their values.
    const wchar_t western80[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (unsigned byte = 0; byte < 256; ++byte) {
        const wchar_t western =
            byte >= 0x80 && byte < 0xA0 ? western80[byte - 0x80] : static_cast<wchar_t>(byte);
        // Alone, a byte above 7F is no valid UTF-8.
        const wchar_t utf8 = byte < 0x80 ? static_cast<wchar_t>(byte) : L'\uFFFD';
        for (const std::size_t before : {0u, 1u, 7u, 2047u, 2048u, 2049u, 4095u}) {
            const std::string bytes = std::string(before, 'a') + static_cast<char>(byte) + "z";
            const std::wstring prefix(before, L'a');
            EXPECT_EQ(wide(decode(bytes, 1252)), prefix + western + L'z') << byte << " " << before;
            EXPECT_EQ(wide(decode(bytes, kCodePageUtf8)), prefix + utf8 + L'z')
                << byte << " " << before;
        }
    }
    const std::wstring accents(5000, L'\u00E9');
    std::string utf8Accents;
    for (std::size_t i = 0; i < accents.size(); ++i) {
        utf8Accents += "\xC3\xA9";
    }
    EXPECT_EQ(wide(decode(utf8Accents, kCodePageUtf8)), accents);
    EXPECT_EQ(wide(decode(std::string(5000, '\xE9'), 1252)), accents);

    // Appending keeps what the target holds.
    wxString target = "x";
    appendDecodedBytes("\xC3\xA9", 2, kCodePageUtf8, target);
    EXPECT_EQ(wide(target), L"x\u00E9");
}

// Multi-byte code pages are decoded a piece of 1024 characters at a time: a text of characters
// of two bytes that fills a piece exactly, a character short of it and one more, with a bad
// byte and a lead byte cut by the data's end on either side of the piece's end.
TEST(CodePages, MultiByteTextAroundTheDecodingPiece) {
    const std::string hiragana = "\x82\xA0"; // U+3042 in code page 932
    for (const std::size_t count : {1023u, 1024u, 1025u, 2047u, 2048u, 2049u}) {
        SCOPED_TRACE(count);
        std::string bytes;
        for (std::size_t i = 0; i < count; ++i) {
            bytes += hiragana;
        }
        const std::wstring text(count, L'\u3042');
        EXPECT_EQ(wide(decode(bytes, 932)), text);
        EXPECT_EQ(wide(decode(bytes + "\xFF" + hiragana, 932)), text + kFF932 + L"\u3042");
        EXPECT_EQ(wide(decode(bytes + "\x82", 932)), text + kCut932Lead);
        EXPECT_EQ(wide(decode("a" + bytes + "b", 932)), L"a" + text + L"b");
    }
}

TEST(CodePages, LocaleNamesSelectTheWindowsCodePage) {
    const struct {
        const char* locale;
        unsigned codePage;
    } cases[] = {
        {"ru_RU.UTF-8", 1251},  {"pl_PL", 1250},      {"el_GR.UTF-8", 1253},
        {"tr_TR", 1254},        {"ja_JP.eucJP", 932}, {"zh_TW.UTF-8", 950},
        {"zh_CN.GB18030", 936}, {"ko_KR", 949},       {"de_DE@euro", 1252},
        {"en_US.UTF-8", 1252},  {"C", 1252},          {"POSIX", 1252},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ansiCodePageForLocale(c.locale), c.codePage) << c.locale;
    }
}

#ifndef _WIN32
// Linux takes the code page from the locale variables; Windows has its own (GetACP).
TEST(CodePages, FirstSetLocaleVariableDecides) {
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::string saved[3];
    bool wasSet[3];
    for (int i = 0; i < 3; ++i) {
        const char* value = std::getenv(names[i]);
        wasSet[i] = value != nullptr;
        saved[i] = wasSet[i] ? value : "";
    }

    setenv("LC_ALL", "", 1);
    setenv("LC_CTYPE", "ru_RU.UTF-8", 1);
    setenv("LANG", "pl_PL.UTF-8", 1);
    EXPECT_EQ(ansiCodePageFromEnvironment(), 1251u);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    EXPECT_EQ(ansiCodePageFromEnvironment(), 1250u);
    unsetenv("LANG");
    EXPECT_EQ(ansiCodePageFromEnvironment(), 1252u);

    for (int i = 0; i < 3; ++i) {
        if (wasSet[i]) {
            setenv(names[i], saved[i].c_str(), 1);
        } else {
            unsetenv(names[i]);
        }
    }
}

#endif

} // namespace
} // namespace qv
