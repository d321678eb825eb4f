// Decoding legacy bytes, and the ANSI code page that the locale selects.
#include "platform/Host.h"
#include "platform/LinuxHost.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace qv {
namespace {

wxString decode(const std::string& bytes, unsigned codePage) {
    return decodeBytes(bytes.data(), bytes.size(), codePage);
}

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
        {932, "\x82", L"\uFFFD"}, // a lead byte cut by the end of the data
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

} // namespace
} // namespace qv
