#include "model/OptionTable.h"

#include "legacy/OptionsSection.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace qv::test {
namespace {

// A value for the setting's line that reads as other than its default.
std::string otherValue(const Option& option) {
    return visitField(ScriptOptions::defaults(), option.field,
                      [](const auto& usual) -> std::string {
                          using Value = std::decay_t<decltype(usual)>;
                          if constexpr (std::is_same_v<Value, wxString>) {
                              return "changed";
                          } else if constexpr (std::is_same_v<Value, bool>) {
                              return usual ? "0" : "1";
                          } else if constexpr (std::is_integral_v<Value>) {
                              return std::to_string(usual + 1);
                          } else {
                              return "2024-03-05";
                          }
                      });
}

std::string settingLine(const Option& option) {
    return std::string(option.key) + "=" + otherValue(option);
}

// Each key read alone moves its own setting off its default, and no other: no two keys share
// a field, and each key's kind reads the value written. The warnings name it by its place.
TEST(OptionTable, EachKeyChangesItsOwnSettingAlone) {
    for (const Option& option : kOptionTable) {
        const wxString line = settingLine(option) + "\r\n";
        ScriptOptions options;
        ReadFindings findings;
        ASSERT_TRUE(parseOptionsText(options, &line, &findings));
        EXPECT_TRUE(findings.empty()) << line;
        for (const Option& other : kOptionTable) {
            EXPECT_EQ(atDefault(options, other.field), &other != &option)
                << line << " and " << other.key;
        }
        const bool ofFileList =
            option.place == OptionPlace::FileList || option.place == OptionPlace::Filter;
        EXPECT_EQ(fileListSettingsIn(options), ofFileList ? std::string(option.key) : "");
        EXPECT_EQ(settingsWithoutPlace(options),
                  option.place == OptionPlace::None ? settingLine(option) : "");
    }
}

// Every setting comes through a conversion: each changed alone changes the XML script, or is
// named by a warning with its value where the XML script has no place for it.
TEST(OptionTable, EverySettingIsCarriedOrNamed) {
    TempFolder folder;
    const std::string search = "[Search]\r\na\r\n[Replace]\r\nb\r\n";
    const std::string path = "[Path]\r\nC:\\Data\\*.txt\r\n";
    // Options that every script holds: the settings that others are written only along with,
    // and a filter limit, without which Reverse Filters and Skip Files Mask are not written.
    const std::string options =
        "[Options]\r\nOutput_File=out.txt\r\nBackup Path=C:\\Old\r\nMax Size Filter=1000000\r\n";
    writeBytes(folder.file("defaults.txt"), options + search + path);
    std::vector<std::string> masks = {"defaults.txt"};
    for (std::size_t i = 0; i < std::size(kOptionTable); ++i) {
        const std::string line = settingLine(kOptionTable[i]) + "\r\n";
        masks.push_back("setting-" + std::to_string(i) + ".txt");
        writeBytes(folder.file(masks.back()), options + line + search + path);
    }
    const RunResult run = runConverter(masks, folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const std::string usual = readBytes(folder.file("defaults.qvk"));
    for (std::size_t i = 0; i < std::size(kOptionTable); ++i) {
        const Option& option = kOptionTable[i];
        const std::string written = readBytes(folder.file("setting-" + std::to_string(i) + ".qvk"));
        EXPECT_EQ(written != usual, option.place != OptionPlace::None) << option.key;
        EXPECT_EQ(run.err.find(settingLine(option)) != std::string::npos,
                  option.place == OptionPlace::None)
            << option.key;
    }
}

// Blanks and line breaks as one blank, so that a list may be wrapped anywhere.
std::string collapsedBlanks(const std::string& text) {
    std::string collapsed;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\r';
        if (!blank || (!collapsed.empty() && collapsed.back() != ' ')) {
            collapsed += blank ? ' ' : c;
        }
    }
    return collapsed;
}

// The names between pairs of `quote` in `text`.
std::vector<std::string> quotedNames(const std::string& text, char quote) {
    std::vector<std::string> names;
    for (std::size_t at = text.find(quote); at != std::string::npos;) {
        const std::size_t close = text.find(quote, at + 1);
        names.push_back(text.substr(at + 1, close - at - 1));
        at = text.find(quote, close + 1);
    }
    return names;
}

// Each list of the settings without place that a document gives ("has no place for (...)").
std::vector<std::vector<std::string>> listsWithoutPlace(const std::string& path, char quote) {
    const std::string text = collapsedBlanks(readBytes(path));
    std::vector<std::vector<std::string>> lists;
    const std::string phrase = "no place for ";
    for (std::size_t at = text.find(phrase); at != std::string::npos;
         at = text.find(phrase, at + 1)) {
        const std::size_t after = at + phrase.size();
        if (text.compare(after, 1, "(") == 0 || text.compare(after, 5, ".RB (") == 0) {
            lists.push_back(quotedNames(text.substr(after, text.find(')', after) - after), quote));
        }
    }
    return lists;
}

TEST(OptionTable, DocumentsListEveryKey) {
    // README's table of settings, one "| `key`, `key` | ..." row for each group.
    const std::string readme = readBytes(examplePath("../README.md"));
    const std::size_t begin = readme.find("<!-- option keys -->");
    ASSERT_NE(begin, std::string::npos);
    const std::size_t end = readme.find("<!-- end of option keys -->", begin);
    ASSERT_NE(end, std::string::npos);
    std::multiset<std::string> listed;
    std::istringstream rows(readme.substr(begin, end - begin));
    for (std::string row; std::getline(rows, row);) {
        if (row.starts_with("| `")) {
            const std::vector<std::string> keys = quotedNames(row.substr(0, row.find(" | ")), '`');
            listed.insert(keys.begin(), keys.end());
        }
    }
    std::multiset<std::string> keys;
    std::vector<std::string> withoutPlace;
    for (const Option& option : kOptionTable) {
        keys.emplace(option.key);
        if (option.place == OptionPlace::None) {
            withoutPlace.emplace_back(option.key);
        }
    }
    EXPECT_EQ(listed, keys);

    const std::vector<std::vector<std::string>> inReadme =
        listsWithoutPlace(examplePath("../README.md"), '`');
    const std::vector<std::vector<std::string>> inManual =
        listsWithoutPlace(std::string(QV_DOCS_DIR) + "/qvconvert.1", '"');
    EXPECT_EQ(inReadme, std::vector<std::vector<std::string>>(2, withoutPlace));
    EXPECT_EQ(inManual, std::vector<std::vector<std::string>>(1, withoutPlace));
}

} // namespace
} // namespace qv::test
