// Every bundled example converts to the expected XML script beside it.
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

TEST(Examples, EachConvertsToItsGoldenFile) {
    TempFolder folder;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(QV_EXAMPLES_DIR)) {
        if (entry.path().extension() == ".txt") {
            names.push_back(entry.path().stem().string());
            fs::copy_file(entry.path(), folder.file(entry.path().filename().string()));
        }
    }
    ASSERT_FALSE(names.empty());

    // Western code page for scripts without a byte-order mark, whatever the machine says.
    RunResult run = runConverter({"*.txt"}, folder.path(), {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.ends_with(std::to_string(names.size()) + " file(s) converted" + kLineEnd))
        << run.out;
    for (const std::string& name : names) {
        const std::string golden = examplePath(name + ".qvk");
        ASSERT_TRUE(exists(golden)) << golden;
        EXPECT_EQ(readBytes(folder.file(name + ".qvk")), readBytes(golden)) << name;
    }
}

} // namespace
} // namespace qv::test
