#include "driver/CommandLine.h"

#include "platform/Console.h"
#include "platform/Host.h"
#include "platform/Interrupts.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace qv {

namespace {

struct CommandOption {
    wchar_t shortName; // 0 when there is none
    const wchar_t* longName;
    void (*apply)(CommandLine& line);
    // An option that takes the next argument as its value: false when the value cannot be used.
    bool (*applyValue)(CommandLine& line, const wxString& value) = nullptr;
};

// A code page number the system decodes.
bool applyCodePage(CommandLine& line, const wxString& value) {
    unsigned long number = 0;
    const bool digits = !value.empty() && value.length() <= 5 &&
                        value.find_first_not_of(wxS("0123456789")) == wxString::npos;
    if (!digits || !value.ToCULong(&number) || number == 0 ||
        !isKnownCodePage(static_cast<unsigned>(number))) {
        return false;
    }
    line.settings.codePage = static_cast<unsigned>(number);
    return true;
}

// The options; every other argument that starts with "-" is an error.
constexpr CommandOption kOptions[] = {
    {0, L"--help", [](CommandLine& line) { line.action = CommandLine::Action::Help; }},
    {0, L"--version", [](CommandLine& line) { line.action = CommandLine::Action::Version; }},
    {L'q', L"--quiet", [](CommandLine& line) { line.settings.quiet = true; }},
    {0, L"--utf8", [](CommandLine& line) { line.settings.readUnmarkedUtf8 = true; }},
    {L'n', L"--dry-run", [](CommandLine& line) { line.settings.dryRun = true; }},
    {L'r', L"--recursive", [](CommandLine& line) { line.settings.recursive = true; }},
    {0, L"--codepage", [](CommandLine&) {}, applyCodePage},
};

bool isOption(const wxString& argument) {
    return argument.length() > 1 && argument[0] == '-';
}

const CommandOption* longOption(const wxString& argument) {
    for (const CommandOption& option : kOptions) {
        if (argument.IsSameAs(option.longName)) {
            return &option;
        }
    }
    return nullptr;
}

const CommandOption* shortOption(wxUniChar letter) {
    for (const CommandOption& option : kOptions) {
        if (option.shortName != 0 && letter == option.shortName) {
            return &option;
        }
    }
    return nullptr;
}

// The options an argument holds: one long option, or short ones joined; none when any of them
// is not known.
std::vector<const CommandOption*> optionsIn(const wxString& argument) {
    if (argument.StartsWith("--")) {
        const CommandOption* option = longOption(argument);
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

} // namespace

CommandLine parseCommandLine(int argc, const wxString* argv, SlashHelp slashHelp) {
    CommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const wxString& argument = argv[i];
        if (!optionsEnded && slashHelp == SlashHelp::Accepted && argument == "/?") {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (optionsEnded || !isOption(argument)) {
            line.fileMasks.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const std::vector<const CommandOption*> options = optionsIn(argument);
        if (options.empty()) {
            line.action = CommandLine::Action::Invalid;
            line.invalidArgument = argument;
            return line;
        }
        for (const CommandOption* option : options) {
            option->apply(line);
            if (option->applyValue == nullptr) {
                continue;
            }
            if (i + 1 >= argc) {
                line.action = CommandLine::Action::Invalid;
                line.invalidArgument = argument;
                line.invalidReason = argument + " needs a value";
                return line;
            }
            if (!option->applyValue(line, argv[++i])) {
                line.action = CommandLine::Action::Invalid;
                line.invalidArgument = argv[i];
                line.invalidReason = "unknown code page '" + argv[i] + "'";
                return line;
            }
        }
        // Help and version are answered at once, whatever follows.
        if (line.action == CommandLine::Action::Help ||
            line.action == CommandLine::Action::Version) {
            return line;
        }
    }
    line.action =
        line.fileMasks.empty() ? CommandLine::Action::Usage : CommandLine::Action::Convert;
    return line;
}

void printUsage(const wxString& programName, std::FILE* out) {
    std::string line = "Usage is: ";
    appendPath(line, programName);
    line += " <fileMask>";
    writeLine(out, line);
}

void printHelp(std::FILE* out, const char* exampleMask) {
    std::fputs("Usage: qvconvert [-n] [-r] [-q] [--utf8] [--codepage N] [--] <fileMask>...\n"
               "       qvconvert --help | --version\n"
               "\n"
               "Converts find-and-replace scripts in the old sectioned text format into XML\n"
               "scripts. A <fileMask> is an optional folder followed by a file name that may\n"
               "hold the wildcards * and ?; without a folder, the current folder is searched.\n"
               "Names match as on Windows: letter case is ignored, and *.* also takes names\n"
               "without a dot. Several masks may be given, and so may the names a shell made\n"
               "of one; a file that two of them name is converted once. The files of a folder\n"
               "are converted in name order, letter case ignored.\n"
               "\n"
               "Each matching file NAME.EXT is converted to NAME.qvk in the same folder; an\n"
               "older NAME.qvk is replaced only by a completely written new one. Hidden files,\n"
               "subfolders and special files are skipped, and .qvk files are never overwritten.\n"
               "An output is never written twice in one run: of job.txt and job.ini, only the\n"
               "first one is converted to job.qvk.\n"
               "\n"
               "One line per file tells whether it was converted, then a count follows. For\n"
               "each file that was not converted, standard error tells why; for a converted\n"
               "file, it warns of what did not carry over as written.\n"
               "\n"
               "Scripts with a byte-order mark are read in its Unicode form (UTF-8, UTF-16 or\n"
               "UTF-32); all others in the Windows code page of the locale, or the one\n"
               "--codepage names. A script whose text that code page does not hold gets a\n"
               "warning.\n"
               "\n"
               "Options:\n"
               "  -n, --dry-run    read and check every file as a conversion would, write\n"
               "                   nothing, and tell which files would be converted\n"
               "  -r, --recursive  also the matching files of every subfolder, depth first in\n"
               "                   name order; hidden folders and links to folders are left out\n"
               "  -q, --quiet      no warnings (the reasons for failures are still given)\n"
               "  --utf8           read scripts without a byte-order mark that are all valid\n"
               "                   UTF-8 as UTF-8, not in the Windows code page of the locale\n"
               "  --codepage N     read scripts without a byte-order mark in the Windows code\n"
               "                   page N (1250-1258, 874, 932, 936, 949, 950, 437, 850, 866)\n"
               "  --               ends the options: a mask after it may begin with \"-\"\n"
               "  --help           this help\n"
               "  --version        the version\n"
               "\n",
               out);
    std::fprintf(out,
                 "Exit status: 0 when every listed file was converted (a .qvk file passed over\n"
                 "does not count); 1 when a file was not converted, a mask matched no file or\n"
                 "a folder could not be listed; 2 when the command line cannot be used; %d\n"
                 "when Ctrl-C stopped the run (the file being written then keeps its old\n"
                 "output, and the files converted before it stay converted).\n"
                 "\n"
                 "Examples:\n",
                 interruptedExitStatus());
    const std::string mask = exampleMask;
    const std::pair<std::string, const char*> examples[] = {
        {"-n " + mask, "what would be converted"},
        {mask, "convert them"},
        {"-r -q " + mask, "subfolders too, no warnings"},
        {"--utf8 job.txt notes.ini", "two files, unmarked UTF-8 as UTF-8"},
        {"--codepage 1251 " + mask, "scripts written in Russian Windows"},
        {"-- -old.txt", "a name that begins with \"-\""},
    };
    std::size_t widest = 0;
    for (const auto& [arguments, what] : examples) {
        widest = std::max(widest, arguments.size());
    }
    for (const auto& [arguments, what] : examples) {
        std::fprintf(out, "  qvconvert %-*s  %s\n", static_cast<int>(widest), arguments.c_str(),
                     what);
    }
}

void printInvalidArgument(const wxString& argument, std::FILE* err, const wxString& reason) {
    std::string line = "qvconvert: ";
    if (reason.empty()) {
        line += "unknown option '";
        appendPath(line, argument);
        line += "'";
    } else {
        appendPath(line, reason);
    }
    line += "; see qvconvert --help";
    writeLine(err, line);
}

} // namespace qv
