#pragma once

#include "driver/BatchCommand.h"

#include <cstdio>
#include <wx/string.h>

namespace qv {

// What the command line asks for. Every option is read here, and only here.
struct CommandLine {
    enum class Action {
        Convert,
        Usage,   // no file mask
        Help,    // --help
        Version, // --version
        Invalid, // an option that is not known
    };
    Action action = Action::Usage;
    // Convert: the first argument that is no option.
    wxString fileMask;
    BatchSettings settings;
    // Invalid: the argument that cannot be used.
    wxString invalidArgument;
};

// Reads the arguments after the program name. Options may stand before and after the mask;
// "--" ends them, so that a mask may begin with "-". Arguments after the mask are ignored.
CommandLine parseCommandLine(int argc, const wxString* argv);

// The usage line for a run without a mask; `programName` is printed as it came in.
void printUsage(const wxString& programName, std::FILE* out);
// The help, ending with `exampleCommand` as the example of a run.
void printHelp(std::FILE* out, const char* exampleCommand);
// The line for an argument that cannot be used, pointing to --help.
void printInvalidArgument(const wxString& argument, std::FILE* err);

} // namespace qv
