#include "driver/BatchCommand.h"
#include "driver/CommandLine.h"
#include "platform/FileNames.h"
#include "platform/LinuxHost.h"
#include "platform/Memory.h"

#include <clocale>
#include <cstdio>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/strconv.h>

int main(int argc, char** argv) {
    // Only the character set comes from the environment: numbers never follow the locale.
    std::setlocale(LC_CTYPE, "");
    const qv::CommandLine line = qv::parseCommandLine(argc, argv);
    switch (line.action) {
    case qv::CommandLine::Action::Usage:
        qv::printUsage(argc > 0 ? argv[0] : nullptr, stdout);
        return qv::kExitUsage;
    case qv::CommandLine::Action::Help:
        qv::printHelp(stdout);
        return qv::kExitSuccess;
    case qv::CommandLine::Action::Version:
        std::fputs("qvconvert " QV_VERSION "\n", stdout);
        return qv::kExitSuccess;
    case qv::CommandLine::Action::Invalid:
        qv::printInvalidArgument(line.invalidArgument, stderr);
        return qv::kExitUsage;
    case qv::CommandLine::Action::Convert:
        break;
    }
    wxInitializer initializer;
    if (!initializer.IsOk()) {
        std::fputs("qvconvert: the wxWidgets library could not be initialised\n", stderr);
        return qv::kExitNotAllConverted;
    }
    wxLog::DisableTimestamp();
    qv::useByteExactFileNames();
    qv::reuseFreedMemory();
    qv::LinuxHost host;
    return qv::runBatch(wxString(line.fileMask.c_str(), *wxConvFileName), line.settings, host,
                        stdout, stderr);
}
