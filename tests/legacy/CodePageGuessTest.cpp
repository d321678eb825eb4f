#include "legacy/CodePageGuess.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace qv {
namespace {

// Russian text in code page 1251, which the detector clearly names.
const std::string kCyrillic = "[Search]\r\n\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8 "
                              "\xEF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xF2\xE5\xEB\xFF\r\n[Replace]\r\n"
                              "\xCF\xE0\xF0\xE0\xEC\xE5\xF2\xF0\xFB\r\n[Search]\r\n"
                              "\xD1\xEE\xF5\xF0\xE0\xED\xE8\xF2\xFC\r\n";

// A code page is named only when it reads every byte as text: tabs and line breaks are text, a
// control or a byte the code page lacks is not, wherever it stands.
TEST(CodePageGuess, NamesOnlyACodePageThatReadsEveryByteAsText) {
    const struct {
        std::string text;
        std::optional<unsigned> codePage;
    } cases[] = {
        {kCyrillic, 1251u},
        {"\t" + kCyrillic + "\tend\r\n", 1251u},
        {"\x01" + kCyrillic, std::nullopt},
        {kCyrillic + "\x7F\r\n", std::nullopt},
        {kCyrillic + "\x98\r\n", std::nullopt},
        {"[Search]\r\nplain ASCII text\r\n", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(guessCodePage(c.text.data(), c.text.size()), c.codePage) << c.text;
    }
}

} // namespace
} // namespace qv
