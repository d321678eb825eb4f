#include "platform/Host.h"
#include "platform/Utf8.h"
#include "platform/WideText.h"

#include <gtest/gtest.h>
#include <string>

namespace qv::test {
namespace {

// Well-formed exactly when the UTF-8 decoder turns the text into characters without U+FFFD.
bool decodesWithoutReplacement(const std::string& text) {
    wxString decoded;
    appendDecodedBytes(text.data(), text.size(), kCodePageUtf8, decoded);
    return decoded.find(wxUniChar(0xFFFD)) == wxString::npos;
}

// Every sequence the decoder knows, at every distance from the eight-byte steps of the ASCII
// runs and from the ends of two blocks of sixteen bytes, given in two pieces split at every
// position: the check and the decoder agree.
TEST(Utf8Check, AgreesWithTheDecoderWhereverTextIsSplit) {
    const std::string sequences[] = {
        "\xC3\xA9",
        "\xC2\x80",
        "\xDF\xBF",
        "\xE0\xA0\x80",
        "\xE0\x9F\xBF",
        "\xED\x9F\xBF",
        "\xED\xA0\x80",
        "\xEF\xBF\xBF",
        "\xF0\x90\x80\x80",
        "\xF0\x8F\xBF\xBF",
        "\xF4\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xC0\x80",
        "\xC1\xBF",
        "\xF5\x80\x80\x80",
        "\x80",
        "\xBF",
        "\xC3",
        "\xE2\x82",
        "\xF0\x90\x80",
        "\xC3\x28",
        "\xFE",
        "\xFF",
    };
    for (const std::string& sequence : sequences) {
        for (std::size_t before = 0; before < 34; ++before) {
            const std::string text = std::string(before, 'a') + sequence + "bcdefghij";
            const bool expected = decodesWithoutReplacement(text);
            for (std::size_t split = 0; split <= text.size(); ++split) {
                Utf8Check check;
                check.add(text.data(), split);
                check.add(text.data() + split, text.size() - split);
                ASSERT_EQ(check.isUtf8WithHighBytes(), expected)
                    << testing::PrintToString(text) << " split at " << split;
            }
        }
    }
}

// The well-formed start of a text ends at the first sequence the decoder turns into U+FFFD, or
// at one the end cuts off, at every distance from the blocks of sixteen bytes looked at; what
// lies before it comes out of the checked copy unchanged.
TEST(Utf8Check, WellFormedStartEndsAtTheFirstSequenceThatIsNoCharacter) {
    const std::string sequences[] = {
        "\xC3\xA9",
        "\xE2\x82\xAC",
        "\xEF\xBF\xBE",
        "\xEF\xB7\x90",
        "\xF0\x9F\x98\x80",
        "\xF4\x8F\xBF\xBF",
        "\x01\x1F\x7F",
        "\xED\xA0\x80",
        "\xC0\xAF",
        "\xF5\x80\x80\x80",
        "\x80",
        "\xFF",
        "\xC3",
        "\xE2\x82",
        "\xF0\x9F\x98",
    };
    for (const std::string& sequence : sequences) {
        for (std::size_t before = 0; before < 34; ++before) {
            for (const std::string after : {"", "b", "bcdefghijklmnopqrstuvwxyz"}) {
                const std::string lead = std::string(before, 'a');
                const std::string text = lead + "\xC3\xA9" + sequence + after;
                const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
                const bool wellFormed = decodesWithoutReplacement(text);
                EXPECT_EQ(wellFormedUtf8End(bytes, text.size()),
                          wellFormed ? text.size() : lead.size() + 2)
                    << testing::PrintToString(text);
                std::string copied;
                appendCheckedUtf8(bytes, text.size(), copied);
                EXPECT_EQ(copied == text, wellFormed) << testing::PrintToString(text);
            }
        }
    }
}

TEST(Utf8Check, NeedsAByteAbove7FAndAWholeLastSequence) {
    const struct {
        std::string text;
        bool utf8WithHighBytes;
    } cases[] = {
        {"", false},
        {"only ASCII, longer than one step of eight", false},
        {"caf\xC3\xA9", true},
        {"cut at the end \xE2\x82", false},
        {"Western caf\xE9", false},
    };
    for (const auto& c : cases) {
        Utf8Check check;
        check.add(c.text.data(), c.text.size());
        EXPECT_EQ(check.isUtf8WithHighBytes(), c.utf8WithHighBytes) << c.text;
    }
}

} // namespace
} // namespace qv::test
