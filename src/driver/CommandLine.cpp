#include "driver/CommandLine.h"

#include "platform/CommandForms.h"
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

// A code page number the system decodes, or "auto"; any other value makes the command line
// unusable.
void applyCodePage(CommandLine& line, const wxString& value) {
    if (value.IsSameAs("auto", false)) {
        line.settings.codePage = 0;
        line.settings.readGuessedCodePage = true;
        return;
    }
    unsigned long number = 0;
    const bool digits = !value.empty() && value.length() <= 5 &&
                        value.find_first_not_of(wxS("0123456789")) == wxString::npos;
    if (!digits || !value.ToCULong(&number) || number == 0 ||
        !isKnownCodePage(static_cast<unsigned>(number))) {
        line.action = CommandLine::Action::Invalid;
        line.invalidArgument = value;
        line.invalidReason = "unknown code page '" + value + "'";
        return;
    }
    line.settings.codePage = static_cast<unsigned>(number);
    line.settings.readGuessedCodePage = false;
}

// The folder a script's relative folders are taken in; one that is not absolute would itself
// depend on where the command runs.
void applyBaseFolder(CommandLine& line, const wxString& value) {
    const wxString folder = baseFolderOf(value);
    if (folder.empty()) {
        line.action = CommandLine::Action::Invalid;
        line.invalidArgument = value;
        line.invalidReason =
            "--base-folder needs an absolute folder such as C:\\Jobs, not '" + value + "'";
        return;
    }
    line.settings.baseFolder = folder;
}

// The options, in the order of the help; every other argument that starts with "-" (or, where
// slash options are accepted, is one) is an error.
const CommandOption kOptions[] = {
    {CommandOption::Kind::Setting, L'n', L"dry-run", nullptr,
     "read and check every file as a conversion would and tell\n"
     "which files would be converted, writing no output",
     [](CommandLine& line, const wxString&) { line.settings.dryRun = true; }},
    {CommandOption::Kind::Setting, L'r', L"recursive", nullptr,
     "also the matching files of every subfolder, depth first in\n"
     "name order; hidden folders and links to folders are left out",
     [](CommandLine& line, const wxString&) { line.settings.recursive = true; }},
    {CommandOption::Kind::Setting, L'k', L"no-clobber", nullptr,
     "pass over a file whose output exists: only files without\n"
     "one are converted (a run after new scripts were added)",
     [](CommandLine& line, const wxString&) { line.settings.noClobber = true; }},
    {CommandOption::Kind::Setting, 0, L"follow-links", nullptr,
     "convert the file a symbolic link leads to, when the link's\n"
     "owner owns it (or is root) and it is not on /proc or /sys;\n"
     "without it such links are passed over (Windows never\n"
     "follows links or junctions to files)",
     [](CommandLine& line, const wxString&) { line.settings.followLinks = true; }},
    {CommandOption::Kind::Setting, L'q', L"quiet", nullptr,
     "no warnings and no progress line (the reasons for failures\n"
     "are still given)",
     [](CommandLine& line, const wxString&) { line.settings.quiet = true; }},
    {CommandOption::Kind::Setting, 0, L"utf8", nullptr,
     "read scripts without a byte-order mark that are all valid\n"
     "UTF-8 as UTF-8, not in the Windows code page of the locale",
     [](CommandLine& line, const wxString&) { line.settings.readUnmarkedUtf8 = true; }},
    {CommandOption::Kind::Setting, 0, L"codepage", "N",
     "read scripts without a byte-order mark in the Windows code\n"
     "page N (1250-1258, 874, 932, 936, 949, 950, 437, 850, 866);\n"
     "auto: each in the code page it reads like, when it clearly\n"
     "reads like one, else in that of the locale",
     applyCodePage},
    {CommandOption::Kind::Setting, 0, L"strict", nullptr,
     "a file with any warning is not converted (an older output\n"
     "stays as it was); its reason is the first warning",
     [](CommandLine& line, const wxString&) { line.settings.strict = true; }},
    {CommandOption::Kind::Setting, 0, L"base-folder", "DIR",
     "make a script's relative folders absolute in DIR, a folder\n"
     "with a drive such as C:\\Jobs (on Linux also /srv/jobs),\n"
     "instead of in the current folder",
     applyBaseFolder},
    {CommandOption::Kind::Setting, L'o', L"output-dir", "DIR",
     "write each output into DIR, an existing folder, at the place\n"
     "below it that its input has below the folder of its mask\n"
     "(with -r, subfolders are made as needed); the inputs'\n"
     "folders are only read",
     [](CommandLine& line, const wxString& value) { line.settings.outputDir = value; }},
    {CommandOption::Kind::Setting, 0, L"report", "FILE",
     "also write what became of each file to FILE, created or\n"
     "replaced: one JSON object a line with the input, the output,\n"
     "the result, the reason, the encoding and the warnings\n"
     "(also with -q)",
     [](CommandLine& line, const wxString& value) { line.settings.reportPath = value; }},
    {CommandOption::Kind::Answer, L'h', L"help", nullptr, "this help",
     [](CommandLine& line, const wxString&) { line.action = CommandLine::Action::Help; }},
    {CommandOption::Kind::Answer, 0, L"version", nullptr, "the version",
     [](CommandLine& line, const wxString&) { line.action = CommandLine::Action::Version; }},
};

const CommandOption& helpOption() {
    for (const CommandOption& option : kOptions) {
        if (option.kind == CommandOption::Kind::Answer && wxString(option.longName) == "help") {
            return option;
        }
    }
    return kOptions[0];
}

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

const CommandOption* longOption(const wxString& name) {
    for (const CommandOption& option : kOptions) {
        if (name == option.longName) {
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

CommandLine invalid(CommandLine line, const wxString& argument, bool valueMissing) {
    line.action = CommandLine::Action::Invalid;
    line.invalidArgument = argument;
    line.valueMissing = valueMissing;
    return line;
}

// "--name=value" for an option that takes no value.
CommandLine valueNotTaken(CommandLine line, const wxString& argument) {
    line.action = CommandLine::Action::Invalid;
    line.invalidArgument = argument;
    line.invalidReason = "option '" + argument.BeforeFirst('=') + "' takes no value";
    return line;
}

std::string narrow(const wchar_t* text) {
    std::string narrowed;
    for (; *text != 0; ++text) {
        narrowed += static_cast<char>(*text);
    }
    return narrowed;
}

// How the help names an option: "-n, --dry-run", "--report FILE"; with slash options
// "/n, -n, --dry-run", "/?, /h, -h, --help".
std::string optionNames(const CommandOption& option, SlashOptions slashOptions) {
    std::string names;
    const std::string value =
        option.valueName != nullptr ? std::string(" ") + option.valueName : std::string();
    if (slashOptions == SlashOptions::Accepted) {
        names = &option == &helpOption() ? "/?, " : "";
        names += option.shortName != 0
                     ? "/" + std::string(1, static_cast<char>(option.shortName)) + value + ", "
                     : "/" + narrow(option.longName) + value + ", ";
    }
    if (option.shortName != 0) {
        names += "-" + std::string(1, static_cast<char>(option.shortName)) + ", ";
    }
    return names + "--" + narrow(option.longName) + value;
}

void printOptions(std::FILE* out, SlashOptions slashOptions) {
    constexpr std::size_t kWidestColumn = 17;
    std::vector<std::pair<std::string, const char*>> rows;
    for (const CommandOption& option : kOptions) {
        rows.emplace_back(optionNames(option, slashOptions), option.help);
    }
    rows.emplace_back("--", "ends the options: a mask after it may begin with \"-\"");
    std::size_t column = 0;
    for (const auto& [names, help] : rows) {
        if (names.size() <= kWidestColumn) {
            column = std::max(column, names.size());
        }
    }
    std::fputs("Options:\n", out);
    for (const auto& [names, help] : rows) {
        std::string text = "  " + names;
        // A name wider than the column puts its help on the lines below.
        text += names.size() > column ? "\n" + std::string(column + 4, ' ')
                                      : std::string(column - names.size() + 2, ' ');
        for (const char* c = help; *c != 0; ++c) {
            text += *c;
            if (*c == '\n') {
                text += std::string(column + 4, ' ');
            }
        }
        text += '\n';
        std::fputs(text.c_str(), out);
    }
    std::fputs("A long option's value may also follow it after \"=\" (--codepage=1251).\n", out);
    if (slashOptions == SlashOptions::Accepted) {
        std::fputs("Each option may also be written as a slash and its long name (/dry-run,\n"
                   "/quiet); the letter case of slash forms does not count.\n",
                   out);
    }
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
            return invalid(line, argument, false);
        }
        // "--name=value" holds its value; "--name" takes the next argument.
        const bool joinedValue = argument.StartsWith("--") && argument.Find('=') != wxNOT_FOUND;
        for (const CommandOption* option : options) {
            wxString value;
            if (option->valueName == nullptr && joinedValue) {
                return valueNotTaken(line, argument);
            }
            if (option->valueName != nullptr && joinedValue) {
                value = argument.AfterFirst('=');
                // An empty value would be no report file, or no code page: none was given.
                if (value.empty()) {
                    return invalid(line, argument.BeforeFirst('='), true);
                }
            } else if (option->valueName != nullptr) {
                if (i + 1 >= argc) {
                    return invalid(line, argument, true);
                }
                value = argv[++i];
            }
            option->apply(line, value);
            if (line.action == CommandLine::Action::Invalid) {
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
    return withStandardInput(std::move(line));
}

void printUsage(const wxString& programName, std::FILE* out, std::FILE* err) {
    std::string line = "Usage is: ";
    appendPath(line, programName);
    line += " <fileMask>";
    writeLine(out, line);
    std::fflush(out);
    std::string seeHelp = kSeeHelpLine;
    writeLine(err, seeHelp);
}

namespace {

// The two usage lines, made from the option table: the options that convert, then those that
// only answer.
void printUsage(std::FILE* out, SlashOptions slashOptions) {
    std::string usage = "Usage: qvconvert";
    std::string answers;
    for (const CommandOption& option : kOptions) {
        const std::string name = option.shortName != 0
                                     ? "-" + std::string(1, static_cast<char>(option.shortName))
                                     : "--" + narrow(option.longName);
        if (option.kind == CommandOption::Kind::Answer) {
            answers += (answers.empty() ? "" : " | ") + name;
            if (&option == &helpOption() && slashOptions == SlashOptions::Accepted) {
                answers += " | /?";
            }
        } else {
            usage += " [" + name + (option.valueName != nullptr ? " " : "") +
                     (option.valueName != nullptr ? option.valueName : "") + "]";
        }
    }
    usage +=
        " [--] <fileMask>...\n       qvconvert [options] -\n       qvconvert " + answers + "\n\n";
    std::fputs(usage.c_str(), out);
}

void printDescription(std::FILE* out) {
    std::fputs("Converts find-and-replace scripts in the old sectioned text format into XML\n"
               "scripts. A <fileMask> is an optional folder followed by a file name that may\n"
               "hold the wildcards * and ?; without a folder, the current folder is searched.\n"
               "Names match as on Windows: letter case is ignored, and *.* also takes names\n"
               "without a dot. Several masks may be given, and so may the names a shell made\n"
               "of one; a file that two of them name is converted once. The files of a folder\n"
               "are converted in name order, letter case ignored.\n"
               "\n"
               "Each matching file NAME.EXT is converted to NAME.qvk in the same folder (with\n"
               "-o DIR, at the same place below DIR as the file is below the mask's folder); an\n"
               "older NAME.qvk is replaced only by a completely written new one. Hidden files,\n"
               "subfolders and special files are skipped, links to files are passed over\n"
               "(see --follow-links), and .qvk files are never read as scripts. An output is\n"
               "never written twice in one run: of job.txt and job.ini, only the first one is\n"
               "converted to job.qvk. An output gets its input's owner (when root runs),\n"
               "group and permissions (its ACL too), never more; in a folder with the sticky\n"
               "bit, an output of another user is not replaced.\n"
               "\n"
               "One line per file tells whether it was converted, then a count follows (\"No\n"
               "files were converted!\" when none was). For each file that was not converted,\n"
               "standard error tells why; for a converted file, it warns of what did not carry\n"
               "over as written. On a terminal, one line of standard error tells how far a\n"
               "file of more than 64 MB, or a run of several files that takes more than 2\n"
               "seconds, has come. A run of several files in which one was not converted or\n"
               "has warnings ends with a line on standard error that counts them by kind.\n"
               "\n"
               "A lone \"-\" in place of the masks converts the script on standard input and\n"
               "writes its XML script alone to standard output, once it is complete; reasons\n"
               "and warnings go to standard error (name a file called \"-\" as ./-).\n"
               "\n"
               "Scripts with a byte-order mark are read in the Unicode form it names (UTF-8,\n"
               "UTF-16 or UTF-32); all others in the Windows code page of the locale, or the\n"
               "one --codepage names. A script with bytes that code page cannot read gets a\n"
               "warning, and so does one that reads like another code page.\n"
               "\n",
               out);
}

void printExitStatus(std::FILE* out) {
    std::fprintf(out,
                 "\n"
                 "Exit status: 0 when every listed file was converted (a .qvk file, a link, or\n"
                 "with -k a file whose output exists, is only passed over and does not count); 1\n"
                 "when a file was not converted, a mask matched no file, a folder could not be\n"
                 "listed or the report could not be written to the end; 2 when the command line\n"
                 "cannot be used (also a report that cannot be created, or an output folder\n"
                 "that cannot be opened); %d when Ctrl-C stopped the run (the file being written\n"
                 "then keeps its old output, and the files converted before it stay converted).\n"
                 "\n"
                 "Examples:\n",
                 interruptedExitStatus());
}

// The example command lines, their descriptions in one column.
void printExamples(std::FILE* out, const char* exampleMask) {
    const std::string mask = exampleMask;
    const std::pair<std::string, const char*> examples[] = {
        {"-n " + mask, "what would be converted"},
        {mask, "convert them"},
        {"-r -q " + mask, "subfolders too, no warnings"},
        {"-r -o converted " + mask, "the same tree of outputs in converted"},
        {"-k -r " + mask, "only scripts without an output yet"},
        {"- <job.txt >job.qvk", "standard input to standard output"},
        {"--report log.json *.ini", "every .ini here, with a record"},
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

} // namespace

void printHelp(std::FILE* out, const char* exampleMask, SlashOptions slashOptions) {
    printUsage(out, slashOptions);
    printDescription(out);
    printOptions(out, slashOptions);
    printExitStatus(out);
    printExamples(out, exampleMask);
}

void printInvalidArgument(const CommandLine& line, std::FILE* err) {
    if (!line.invalidReason.empty()) {
        std::string text = "qvconvert: ";
        appendPath(text, line.invalidReason);
        text += "; see qvconvert --help";
        writeLine(err, text);
        return;
    }
    std::string text = line.valueMissing ? "qvconvert: option '" : "qvconvert: unknown option '";
    appendPath(text, line.invalidArgument);
    text += line.valueMissing ? "' needs a value after it; see qvconvert --help"
                              : "'; see qvconvert --help";
    writeLine(err, text);
}

} // namespace qv
