// File names that trip up careless code: blanks, quotes, format directives, wildcards,
// backslashes, line breaks, C1 controls, bidirectional overrides, non-ASCII text and bytes that
// are not UTF-8 at all (a Latin-1 name among UTF-8 ones). Every one of them is converted, and its
// line names it byte for byte, but for control characters and overrides, which are shown
// escaped: a name cannot forge a line, send the terminal a command or reorder a line.
#include "RobustnessSupport.h"

#include <algorithm>
#include <map>

namespace qv::test {
namespace {

const std::vector<std::string> kNames = {
    "with blanks .txt",
    "quotes ' and \".txt",
    "100%d %s %n %%.txt",
    "wild*card?.txt",
    "back\\slash.txt",
    "-starts with a dash.txt",
    "line\nFAKE: secret.txt was converted\nbreak.txt",
    "escape \x1b]0;title\x07\x1b[2J\ttab\r\x7f.txt",
    "[Search].txt",
    "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80.txt",
    "latin-1 caf\xE9.txt",
    "broken \xFF\xFE \xC3 \xED\xA0\x80.txt",
    "csi \xC2\x9B"
    "1A\xC2\x85.txt",
    "raw csi \x9B"
    "1A\x85.txt",
    "bidi \xE2\x80\xAEtxt.exe\xE2\x81\xA6.txt",
};

// How a line shows a name: control characters and overrides escaped, every other byte as it is.
const std::map<std::string, std::string> kShown = {
    {"line\nFAKE: secret.txt was converted\nbreak.txt",
     "line\\nFAKE: secret.txt was converted\\nbreak.txt"},
    {"escape \x1b]0;title\x07\x1b[2J\ttab\r\x7f.txt",
     "escape \\x1b]0;title\\x07\\x1b[2J\\ttab\\r\\x7f.txt"},
    // A C1 control as a character, and as a byte of a name that is no UTF-8; a byte 80 to 9F
    // within a UTF-8 character is no control.
    {"broken \xFF\xFE \xC3 \xED\xA0\x80.txt", "broken \xFF\xFE \xC3 \xED\xA0\\x80.txt"},
    {"csi \xC2\x9B"
     "1A\xC2\x85.txt",
     "csi \\u009b1A\\u0085.txt"},
    {"raw csi \x9B"
     "1A\x85.txt",
     "raw csi \\x9b1A\\x85.txt"},
    // Bidirectional overrides and isolates would show the line in another order.
    {"bidi \xE2\x80\xAEtxt.exe\xE2\x81\xA6.txt", "bidi \\u202etxt.exe\\u2066.txt"},
};

std::string shown(const std::string& name) {
    const auto found = kShown.find(name);
    return found == kShown.end() ? name : found->second;
}

std::string outputName(const std::string& name) {
    return name.substr(0, name.size() - 4) + ".qvk";
}

TEST(HostileNames, EachIsConvertedAndNamedByteForByte) {
    // The C locale cannot show any of the non-ASCII names; the lines carry their bytes anyway.
    for (const char* locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        TempFolder folder;
        const std::string countLine = std::to_string(kNames.size()) + " file(s) converted\n";
        std::vector<std::string> names;
        for (const std::string& name : kNames) {
            writeBytes(folder.file(name), kScript);
            names.push_back(name);
            names.push_back(outputName(name));
        }
        std::sort(names.begin(), names.end());

        const RunResult run =
            runConverter({folder.path() + "/*.txt"}, "/",
                         std::vector<std::string>{std::string("LC_ALL=") + locale});
        EXPECT_EQ(folderNames(folder.path()), names);
        for (const std::string& name : kNames) {
            EXPECT_EQ(readBytes(folder.file(outputName(name))), kConverted) << name;
            EXPECT_NE(("\n" + run.out).find("\n" + convertedLine(folder.file(shown(name))) + "\n"),
                      std::string::npos)
                << name;
        }
        // One line per file and the count: no name made a line of its own, none holds a
        // control character.
        EXPECT_EQ(static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n')),
                  kNames.size() + 1);
        EXPECT_EQ(
            std::count_if(run.out.begin(), run.out.end(),
                          [](char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7f; }),
            0);
        for (const std::string raw :
             {"\xC2\x9B", "\xC2\x85", "\x9B", "\xE2\x80\xAE", "\xE2\x81\xA6"}) {
            EXPECT_EQ(run.out.find(raw), std::string::npos) << raw;
        }
        EXPECT_TRUE(run.out.ends_with(countLine)) << run.out;
    }
}

TEST(HostileNames, MaskWithBytesThatAreNotUtf8) {
    TempFolder folder;
    const std::string name = "latin-1 caf\xE9.txt";
    writeBytes(folder.file(name), kScript);
    const RunResult run = runConverter({folder.path() + "/*\xE9.txt"}, "/");
    EXPECT_EQ(run.out, convertedLine(folder.file(name)) + "\n1 file(s) converted\n");

    const RunResult none = runConverter({folder.path() + "/x\xFF*"}, "/");
    EXPECT_EQ(none.out, "No files found for: " + folder.path() + "/x\xFF*\n");
}

} // namespace
} // namespace qv::test
