#include "driver/ConvertFile.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(OutputPath, ReplacesOrAddsTheExtension) {
    const struct {
        const char* input;
        const char* output;
    } cases[] = {
        {"/data/a.txt", "/data/a.qvk"},
        {"/data/a.b.txt", "/data/a.b.qvk"},
        {"/data/noext", "/data/noext.qvk"},
        {"/data/.hidden", "/data/.hidden.qvk"}, // a leading dot starts no extension
        {"/data/a.qvk", "/data/a.qvk"},
        {"/data.d/a", "/data.d/a.qvk"}, // a dot in the folder is not the name's
        {"/data/a.", "/data/a.qvk"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(makeOutputPath(c.input), c.output) << c.input;
    }
}

} // namespace
} // namespace qv
