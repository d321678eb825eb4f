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

// Outputs beside their inputs are named without taking each path apart: the same names and
// paths as makeOutputPath makes, whatever folder the user named and whatever dots a name holds.
TEST(OutputPath, EntryBesideItsInputIsNamedAsThePathIs) {
    const char* const folders[] = {"/", "data/", "./", "../up/", "a//b/", "//", "/x.y/", "~/"};
    const char* const names[] = {"a.txt", "a", ".a", "a.", "..", ".a.b", "a.b.c", "x..y", "A.QVK"};
    const wxString separator(wxFileName::GetPathSeparator());
    for (const char* folder : folders) {
        for (const char* name : names) {
            wxString path = wxString(folder) + name;
            path.Replace("/", separator);
            const FolderEntry output = outputEntry({nullptr, name, path}, nullptr);
            EXPECT_EQ(output.path, makeOutputPath(path)) << path;
            EXPECT_EQ(output.name, makeOutputPath(name)) << path;
        }
    }
}

} // namespace
} // namespace qv
