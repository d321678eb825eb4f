/*
 * Turns the program's arguments into wxString texts and acts on what they ask for. Windows hands
 * them over as wide text and other systems as bytes, so each has its own entry point, and both end
 * in the same run(). There the usage, help, version and invalid-argument answers return at once. A
 * conversion goes on to set up interrupts, wxWidgets and the host, in that order, and the value
 * run() returns becomes the exit code.
 */
#include "driver/BatchCommand.h"
#include "driver/CommandHelp.h"
#include "driver/CommandLine.h"
#include "driver/FileMessages.h"
#include "platform/FileNames.h"
#include "platform/Host.h"
#include "platform/Interrupts.h"
#include "platform/Memory.h"

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/strconv.h>

namespace {

#ifdef _WIN32
constexpr const char* kExampleMask = "C:\\Scripts\\*.txt";
constexpr qv::SlashOptions kSlashOptions = qv::SlashOptions::Accepted;
#else
constexpr const char* kExampleMask = "'/home/me/scripts/*.txt'";
constexpr qv::SlashOptions kSlashOptions = qv::SlashOptions::NotAccepted;
#endif

// The command after the arguments have become texts.
int run(int argc, const wxString* args) {
    const qv::CommandLine line = qv::parseCommandLine(argc, args, kSlashOptions);
    switch (line.action) {
    case qv::CommandLine::Action::Usage:
        // An argument list may be empty, so args[0] is read only when argc says it is there.
        qv::printUsage(argc > 0 ? args[0] : wxString(), stdout, stderr);
        return qv::kExitUsage;
    case qv::CommandLine::Action::Help:
        qv::printHelp(stdout, kExampleMask, kSlashOptions);
        return qv::kExitSuccess;
    case qv::CommandLine::Action::Version:
        std::fputs("qvconvert " QV_VERSION "\n", stdout);
        return qv::kExitSuccess;
    case qv::CommandLine::Action::Invalid:
        qv::printInvalidArgument(line, stderr);
        return qv::kExitUsage;
    case qv::CommandLine::Action::Convert:
    case qv::CommandLine::Action::Filter:
        break;
    }
    // From here on an interrupt ends the run with its count, however early it comes.
    qv::catchInterrupts();
    // Has to outlive the host made below: locals are destroyed in reverse order, so the host goes
    // before wxWidgets is shut down.
    wxInitializer initializer;
    if (!initializer.IsOk()) {
        const std::string failure =
            qv::messageLine("the wxWidgets library could not be initialised") + "\n";
        std::fputs(failure.c_str(), stderr);
        return qv::kExitNotAllConverted;
    }
    wxLog::DisableTimestamp();
    qv::reuseFreedMemory();
    const std::unique_ptr<qv::Host> host = qv::makeSystemHost();
    if (line.action == qv::CommandLine::Action::Filter) {
        return qv::runStandardInput(line.settings, *host, stdout, stderr);
    }
    return qv::runBatch(line.fileMasks, line.settings, *host, stdout, stderr);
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
    // The converter is the one wxWidgets applies to file names, so a path given here is turned
    // back by the same rules when its file is opened.
    for (int i = 0; i < argc; ++i) {
        args.emplace_back(argv[i], *wxConvFileName);
    }
    return run(argc, args.data());
}
#endif
