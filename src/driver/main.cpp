#include "driver/BatchCommand.h"
#include "platform/LinuxHost.h"

#include <clocale>
#include <cstdio>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/strconv.h>

int main(int argc, char** argv) {
    // Only the character set comes from the environment: numbers never follow the locale.
    std::setlocale(LC_CTYPE, "");
    if (argc < 2) {
        qv::printUsage(argc > 0 ? argv[0] : nullptr, stdout);
        return 0;
    }
    wxInitializer initializer;
    if (!initializer.IsOk()) {
        return 0;
    }
    wxLog::DisableTimestamp();
    qv::LinuxHost host;
    return qv::runBatch(wxString(argv[1], *wxConvFileName), host, stdout);
}
