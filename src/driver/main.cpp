#include "driver/BatchCommand.h"
#include "platform/FileNames.h"
#include "platform/Host.h"
#include "platform/Memory.h"

#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>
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
#ifdef _WIN32
               "  qvconvert C:\\Scripts\\*.txt\n",
#else
               "  qvconvert '/home/me/scripts/*.txt'\n",
#endif
               stdout);
}

void printVersion() {
    std::fputs("qvconvert " QV_VERSION "\n", stdout);
}

struct CommandOption {
    const wchar_t* name;
    void (*run)();
};

// Exactly these words are options; every other argument is a file mask.
constexpr CommandOption kOptions[] = {
    {L"--help", printHelp},
    {L"--version", printVersion},
};

// The command after the arguments have become texts.
int run(int argc, const wxString* args) {
    if (argc < 2) {
        qv::printUsage(argc > 0 ? args[0] : wxString(), stdout);
        return 0;
    }
    for (const CommandOption& option : kOptions) {
        if (args[1].IsSameAs(option.name)) {
            option.run();
            return 0;
        }
    }
    wxInitializer initializer;
    if (!initializer.IsOk()) {
        return 0;
    }
    wxLog::DisableTimestamp();
    qv::reuseFreedMemory();
    const std::unique_ptr<qv::Host> host = qv::makeSystemHost();
    return qv::runBatch(args[1], *host, stdout);
}

} // namespace

#ifdef _WIN32
// Wide arguments: every name reaches the program, whatever the ANSI code page holds.
int wmain(int argc, wchar_t** argv) {
    qv::useByteExactFileNames();
    std::vector<wxString> args(argv, argv + argc);
    return run(argc, args.data());
}
#else
int main(int argc, char** argv) {
    // Only the character set comes from the environment: numbers never follow the locale.
    std::setlocale(LC_CTYPE, "");
    qv::useByteExactFileNames();
    std::vector<wxString> args;
    for (int i = 0; i < argc; ++i) {
        args.emplace_back(argv[i], *wxConvFileName);
    }
    return run(argc, args.data());
}
#endif
