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
        Filter,  // "-": the script on standard input to standard output
        Usage,   // no file mask
        Help,    // --help
        Version, // --version
        Invalid, // an option that is not known, or one without its value
    };
    Action action = Action::Usage;
    // Convert: the arguments that are no options, in the order given.
    wxArrayString fileMasks;
    BatchSettings settings;
    // Invalid: the argument that cannot be used, and whether it is an option that lacks the
    // value it takes.
    wxString invalidArgument;
    bool valueMissing = false;
    // Why the value of an option cannot be used ("unknown code page '12x'"); empty otherwise.
    wxString invalidReason;
};

// Where "/n" or "/?" is an option, as with every Windows command; elsewhere it is a path.
enum class SlashOptions { Accepted, NotAccepted };

// Reads the arguments after the program name. Options may stand before, between and after the
// masks, and short ones may be joined ("-qn"); an option with a value takes the next argument;
// "--" ends them, so that a mask may begin with "-". A lone "-", wherever it stands, is standard
// input: given with another mask, or with an option that lists, records or keeps files, it makes
// the command line unusable. Where slash options are accepted, "/x"
// (letters, digits and "-" after the slash, or "?") is the option with the short or long name
// x, letter case ignored, and "/?" and "/h" ask for help.
CommandLine parseCommandLine(int argc, const wxString* argv, SlashOptions slashOptions);

// The usage line for a run without a mask; `programName` is printed as it came in. A line on
// `err` points to the help.
void printUsage(const wxString& programName, std::FILE* out, std::FILE* err);
// The line for an argument that cannot be used, pointing to --help.
void printInvalidArgument(const CommandLine& line, std::FILE* err);

} // namespace qv
