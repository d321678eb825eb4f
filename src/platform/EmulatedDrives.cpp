#include "platform/LinuxHost.h"

#include "platform/WindowsPath.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <wx/filefn.h>

namespace qv {

namespace {

wxChar upperDriveLetter(wxUniChar c) {
    return static_cast<wxChar>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : static_cast<int>(c));
}

// A file name as the library hands it to the system: bytes on Linux, UTF-16 on Windows.
[[maybe_unused]] std::filesystem::path fileSystemPath(const char* name) {
    return name;
}
[[maybe_unused]] std::filesystem::path fileSystemPath(const wchar_t* name) {
    return name;
}

wxString driveRoot(wxChar letter) {
    return wxString(letter) + ":\\";
}

// The folder names of `path` after its first `skip` characters, with "." dropped and ".."
// taking off the name before it (never more than the root).
void appendComponents(const wxString& path, std::size_t skip, std::vector<wxString>& names) {
    wxString name;
    auto flush = [&]() {
        if (name == "..") {
            if (!names.empty()) {
                names.pop_back();
            }
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        name.clear();
    };
    for (std::size_t i = skip; i < path.length(); ++i) {
        if (isSeparator(path[i])) {
            flush();
        } else {
            name += path[i];
        }
    }
    flush();
}

struct AbsolutePath {
    wxChar drive = 0; // 0: none the emulation can resolve (a UNC path)
    std::vector<wxString> names;

    wxString windowsForm() const {
        wxString text = driveRoot(drive);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) {
                text += '\\';
            }
            text += names[i];
        }
        return text;
    }
};

} // namespace

LinuxHost::LinuxHost()
    : drives_{{'Z', "/"}}, currentFolder_("Z:\\"), ansiCodePage_(ansiCodePageFromEnvironment()) {
    wxString hostFolder = wxGetCwd();
    std::vector<wxString> names;
    appendComponents(hostFolder, 0, names);
    AbsolutePath current{'Z', names};
    currentFolder_ = current.windowsForm();
}

LinuxHost::LinuxHost(std::vector<DriveMapping> drives, const wxString& currentFolder,
                     unsigned ansiCodePage)
    : drives_(std::move(drives)), currentFolder_(currentFolder), ansiCodePage_(ansiCodePage) {
    for (auto& mapping : drives_) {
        mapping.letter = upperDriveLetter(mapping.letter);
    }
}

namespace {

// Makes a Windows path absolute against the emulated current folder, lexically.
AbsolutePath makeAbsolute(const wxString& path, const wxString& currentFolder, const Host& host) {
    AbsolutePath result;
    if (path.length() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        return result; // UNC: no share is reachable here
    }
    if (hasDrive(path)) {
        result.drive = upperDriveLetter(path[0]);
        if (path.length() < 3 || !isSeparator(path[2])) {
            // "X:name" is relative to that drive's own current folder.
            wxString base = host.driveCurrentFolder(result.drive - 'A' + 1);
            appendComponents(base, 2, result.names);
        }
        appendComponents(path, 2, result.names);
        return result;
    }
    result.drive = upperDriveLetter(currentFolder[0]);
    if (path.empty() || !isSeparator(path[0])) {
        appendComponents(currentFolder, 2, result.names);
    }
    appendComponents(path, 0, result.names);
    return result;
}

} // namespace

PathKind LinuxHost::pathKind(const wxString& windowsPath) const {
    if (windowsPath.empty()) {
        return PathKind::Nothing;
    }
    AbsolutePath absolute = makeAbsolute(windowsPath, currentFolder_, *this);
    const DriveMapping* mapping = nullptr;
    for (const auto& candidate : drives_) {
        if (candidate.letter == absolute.drive) {
            mapping = &candidate;
        }
    }
    if (mapping == nullptr) {
        return PathKind::Nothing;
    }
    wxString hostPath = mapping->hostFolder;
    for (const auto& name : absolute.names) {
        if (!hostPath.EndsWith("/")) {
            hostPath += '/';
        }
        hostPath += name;
    }
    std::error_code error;
    const auto status = std::filesystem::status(fileSystemPath(hostPath.fn_str()), error);
    if (!std::filesystem::exists(status)) {
        return PathKind::Nothing;
    }
    return std::filesystem::is_directory(status) ? PathKind::Folder : PathKind::File;
}

int LinuxHost::currentDrive() const {
    return upperDriveLetter(currentFolder_[0]) - 'A' + 1;
}

wxString LinuxHost::driveCurrentFolder(int drive) const {
    if (drive < 1 || drive > 26) {
        return wxString();
    }
    if (drive == currentDrive()) {
        return currentFolder_;
    }
    return driveRoot(static_cast<wxChar>('A' + drive - 1));
}

wxString LinuxHost::currentFolder() const {
    return currentFolder_;
}

bool LinuxHost::enterFolder(const wxString& windowsPath) {
    if (pathKind(windowsPath) != PathKind::Folder) {
        return false;
    }
    currentFolder_ = makeAbsolute(windowsPath, currentFolder_, *this).windowsForm();
    return true;
}

unsigned LinuxHost::ansiCodePage() const {
    return ansiCodePage_;
}

unsigned ansiCodePageForLocale(const wxString& localeName) {
    // The language part, as in "ru" of "ru_RU.UTF-8"; Chinese also looks at the territory.
    wxString language = localeName.BeforeFirst('.').BeforeFirst('@').Lower();
    wxString base = language.BeforeFirst('_');
    if (base == "zh") {
        return (language == "zh_tw" || language == "zh_hk" || language == "zh_mo") ? 950 : 936;
    }
    static const std::pair<const char*, unsigned> table[] = {
        {"cs", 1250}, {"hu", 1250}, {"pl", 1250}, {"ro", 1250}, {"hr", 1250}, {"sk", 1250},
        {"sl", 1250}, {"sq", 1250}, {"bs", 1250}, {"ru", 1251}, {"uk", 1251}, {"be", 1251},
        {"bg", 1251}, {"mk", 1251}, {"sr", 1251}, {"kk", 1251}, {"ky", 1251}, {"tt", 1251},
        {"mn", 1251}, {"el", 1253}, {"tr", 1254}, {"az", 1254}, {"uz", 1254}, {"he", 1255},
        {"iw", 1255}, {"ar", 1256}, {"fa", 1256}, {"ur", 1256}, {"et", 1257}, {"lv", 1257},
        {"lt", 1257}, {"vi", 1258}, {"th", 874},  {"ja", 932},  {"ko", 949},
    };
    for (const auto& [name, codePage] : table) {
        if (base == name) {
            return codePage;
        }
    }
    return 1252;
}

unsigned ansiCodePageFromEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return ansiCodePageForLocale(wxString::FromUTF8(value));
        }
    }
    return 1252;
}

} // namespace qv
