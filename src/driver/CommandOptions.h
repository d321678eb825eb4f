#pragma once

#include "driver/CommandLine.h"

#include <span>
#include <wx/string.h>

namespace qv {

// One option of the command line: its names, the value it takes, its help and what it sets.
struct CommandOption {
    // Options that change the run; answers (help, version) end the reading and are given alone.
    enum class Kind { Setting, Answer };
    Kind kind;
    wchar_t shortName;       // 0 when there is none
    const wchar_t* longName; // without its leading "--"
    // The value it takes from the next argument, as the help names it; null when none.
    const char* valueName;
    // Its lines in the help, "\n" between them.
    const char* help;
    void (*apply)(CommandLine& line, const wxString& value);
};

// The options, in the order of the help; every other argument that starts with "-" (or, where
// slash options are accepted, is one) is an error.
std::span<const CommandOption> commandOptions();
// The option that asks for the help.
const CommandOption& helpOption();
// The option of the long name `name` (without its "--"), or of the short name `letter`; null
// when there is none.
const CommandOption* longOption(const wxString& name);
const CommandOption* shortOption(wxUniChar letter);

} // namespace qv
