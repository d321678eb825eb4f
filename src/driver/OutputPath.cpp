#include "driver/ConvertFile.h"

#include <cstddef>
#include <wx/filename.h>

namespace qv {

wxString makeOutputPath(const wxString& inputPath) {
    wxFileName name(inputPath, wxPATH_NATIVE);
    name.SetExt(wxS("qvk"));
    return name.GetFullPath();
}

namespace {

// Where the extension of a name alone begins: after its last dot, unless that dot is its first
// character; npos when it has none.
std::size_t extensionDot(const wxString& name) {
    const std::size_t dot = name.rfind(wxS('.'));
    return dot == 0 ? wxString::npos : dot;
}

// The output's name for an input's name alone, as makeOutputPath makes it, without taking a
// path apart for each file.
wxString outputName(const wxString& name) {
    const std::size_t dot = extensionDot(name);
    return (dot == wxString::npos ? name : name.Left(dot)) + wxS(".qvk");
}

// Whether the output's path is the input's folder part and the output's name: true unless
// makeOutputPath would make more of it (a repeated separator is made one; on Windows, a name
// whose only dot leads it loses its name in a path).
bool pathKeepsItsFolderPart(const wxString& path, const wxString& name) {
    if (!path.EndsWith(name) ||
        (wxFileName::GetFormat() != wxPATH_UNIX && name.StartsWith(wxS(".")) &&
         extensionDot(name) == wxString::npos)) {
        return false;
    }
    const wxString separators = wxFileName::GetPathSeparators();
    bool afterSeparator = false;
    for (auto c = path.begin(), end = path.end() - static_cast<std::ptrdiff_t>(name.length());
         c != end; ++c) {
        const bool separator = separators.find(*c) != wxString::npos;
        if (separator && afterSeparator) {
            return false;
        }
        afterSeparator = separator;
    }
    return true;
}

} // namespace

bool hasOutputExtension(const wxString& name) {
    const std::size_t dot = extensionDot(name);
    return dot != wxString::npos && name.Mid(dot + 1).IsSameAs(wxS("qvk"), false);
}

FolderEntry outputEntry(const FolderEntry& input, const OutputFolder* outputFolder) {
    const wxString name = outputName(input.name);
    if (outputFolder == nullptr) {
        return {input.folder, name,
                pathKeepsItsFolderPart(input.path, input.name)
                    ? input.path.Left(input.path.length() - input.name.length()) + name
                    : makeOutputPath(input.path)};
    }
    return {outputFolder->folder, name, outputFolder->place->prefix() + name};
}

} // namespace qv
