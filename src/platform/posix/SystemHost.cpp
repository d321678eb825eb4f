#include "platform/posix/SystemHost.h"

#include "platform/EmulatedDrives.h"
#include "platform/Host.h"

#include <cstdlib>
#include <utility>
#include <wx/filefn.h>

namespace qv {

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

wxString windowsViewOf(const wxString& nativePath) {
    return "Z:\\" + nativePath;
}

// Drive Z: over "/", as Wine has it; the current folder is the Windows view of the process's
// working folder ("/home/me" is "Z:\home\me").
std::unique_ptr<Host> makeSystemHost() {
    return std::make_unique<EmulatedDrives>(std::vector<DriveMapping>{{'Z', "/"}},
                                            windowsViewOf(wxGetCwd()),
                                            ansiCodePageFromEnvironment());
}

} // namespace qv
