// The codec's rules that every reader of text shares: where an ill-formed UTF-8 sequence ends,
// the three-byte forms of surrogates that only the program's own texts hold, and UTF-16 pairs.
#include "platform/TextCodec.h"

#include "support/TestUtf8.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qv {
namespace {

// The lengths of the sequences `bytes` splits into, each negative when ill-formed.
std::vector<int> sequenceLengths(const std::string& bytes, bool surrogateForms) {
    std::vector<int> lengths;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Sequence sequence = utf8SequenceAt(data, bytes.size(), at, surrogateForms);
        const auto length = static_cast<int>(sequence.length);
        lengths.push_back(sequence.wellFormed ? length : -length);
        at += sequence.length;
    }
    return lengths;
}

// Each maximal ill-formed subsequence is one piece, as the Unicode standard's examples have it;
// the surrogate forms are whole characters only where they are asked for.
TEST(TextCodec, IllFormedUtf8EndsWhereTheStandardSays) {
    const struct {
        std::string bytes;
        std::vector<int> lengths;
        std::vector<int> withSurrogateForms;
    } cases[] = {
        {"a\xF1\x80\x80\xE1\x80\xC2"
         "b\x80"
         "c\x80\xBF"
         "d",
         {1, -3, -2, -1, 1, -1, 1, -1, -1, 1},
         {1, -3, -2, -1, 1, -1, 1, -1, -1, 1}},
        {"\xC0\xAF\xE0\x80\xBF\xF0\x81\x82\x41",
         {-1, -1, -1, -1, -1, -1, -1, -1, 1},
         {-1, -1, -1, -1, -1, -1, -1, -1, 1}},
        {"\xED\xA0\x80\xED\xBF\xBF\xED\x9F\xBF", {-1, -1, -1, -1, -1, -1, 3}, {3, 3, 3}},
        {"\xF4\x90\x80\x80\xF4\x8F\xBF\xBF", {-1, -1, -1, -1, 4}, {-1, -1, -1, -1, 4}},
        {"\xE2\x82", {-2}, {-2}},
        {"\xED\xA0", {-1, -1}, {-2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sequenceLengths(c.bytes, false), c.lengths) << testing::PrintToString(c.bytes);
        EXPECT_EQ(sequenceLengths(c.bytes, true), c.withSurrogateForms)
            << testing::PrintToString(c.bytes);
    }
}

// Every well-formed character reads back as the code point it encodes, its length being that of
// its form; a surrogate's form is that code point only where surrogate forms are asked for.
TEST(TextCodec, EveryCodePointReadsBackFromItsUtf8Form) {
    for (char32_t c = 0; c <= kLastCodePoint; ++c) {
        std::string bytes;
        test::appendTestUtf8(bytes, c);
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        const Utf8Sequence read = utf8SequenceAt(data, bytes.size(), 0, true);
        ASSERT_TRUE(read.wellFormed && read.codePoint == c && read.length == bytes.size())
            << static_cast<std::uint32_t>(c);
        ASSERT_EQ(utf8SequenceAt(data, bytes.size(), 0).wellFormed, !isSurrogate(c))
            << static_cast<std::uint32_t>(c);
        ASSERT_EQ(utf8Form(c).view(), bytes) << static_cast<std::uint32_t>(c);
    }
}

// A high surrogate followed by a low one is one character; any other surrogate stands alone.
TEST(TextCodec, Utf16PairsAndLoneSurrogates) {
    const struct {
        std::u16string units;
        std::u32string characters;
    } cases[] = {
        {u"\xD83D\xDE00", U"\x1F600"},
        {u"\xD800\xDC00\xDBFF\xDFFF", U"\x10000\x10FFFF"},
        {u"\xD800"
         u"a",
         U"\xD800"
         U"a"},
        {u"\xDC00\xD800", U"\xDC00\xD800"},
        {u"a\xD83D", U"a\xD83D"},
        {u"\xD83D\xD83D\xDE00", U"\xD83D\x1F600"},
    };
    for (const auto& c : cases) {
        std::u32string characters;
        std::wstring wide;
        for (std::size_t i = 0; i < c.units.size();) {
            const char32_t character = nextUtf16CodePoint(c.units.data(), c.units.size(), i);
            characters += character;
            wchar_t units[2];
            wide.append(units, encodeWide(character, units));
        }
        EXPECT_EQ(characters, c.characters);
        // Written back as wide text, the characters are the units again where wchar_t has 16 bits.
        if constexpr (sizeof(wchar_t) == 2) {
            EXPECT_EQ(wide, std::wstring(c.units.begin(), c.units.end()));
        } else {
            EXPECT_EQ(wide, std::wstring(c.characters.begin(), c.characters.end()));
        }
    }
}

} // namespace
} // namespace qv
