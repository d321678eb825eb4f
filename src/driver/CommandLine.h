#pragma once

#include "driver/BatchCommand.h"

#include <cstdio>
#include <wx/arrstr.h>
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
    // Convert: the arguments that are no options, in the order given.
    wxArrayString fileMasks;
    BatchSettings settings;
    // Invalid: the argument that cannot be used, and why when it is no unknown option.
    wxString invalidArgument;
    wxString invalidReason;
};

// Where "/?" asks for help, as it does of every Windows command; elsewhere it is a path.
enum class SlashHelp { Accepted, NotAccepted };

// Reads the arguments after the program name. Options may stand before, between and after the
// masks, and short ones may be joined ("-qn"); "--" ends them, so that a mask may begin with "-".
CommandLine parseCommandLine(int argc, const wxString* argv, SlashHelp slashHelp);

// The usage line for a run without a mask; `programName` is printed as it came in.
void printUsage(const wxString& programName, std::FILE* out);
// The help; its examples name their files with `exampleMask`, a mask as the user would type it.
void printHelp(std::FILE* out, const char* exampleMask);
// The line for an argument that cannot be used (`reason`, or an unknown option when it is
// empty), pointing to --help.
void printInvalidArgument(const wxString& argument, std::FILE* err,
                          const wxString& reason = wxString());

} // namespace qv
