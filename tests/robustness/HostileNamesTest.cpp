// File names that trip up careless code: blanks, quotes, format directives, wildcards,
// backslashes, line breaks, non-ASCII text and bytes that are not UTF-8 at all (a Latin-1 name
// among UTF-8 ones). Every one of them is converted, and its line names it byte for byte.
#include "RobustnessSupport.h"

namespace qv::test {
namespace {

const std::vector<std::string> kNames = {
    "with blanks .txt",
    "quotes ' and \".txt",
    "100%d %s %n %%.txt",
    "wild*card?.txt",
    "back\\slash.txt",
    "-starts with a dash.txt",
    "line\nbreak.txt",
    "[Search].txt",
    "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80.txt",
    "latin-1 caf\xE9.txt",
    "broken \xFF\xFE \xC3 \xED\xA0\x80.txt",
};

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
            // A name with a line break splits its line in two; the bytes are still all there.
            EXPECT_NE(run.out.find(convertedLine(folder.file(name)) + "\n"), std::string::npos)
                << name;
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
