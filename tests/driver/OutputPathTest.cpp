#include "driver/ConvertFile.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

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
    // The same paths with the system's own separator.
    const wxString separator(wxFileName::GetPathSeparator());
    for (const auto& c : cases) {
        wxString input(c.input);
        wxString output(c.output);
        input.Replace("/", separator);
        output.Replace("/", separator);
        EXPECT_EQ(makeOutputPath(input), output) << c.input;
    }
}

} // namespace
} // namespace qv
