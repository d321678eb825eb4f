#include "driver/BatchCommand.h"
#include "platform/FileNames.h"
#include "platform/LinuxHost.h"
#include "platform/Memory.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/strconv.h>

namespace {

void printHelp() {
    std::fputs("Usage: qvconvert <fileMask>\n"
               "       qvconvert --help | --version\n"
               "\n"
               "Converts find-and-replace scripts in the old sectioned text format into XML\n"
               "scripts. <fileMask> is an optional folder followed by a file name that may\n"
               "hold the wildcards * and ?; without a folder, the current folder is searched.\n"
               "Each matching file NAME.EXT is converted to NAME.qvk in the same folder; an\n"
               "older NAME.qvk is replaced only by a completely written new one. Hidden files,\n"
               "subfolders and special files are skipped, and .qvk files are never overwritten.\n"
               "One line per file tells whether it was converted, then a count follows.\n"
               "\n"
               "Example:\n"
               "  qvconvert '/home/me/scripts/*.txt'\n",
               stdout);
}

void printVersion() {
    std::fputs("qvconvert " QV_VERSION "\n", stdout);
}

struct CommandOption {
    const char* name;
    void (*run)();
};

// Exactly these words are options; every other argument is a file mask.
constexpr CommandOption kOptions[] = {
    {"--help", printHelp},
    {"--version", printVersion},
};

} // namespace

int main(int argc, char** argv) {
    // Only the character set comes from the environment: numbers never follow the locale.
    std::setlocale(LC_CTYPE, "");
    if (argc < 2) {
        qv::printUsage(argc > 0 ? argv[0] : nullptr, stdout);
        return 0;
    }
    for (const CommandOption& option : kOptions) {
        if (std::strcmp(argv[1], option.name) == 0) {
            option.run();
            return 0;
        }
    }
    wxInitializer initializer;
    if (!initializer.IsOk()) {
        return 0;
    }
    wxLog::DisableTimestamp();
    qv::useByteExactFileNames();
    qv::reuseFreedMemory();
    qv::LinuxHost host;
    return qv::runBatch(wxString(argv[1], *wxConvFileName), host, stdout);
}
