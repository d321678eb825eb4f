// Decoding legacy bytes.
#include "platform/Host.h"
#include "platform/WideText.h"
#include "support/TestUtf8.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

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

std::string decodeUtf8Form(const std::string& bytes, unsigned codePage) {
    std::string text;
    appendDecodedUtf8(bytes.data(), bytes.size(), codePage, text);
    return text;
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        out += digits[value >> 4];
        out += digits[value & 15];
        out += ' ';
    }
    return out;
}

// Whether both ways give the same text for `bytes` and the same count of U+FFFD; a failure names
// the bytes and both texts.
::testing::AssertionResult sameAsWide(const std::string& bytes, unsigned codePage) {
    const wxString wideText = decode(bytes, codePage);
    const std::string expected = test::testUtf8OfUnits(wideText);
    const std::string actual = decodeUtf8Form(bytes, codePage);
    const std::size_t wideReplacements =
        static_cast<std::size_t>(std::count(wideText.begin(), wideText.end(), wxUniChar(0xFFFD)));
    if (actual == expected && countReplacementCharacters(actual) == wideReplacements) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "code page " << codePage << ", bytes " << hex(bytes) << ": UTF-8 way " << hex(actual)
           << "(" << countReplacementCharacters(actual) << " U+FFFD), wide way " << hex(expected)
           << "(" << wideReplacements << " U+FFFD)";
}

// The code pages of the program's help, UTF-8, two EBCDIC code pages (bytes below 80 that are
// not ASCII), Johab, and on Windows UTF-7, whose conversion can spell out a surrogate without its
// partner; those this system does not know are left out.
std::vector<unsigned> testedCodePages() {
    std::vector<unsigned> codePages;
    for (const unsigned codePage :
         {1252u, 1250u, 1251u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u, 874u,          437u,
          850u,  866u,  932u,  936u,  949u,  950u,  500u,  875u,  1361u, kCodePageUtf8, 65000u}) {
        if (isKnownCodePage(codePage)) {
            codePages.push_back(codePage);
        }
    }
    return codePages;
}

// Single-byte code pages decode through a table of UTF-8 forms, sixteen bytes at a time: the
// table passes its check for each of them, and bytes above 7F (of two- and three-byte forms) at
// every place in and around three such blocks, alone, two in a row and a block's worth in a
// row, give the text the wide way gives. Texts long enough that the decoder's buffer fills
// several times, of high bytes only and of a mix, do too.
TEST(CodePages, TableOfUtf8FormsAroundBlocksOfSixteen) {
    for (const unsigned codePage : {1250u, 1251u, 1252u, 1253u, 1254u, 1257u}) {
        SCOPED_TRACE(codePage);
        const std::unique_ptr<Utf8ByteTable> table = makeUtf8ByteTable(codePage);
        ASSERT_TRUE(table != nullptr);
        for (std::size_t length = 1; length <= 48; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                for (const std::size_t highBytes : {1u, 2u, 16u, 48u}) {
                    std::string bytes(length, 'a');
                    for (std::size_t i = at; i < std::min(length, at + highBytes); ++i) {
                        bytes[i] =
                            static_cast<char>(i % 2 == 0 ? 0xC0 + (i % 40) : 0x80 + (i % 32));
                    }
                    std::string tabled = "x";
                    appendThroughTable(reinterpret_cast<const unsigned char*>(bytes.data()),
                                       bytes.size(), *table, tabled);
                    EXPECT_EQ(tabled, "x" + decode(bytes, codePage).utf8_string())
                        << length << " " << at;
                }
            }
        }
        for (const std::size_t length : {8191u, 8192u, 8193u, 40000u}) {
            std::string highOnly(length, '\x80');
            std::string mixed(length, 'a');
            for (std::size_t i = 0; i < length; i += 1 + i % 5) {
                mixed[i] = static_cast<char>(0x80 + i % 128);
            }
            for (const std::string& bytes : {highOnly, mixed}) {
                std::string tabled;
                appendThroughTable(reinterpret_cast<const unsigned char*>(bytes.data()),
                                   bytes.size(), *table, tabled);
                EXPECT_EQ(tabled, decode(bytes, codePage).utf8_string()) << length;
            }
        }
    }
}

TEST(CodePages, Utf8FormIsTheWideTextForEveryByteAndPairOfBytes) {
    for (const unsigned codePage : testedCodePages()) {
        // A few failures tell enough; the rest of the code page is left.
        std::size_t failures = 0;
        const auto check = [&](const std::string& bytes) {
            const ::testing::AssertionResult same = sameAsWide(bytes, codePage);
            if (!same && ++failures <= 5) {
                ADD_FAILURE() << same.message();
            }
        };
        for (unsigned first = 0; first < 256; ++first) {
            const std::string one(1, static_cast<char>(first));
            check(one);
            for (unsigned second = 0; second < 256; ++second) {
                check(one + static_cast<char>(second));
                // UTF-8 is checked 16 bytes at a time: the pair across the end of a block.
                if (codePage == kCodePageUtf8 && first >= 0x80) {
                    check(std::string(15, 'a') + one + static_cast<char>(second) +
                          std::string(15, 'a'));
                }
            }
        }
    }
}

TEST(CodePages, Utf8FormIsTheWideTextForBadUtf8AndEveryPlaceInAWord) {
    const std::string cases[] = {
        "caf\xC3\xA9",
        "\xF0\x9F\x98\x80",         // four bytes
        "\xEF\xBF\xBD",             // U+FFFD itself counts
        "\xEF\xBF\xBE\xEF\xBF\xBF", // U+FFFE and U+FFFF are characters
        "\xC0\xAF",                 // overlong
        "\xE0\x80\xAF",
        "\xF0\x80\x80\xAF",
        "\xED\xA0\x80", // surrogates
        "\xED\xBF\xBF",
        "\xED\xA0\x80\xED\xB0\x80",
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xE2\x82",         // cut by the end
        "\xE2\x82z",        // cut by another character
        "\xF0\x9F\x98",
        "\xF0\x9F\x98\xE2\x82\xAC",
        "\x80", // continuation bytes alone
        "\xBF\x80\x80",
        "\xC2",
        "\xF5\x80\x80\x80", // bytes that start nothing
        "\xF8\x88\x80\x80\x80",
        "\xFE\xFF",
        "\xC1\xBF",
        std::string("a\0b", 3),
    };
    for (const std::string& bad : cases) {
        // Before, after and between runs of ASCII of every length around a word of eight bytes.
        for (std::size_t before = 0; before < 18; ++before) {
            for (const std::size_t after : {0u, 1u, 7u, 8u, 9u}) {
                const std::string bytes =
                    std::string(before, 'a') + bad + std::string(after, 'z') + bad;
                for (const unsigned codePage : {kCodePageUtf8, 1252u, 932u}) {
                    EXPECT_TRUE(sameAsWide(bytes, codePage));
                }
            }
        }
    }
}

// Random bytes: mostly ASCII with high bytes and lead bytes mixed in, short texts and texts
// longer than every buffer the decoders fill (2048 and 1024 units, 8192 bytes).
TEST(CodePages, Utf8FormIsTheWideTextForRandomBytes) {
    std::mt19937 random(27);
    const std::string highBytes = "\x80\x81\x82\x9F\xA0\xA4\xC2\xC3\xE0\xE2\xED\xEF\xF0"
                                  "\xF4\xF5\xFF\xBF\xBD\x8E\xA1\xFE";
    for (const unsigned codePage : testedCodePages()) {
        for (int round = 0; round < 120; ++round) {
            const std::size_t length = round % 10 == 0 ? 3000 + random() % 20000 : random() % 64;
            const unsigned highShare = random() % 4;
            std::string bytes;
            for (std::size_t i = 0; i < length; ++i) {
                const unsigned kind = random() % 8;
                if (kind < highShare) {
                    bytes += highBytes[random() % highBytes.size()];
                } else if (kind == 7) {
                    bytes += static_cast<char>(random() % 256);
                } else {
                    bytes += static_cast<char>(0x20 + random() % 0x5F);
                }
            }
            EXPECT_TRUE(sameAsWide(bytes, codePage));
        }
    }
}

TEST(CodePages, Utf8FormAppendsToWhatTheTargetHolds) {
    for (const unsigned codePage : {kCodePageUtf8, 1252u, 932u}) {
        std::string target = "x\xC3\xA9";
        appendDecodedUtf8("ab", 2, codePage, target);
        appendDecodedUtf8("", 0, codePage, target);
        EXPECT_EQ(target, "x\xC3\xA9"
                          "ab")
            << codePage;
    }
    // A code page the system does not know reads as the Western one, as in the wide text.
    EXPECT_TRUE(sameAsWide("\x80\xE9", 99999));
    EXPECT_EQ(decodeUtf8Form("\x80\xE9", 99999), "\xE2\x82\xAC\xC3\xA9");
}

TEST(CodePages, ReplacementCharactersAreCounted) {
    const struct {
        std::string text;
        std::size_t count;
    } cases[] = {
        {"", 0},
        {"\xEF\xBF", 0},
        {"\xEF\xBF\xBD", 1},
        {"a\xEF\xBF\xBD\xEF\xBF\xBD"
         "b\xEF\xBF\xBD",
         3},
        {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBB\xBF", 0}, // U+FFFE, U+FFFF, U+FEFF
        {"\xEF\xEF\xBF\xBD", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(countReplacementCharacters(c.text), c.count) << hex(c.text);
    }
}

#ifdef _WIN32
// UTF-7 spells out a surrogate without its partner; the UTF-8 form keeps its three bytes.
TEST(CodePages, Utf8FormKeepsALoneSurrogate) {
    if (!isKnownCodePage(65000)) {
        GTEST_SKIP() << "this system does not convert UTF-7";
    }
    EXPECT_TRUE(sameAsWide("a+2AA-b", 65000));
    EXPECT_TRUE(sameAsWide("+2D3eAA-", 65000)); // a pair
    EXPECT_TRUE(sameAsWide("+3gDYAA-", 65000)); // low then high
}
#endif

#ifndef _WIN32
// The system's converter for 949 moves past A2 E8 before it rejects the pair: A2 still becomes
// U+FFFD and decoding goes on with E8 (which starts a character with the next byte or is bad
// too), the text after it is kept, and nothing is read beyond the data.
TEST(CodePages, RejectedPairIn949IsTwoBadBytes) {
    EXPECT_EQ(wide(decode("\xA2\xE8", 949)), L"\uFFFD\uFFFD");
    EXPECT_EQ(wide(decode("a\xA2\xE8"
                          "bc",
                          949)),
              L"a\uFFFD\uFFFDbc");
    EXPECT_EQ(wide(decode("\xA2\xE7\xA2\xE8\xA2\xE6", 949)), L"\u00AE\uFFFD\u71AC\uFFFD");
    EXPECT_EQ(decodeUtf8Form("a\xA2\xE8", 949), "a\xEF\xBF\xBD\xEF\xBF\xBD");
    // A bad byte right after the pair: the pair is taken back once, not again and again.
    EXPECT_EQ(wide(decode("\xA2\xE8\xFF\xFF_", 949)), L"\uFFFD\uFFFD\uFFFD\uFFFD_");
    EXPECT_EQ(decodeUtf8Form("\xA2\xE8\xFF", 949), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

#endif

} // namespace
} // namespace qv
