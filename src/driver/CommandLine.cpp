#include "driver/CommandLine.h"

#include "driver/CommandOptions.h"
#include "driver/FileMessages.h"
#include "platform/Console.h"

#include <string>
#include <utility>
#include <vector>

namespace qv {

namespace {

bool isOption(const wxString& argument) {
    return argument.length() > 1 && argument[0] == '-';
}

bool isAsciiLetterOrDigit(wxUniChar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// "/x" with letters, digits and "-" after the slash, or "/?": no path a Windows user would
// type as a mask (that holds a further separator, a dot or a wildcard).
bool isSlashOption(const wxString& argument) {
    if (argument.length() < 2 || argument[0] != '/') {
        return false;
    }
    if (argument == "/?") {
        return true;
    }
    for (std::size_t i = 1; i < argument.length(); ++i) {
        if (!isAsciiLetterOrDigit(argument[i]) && argument[i] != '-') {
            return false;
        }
    }
    return true;
}

// The option a slash form names, letter case ignored: a short or a long name, and "?" for
// help, as Windows commands answer it.
const CommandOption* slashOption(const wxString& argument) {
    const wxString name = argument.Mid(1).Lower();
    if (name == "?") {
        return &helpOption();
    }
    return name.length() == 1 ? shortOption(name[0]) : longOption(name);
}

// The long option an argument names, "--name" or "--name=value"; null when none does.
const CommandOption* longOptionIn(const wxString& argument) {
    return longOption(argument.Mid(2).BeforeFirst('='));
}

// The options an argument holds: one long option, or short ones joined; none when any of them
// is not known.
std::vector<const CommandOption*> optionsIn(const wxString& argument) {
    if (argument.StartsWith("--")) {
        const CommandOption* option = longOptionIn(argument);
        return option != nullptr ? std::vector<const CommandOption*>{option}
                                 : std::vector<const CommandOption*>{};
    }
    std::vector<const CommandOption*> options;
    for (std::size_t i = 1; i < argument.length(); ++i) {
        const CommandOption* option = shortOption(argument[i]);
        if (option == nullptr) {
            return {};
        }
        options.push_back(option);
    }
    return options;
}

void makeInvalid(CommandLine& line, const wxString& argument, bool valueMissing) {
    line.action = CommandLine::Action::Invalid;
    line.invalidArgument = argument;
    line.valueMissing = valueMissing;
}

// "--name=value" for an option that takes no value.
void makeValueNotTaken(CommandLine& line, const wxString& argument) {
    line.action = CommandLine::Action::Invalid;
    line.invalidArgument = argument;
    line.invalidReason = "option '" + argument.BeforeFirst('=') + "' takes no value";
}

// A command line that names standard input ("-"): a filter, when nothing else is asked of it
// that only files have. Its output is the XML script alone, so nothing may add lines to it.
CommandLine withStandardInput(CommandLine line) {
    const wxString standardInput = wxS("-");
    if (line.fileMasks.Index(standardInput) == wxNOT_FOUND) {
        return line;
    }
    const char* refusal =
        line.fileMasks.size() > 1   ? "'-' (standard input) is converted alone: give no other "
                                      "mask with it"
        : line.settings.recursive   ? "'-' (standard input) has no subfolders: -r is for masks"
        : line.settings.followLinks ? "'-' (standard input) is no link: --follow-links is for masks"
        : line.settings.noClobber
            ? "'-' (standard input) has no output file to keep: --no-clobber is for masks"
        : !line.settings.reportPath.empty()
            ? "'-' (standard input) is no file to record: --report is for masks"
        : !line.settings.outputDir.empty()
            ? "'-' (standard input) is written to standard output: --output-dir is for masks"
            : nullptr;
    if (refusal != nullptr) {
        line.action = CommandLine::Action::Invalid;
        line.invalidArgument = standardInput;
        line.invalidReason = refusal;
        return line;
    }
    line.action = CommandLine::Action::Filter;
    line.fileMasks.clear();
    return line;
}

// Applies the options that the argument at `i` holds; one that takes a value takes it from the
// argument, after "=", or else from the next one, and `i` then moves on to it. False, the line
// made invalid, when one of them cannot be used.
bool applyOptions(CommandLine& line, const std::vector<const CommandOption*>& options, int argc,
                  const wxString* argv, int& i) {
    const wxString& argument = argv[i];
    // "--name=value" holds its value; "--name" takes the next argument.
    const bool joinedValue = argument.StartsWith("--") && argument.Find('=') != wxNOT_FOUND;
    for (const CommandOption* option : options) {
        wxString value;
        if (option->valueName == nullptr && joinedValue) {
            makeValueNotTaken(line, argument);
            return false;
        }
        if (option->valueName != nullptr && joinedValue) {
            value = argument.AfterFirst('=');
            // An empty value would be no report file, or no code page: none was given.
            if (value.empty()) {
                makeInvalid(line, argument.BeforeFirst('='), true);
                return false;
            }
        } else if (option->valueName != nullptr) {
            if (i + 1 >= argc) {
                makeInvalid(line, argument, true);
                return false;
            }
            value = argv[++i];
        }
        option->apply(line, value);
        if (line.action == CommandLine::Action::Invalid) {
            return false;
        }
    }
    return true;
}

} // namespace

CommandLine parseCommandLine(int argc, const wxString* argv, SlashOptions slashOptions) {
    CommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const wxString& argument = argv[i];
        std::vector<const CommandOption*> options;
        if (!optionsEnded && slashOptions == SlashOptions::Accepted && isSlashOption(argument)) {
            if (const CommandOption* option = slashOption(argument)) {
                options.push_back(option);
            }
        } else if (optionsEnded || !isOption(argument)) {
            line.fileMasks.push_back(argument);
            continue;
        } else if (argument == "--") {
            optionsEnded = true;
            continue;
        } else {
            options = optionsIn(argument);
        }
        if (options.empty()) {
            makeInvalid(line, argument, false);
            return line;
        }
        if (!applyOptions(line, options, argc, argv, i)) {
            return line;
        }
        // Help and version are answered at once, whatever follows.
        if (line.action == CommandLine::Action::Help ||
            line.action == CommandLine::Action::Version) {
            return line;
        }
    }
    line.action =
        line.fileMasks.empty() ? CommandLine::Action::Usage : CommandLine::Action::Convert;
    return withStandardInput(std::move(line));
}

void printUsage(const wxString& programName, std::FILE* out, std::FILE* err) {
    std::string line = "Usage is: ";
    appendPath(line, programName);
    line += " <fileMask>";
    writeLine(out, line);
    std::fflush(out);
    std::string seeHelp = seeHelpLine();
    writeLine(err, seeHelp);
}

void printInvalidArgument(const CommandLine& line, std::FILE* err) {
    std::string text(kMessagePrefix);
    if (!line.invalidReason.empty()) {
        appendPath(text, line.invalidReason);
    } else {
        text += line.valueMissing ? "option '" : "unknown option '";
        appendPath(text, line.invalidArgument);
        text += line.valueMissing ? "' needs a value after it" : "'";
    }
    text += "; ";
    text += kSeeHelp;
    writeLine(err, text);
}

} // namespace qv
