// The saved form of a text held as UTF-8 is, byte for byte, that of the same text held as wide
// characters, whether it is saved in one go, a piece at a time or straight into a document: every
// class of character in both forms, at every place in a word of eight bytes and around the blocks
// and windows the saver looks at, and around the sizes at which the document takes a text in pieces
// and hands its buffer on.
#include "XmlOutTest.h"
#include "platform/Host.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace qv {
namespace {

using test::renderDocument;

const TextForm kForms[] = {TextForm::AsIs, TextForm::CharacterReferences};

// A text of these code points as wide characters (a UTF-16 pair where wchar_t has 16 bits) and
// as UTF-8, a surrogate in its three-byte form.
struct Text {
    wxString wide;
    std::string utf8;
};

Text textOf(const std::u32string& points) {
    std::wstring units;
    std::string utf8;
    for (const char32_t c : points) {
        if (sizeof(wchar_t) == 2 && c > 0xFFFF) {
            units += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units += static_cast<wchar_t>(c);
        }
        test::appendTestUtf8(utf8, c);
    }
    return {wxString(units), utf8};
}

std::string savedWide(const wxString& text, TextForm form) {
    XmlTree tree("r");
    tree.prependTextElement(tree.root(), "t", text, form);
    return std::string(tree.root().firstChild->text.view());
}

// Saved a piece at a time in pieces of 13 bytes of the text, so that a piece ends at every place
// in the blocks and in characters.
std::string inPieces(std::string_view utf8, TextForm form) {
    return test::savedInPieces(utf8, form, 13);
}

// The text of an element saved when the document is.
std::string inDocument(const std::string& utf8, TextForm form) {
    XmlTree tree("r");
    tree.prependUnsavedTextElement(tree.root(), "t", utf8, form);
    const std::string document = renderDocument(tree.root());
    const std::size_t from = document.find("<t>") + 3;
    return document.substr(from, document.rfind("</t>") - from);
}

// Where two long saved forms first differ, to tell it without printing megabytes.
std::string firstDifference(const std::string& actual, const std::string& expected) {
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    const std::size_t from = at < 20 ? 0 : at - 20;
    return "at byte " + std::to_string(at) + ": \"" + actual.substr(from, 40) + "\" against \"" +
           expected.substr(from, 40) + "\"";
}

// Every way of saving the UTF-8 bytes gives `expected`.
void expectSavedAs(const std::string& utf8, TextForm form, const std::string& expected) {
    const std::string whole = test::savedWhole(utf8, form);
    const std::string pieces = inPieces(utf8, form);
    const std::string saved = inDocument(utf8, form);
    EXPECT_TRUE(whole == expected) << firstDifference(whole, expected);
    EXPECT_TRUE(pieces == expected) << firstDifference(pieces, expected);
    EXPECT_TRUE(saved == expected) << firstDifference(saved, expected);
}

// Every way of saving the UTF-8 text gives the wide text's bytes.
void expectSavedAsWide(const Text& text, TextForm form) {
    expectSavedAs(text.utf8, form, savedWide(text.wide, form));
}

// Bytes that may be no UTF-8 are saved as the text they decode to.
void expectSavedAsDecoded(const std::string& bytes, TextForm form) {
    wxString wide;
    appendDecodedBytes(bytes.data(), bytes.size(), kCodePageUtf8, wide);
    expectSavedAs(bytes, form, savedWide(wide, form));
}

// Every code point, in one text; surrogates stand alone, each between two letters, so none
// pairs with its neighbour.
TEST(Utf8Text, EveryCodePointIsSavedAsTheWideTextSavesIt) {
    std::u32string points;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            points += U'x';
        }
        points += c;
    }
    const Text text = textOf(points);
    for (const TextForm form : kForms) {
        expectSavedAsWide(text, form);
    }
}

TEST(Utf8Text, CharactersAnXmlFileCannotCarry) {
    const struct {
        std::u32string text;
        std::string asIs;
        std::string references;
    } cases[] = {
        {U"a\x01"
         U"b",
         "a\xEF\xBF\xBD"
         "b",
         "a&amp;#1;b"},
        {U"\t\r\n", "\t\r\n", "\t&amp;#13;&amp;#10;"},
        {U"\xFFFE\xFFFF", "\xEF\xBF\xBD\xEF\xBF\xBD", "&amp;#65534;&amp;#65535;"},
        {U"\xD800", "\xEF\xBF\xBD", "&amp;#55296;"},
        {U"\xFFFD\x10FFFF", "\xEF\xBF\xBD\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD\xF4\x8F\xBF\xBF"},
        {U"<&amp;&>", "&lt;&amp;&amp;&gt;", "&lt;&amp;#38;amp;&amp;#38;&gt;"},
    };
    for (const auto& c : cases) {
        const Text text = textOf(c.text);
        EXPECT_EQ(test::savedWhole(text.utf8, TextForm::AsIs), c.asIs);
        EXPECT_EQ(test::savedWhole(text.utf8, TextForm::CharacterReferences), c.references);
        for (const TextForm form : kForms) {
            expectSavedAsWide(text, form);
        }
    }
}

// Each character that is not copied as it is, and some that are, at every place in and around a
// word of eight bytes; the ampersand followed by "amp;" whole, cut by the end or by another
// character.
TEST(Utf8Text, EachCharacterAtEveryPlaceInAWord) {
    const std::u32string specials[] = {
        U"<",         U">",      U"&",       U"&amp;",   U"&amp",     U"&am;",
        U"&amp;amp;", U"\t",     U"\r",      U"\n",      U"\x01",     U"\x1F",
        U"\x7F",      U"\x80",   U"\xE9",    U"\x7FF",   U"\x800",    U"\xD7FF",
        U"\xD800",    U"\xDBFF", U"\xDC00",  U"\xDFFF",  U"\xE000",   U"\xFFFD",
        U"\xFFFE",    U"\xFFFF", U"\x10000", U"\x1F600", U"\x10FFFF",
    };
    for (const std::u32string& special : specials) {
        for (std::size_t before = 0; before < 18; ++before) {
            for (const std::size_t after : {0u, 1u, 3u, 7u, 8u, 9u}) {
                const Text text = textOf(std::u32string(before, U'a') + special +
                                         std::u32string(after, U'b') + special);
                for (const TextForm form : kForms) {
                    expectSavedAsWide(text, form);
                }
            }
        }
    }
}

// Where a text holds only ASCII and common letters, checking and saving look at 16 bytes at a
// time. Each character that needs a closer look, and each ill-formed sequence, at every place in
// and around two such blocks, after letters of one, two and three bytes, so that the blocks'
// ends cut characters at each of their bytes.
TEST(Utf8Text, EachCharacterAtEveryPlaceAroundBlocksOfSixteen) {
    const std::u32string fillers[] = {U"a", U"\xE9", U"\x4E2D", U"a\xE9\x4E2D", U"\xE9\xE9a"};
    const std::u32string specials[] = {
        U"<",      U"&",      U"&amp;",   U"\t",     U"\r",     U"\x1F",    U"\x7F",
        U"\x800",  U"\xD7FF", U"\xD800",  U"\xE000", U"\xEFFF", U"\xF000",  U"\xFFFE",
        U"\xFFFF", U"\xFFFD", U"\x10000", U"\xFFF",  U"\x1000", U"\x1F600",
    };
    const std::string illFormed[] = {"\x80",
                                     "\xBF\xBF",
                                     "\xC3",
                                     "\xE4\xB8",
                                     "\xED\xA0\x80",
                                     "\xEF\xBF",
                                     "\xF0\x9F\x98",
                                     "\xC0\xAF",
                                     "\xE0\x80\xAF",
                                     "\xFF",
                                     "\xE4"
                                     "a\x80",
                                     "\xE4<\x80"};
    for (const std::u32string& filler : fillers) {
        for (std::size_t before = 0; before <= 24; ++before) {
            std::u32string prefix;
            for (std::size_t i = 0; i < before; ++i) {
                prefix += filler;
            }
            std::u32string suffix;
            for (std::size_t i = 0; i < 12; ++i) {
                suffix += filler;
            }
            SCOPED_TRACE(testing::Message() << "filler of " << filler.size() << ", " << before);
            for (const std::u32string& special : specials) {
                const Text text = textOf(prefix + special + suffix);
                for (const TextForm form : kForms) {
                    expectSavedAsWide(text, form);
                }
            }
            const std::string head = textOf(prefix).utf8;
            const std::string tail = textOf(suffix).utf8;
            for (const std::string& bad : illFormed) {
                const std::string bytes = head + bad + tail;
                wxString wide;
                appendDecodedBytes(bytes.data(), bytes.size(), kCodePageUtf8, wide);
                std::string decoded;
                appendDecodedUtf8(bytes.data(), bytes.size(), kCodePageUtf8, decoded);
                EXPECT_EQ(decoded, wide.utf8_string());
                // The saver takes a surrogate's three-byte form for the surrogate (see above).
                if (bad == "\xED\xA0\x80") {
                    continue;
                }
                for (const TextForm form : kForms) {
                    expectSavedAsDecoded(bytes, form);
                }
            }
        }
    }
}

// The block scan sorts bytes by their values: every byte value at places in and around the
// blocks of a text, and every pair of a byte above 7F and any byte across the end of a block.
TEST(Utf8Text, EveryByteAndPairOfBytesInAndAroundABlock) {
    for (unsigned first = 0; first < 256; ++first) {
        const std::string one(1, static_cast<char>(first));
        for (const std::size_t at : {0u, 14u, 15u, 16u, 17u, 39u}) {
            for (const TextForm form : kForms) {
                expectSavedAsDecoded(std::string(at, 'a') + one + std::string(39 - at, 'b'), form);
            }
        }
        for (unsigned second = 0; first >= 0x80 && second < 256; ++second) {
            // The saver takes a surrogate's form for the surrogate, cut or not (see above).
            if (first == 0xED && second >= 0xA0 && second <= 0xBF) {
                continue;
            }
            const std::string bytes =
                std::string(15, 'a') + one + static_cast<char>(second) + std::string(15, 'b');
            for (const TextForm form : kForms) {
                expectSavedAsDecoded(bytes, form);
            }
        }
    }
}

// The bytes `size` bytes of `filler` letters take, padded with "a" to the size when the letters
// are longer than one byte.
std::u32string filled(std::size_t size, char32_t filler) {
    const std::size_t letterSize = textOf(std::u32string(1, filler)).utf8.size();
    return std::u32string(size / letterSize, filler) + std::u32string(size % letterSize, U'a');
}

// A text is looked at in blocks of 16 bytes, and its last bytes, fewer than 48, in one window
// from a copy. Each kind of character the saver looks at closely, whole or ill-formed, at the
// first byte, around the end of the first block and ending at the last byte of texts of lengths
// around those sizes, between letters of one and of two bytes.
TEST(Utf8Text, EachKindOfCharacterAtTheEdgesOfTextsAroundTheBlockSizes) {
    const std::u32string wellFormed[] = {U"<",      U"&",       U"&amp;",  U"\r",
                                         U"\x01",   U"\xE9",    U"\x4E2D", U"\xD55C",
                                         U"\xFFFE", U"\x1F600", U"\xD800"};
    const std::string illFormed[] = {"\x80",
                                     "\xC3",
                                     "\xE4\xB8",
                                     "\xE4"
                                     "a\x80",
                                     "\xF0\x9F\x98",
                                     "\xE0\x80\xAF",
                                     "\xFF"};
    for (const std::size_t length :
         {1u, 2u, 3u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 48u, 49u, 63u, 64u, 65u, 95u, 96u, 97u}) {
        for (const char32_t filler : {U'a', U'\xE9'}) {
            const auto around = [&](std::size_t size, std::size_t at) {
                return std::pair(filled(at, filler), filled(length - at - size, filler));
            };
            for (const std::size_t at : {0u, 14u, 15u, 16u, 17u, 46u, 47u, 48u}) {
                for (const std::u32string& special : wellFormed) {
                    const std::size_t size = textOf(special).utf8.size();
                    for (const std::size_t place : {at, length - std::min(length, size)}) {
                        if (place + size > length) {
                            continue;
                        }
                        SCOPED_TRACE(testing::Message() << length << " bytes, at " << place);
                        const auto [before, after] = around(size, place);
                        for (const TextForm form : kForms) {
                            expectSavedAsWide(textOf(before + special + after), form);
                        }
                    }
                }
                for (const std::string& bad : illFormed) {
                    for (const std::size_t place : {at, length - std::min(length, bad.size())}) {
                        if (place + bad.size() > length) {
                            continue;
                        }
                        SCOPED_TRACE(testing::Message() << length << " bytes, at " << place);
                        const auto [before, after] = around(bad.size(), place);
                        for (const TextForm form : kForms) {
                            expectSavedAsDecoded(textOf(before).utf8 + bad + textOf(after).utf8,
                                                 form);
                        }
                    }
                }
            }
        }
    }
}

// Bytes that appendDecodedUtf8 never gives still come out as U+FFFD, as decoding would take
// them, and are never read beyond the text's end.
TEST(Utf8Text, IllFormedBytesBecomeTheReplacementCharacter) {
    const std::string cases[] = {
        "\x80",
        "a\xBF"
        "b",
        "\xC3",
        "\xC3z",
        "\xE2\x82",
        "\xF0\x9F\x98",
        "\xF5\x80",
        "\xFF\xFE",
        "\xC0\xAF",
        "\xE0\x80\xAF",
        "\xF4\x90\x80\x80",
        "\x80\xE9 &\xE9 \xBF\xC5\x9F",
    };
    for (const std::string& bytes : cases) {
        for (const TextForm form : kForms) {
            expectSavedAsDecoded(bytes, form);
        }
    }
}

// A text whose saved form might not fit in the document's buffer goes into it in pieces of
// savedPieceLength bytes: each kind of character at and around the end of each piece.
TEST(Utf8Text, LongTextsAcrossThePiecesOfADocument) {
    const std::u32string specials[] = {U"<", U"&amp;", U"\r", U"\xE9", U"\x4E2D", U"\x1F600"};
    for (const TextForm form : kForms) {
        const std::size_t piece = savedPieceLength(form);
        const std::size_t length = 5 * piece;
        ASSERT_GT(mostWrittenBytes(length, form), kMostReserved);
        for (const std::u32string& special : specials) {
            for (const std::size_t before : {0u, 1u, 2u, 3u}) {
                std::u32string points;
                std::size_t bytes = 0;
                for (std::size_t k = 1; k < 5; ++k) {
                    points += std::u32string(k * piece - before - bytes, U'a') + special;
                    bytes = k * piece - before + textOf(special).utf8.size();
                }
                points += std::u32string(length - bytes, U'b');
                SCOPED_TRACE(testing::Message() << before << " bytes before a piece's end");
                expectSavedAsWide(textOf(points), form);
            }
        }
    }
}

// A document hands its buffer on whenever the next text's saved form might not fit in it: texts
// of every length up to 100 characters, full of characters that grow when saved, so that the
// buffer is handed on in front of many of them, in both forms.
TEST(Utf8Text, TextsSavedIntoADocumentAcrossItsBuffer) {
    const std::u32string pattern = U"<&\r\xE9a\x4E2D\x1F600&amp;\x01\xFFFE";
    std::vector<std::string> texts;
    texts.reserve(6000);
    XmlTree utf8Tree("r");
    XmlTree wideTree("r");
    for (std::size_t i = 0; i < 6000; ++i) {
        std::u32string points;
        while (points.size() < i % 101) {
            points += pattern[(i + points.size()) % pattern.size()];
        }
        const Text text = textOf(points);
        const TextForm form = kForms[i % 2];
        texts.push_back(text.utf8);
        utf8Tree.prependUnsavedTextElement(utf8Tree.root(), "t", texts.back(), form);
        wideTree.prependTextElement(wideTree.root(), "t", text.wide, form);
    }
    const std::string expected = renderDocument(wideTree.root());
    ASSERT_GT(expected.size(), 4 * kSaverBufferSize);
    const std::string saved = renderDocument(utf8Tree.root());
    EXPECT_TRUE(saved == expected) << firstDifference(saved, expected);
}

// The whole way from script bytes to saved bytes, UTF-8 against wide, on random bytes.
TEST(Utf8Text, DecodedAndSavedAsTheWideWayForRandomBytes) {
    std::mt19937 random(3);
    for (const unsigned codePage : {kCodePageUtf8, 1252u, 1251u, 932u}) {
        if (!isKnownCodePage(codePage)) {
            continue;
        }
        for (int round = 0; round < 100; ++round) {
            std::string bytes(random() % 200, '\0');
            for (char& byte : bytes) {
                const unsigned value = random() % 512;
                byte = static_cast<char>(value < 256 ? value : 0x20 + value % 0x5F);
            }
            wxString wide;
            appendDecodedBytes(bytes.data(), bytes.size(), codePage, wide);
            std::string utf8;
            appendDecodedUtf8(bytes.data(), bytes.size(), codePage, utf8);
            for (const TextForm form : kForms) {
                EXPECT_EQ(test::savedWhole(utf8, form), savedWide(wide, form)) << codePage;
            }
        }
    }
}

} // namespace
} // namespace qv
