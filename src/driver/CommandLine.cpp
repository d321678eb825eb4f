#include "driver/CommandLine.h"

#include "platform/Console.h"

#include <string>

namespace qv {

namespace {

struct CommandOption {
    const wchar_t* name;
    void (*apply)(CommandLine& line);
};

// The options; every other argument that starts with "-" is an error.
constexpr CommandOption kOptions[] = {
    {L"--help", [](CommandLine& line) { line.action = CommandLine::Action::Help; }},
    {L"--version", [](CommandLine& line) { line.action = CommandLine::Action::Version; }},
    {L"-q", [](CommandLine& line) { line.settings.quiet = true; }},
    {L"--quiet", [](CommandLine& line) { line.settings.quiet = true; }},
    {L"--utf8", [](CommandLine& line) { line.settings.readUnmarkedUtf8 = true; }},
};

bool isOption(const wxString& argument) {
    return argument.length() > 1 && argument[0] == '-';
}

} // namespace

CommandLine parseCommandLine(int argc, const wxString* argv) {
    CommandLine line;
    bool optionsEnded = false;
    bool haveMask = false;
    for (int i = 1; i < argc; ++i) {
        const wxString& argument = argv[i];
        if (optionsEnded || !isOption(argument)) {
            if (!haveMask) {
                line.fileMask = argument;
                haveMask = true;
            }
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const CommandOption* option = nullptr;
        for (const CommandOption& candidate : kOptions) {
            if (argument.IsSameAs(candidate.name)) {
                option = &candidate;
            }
        }
        if (option == nullptr) {
            line.action = CommandLine::Action::Invalid;
            line.invalidArgument = argument;
            return line;
        }
        option->apply(line);
        // Help and version are answered at once, whatever follows.
        if (line.action == CommandLine::Action::Help ||
            line.action == CommandLine::Action::Version) {
            return line;
        }
    }
    line.action = haveMask ? CommandLine::Action::Convert : CommandLine::Action::Usage;
    return line;
}

void printUsage(const wxString& programName, std::FILE* out) {
    std::string line = "Usage is: ";
    appendPath(line, programName);
    line += " <fileMask>";
    writeLine(out, line);
}

void printHelp(std::FILE* out, const char* exampleCommand) {
    std::fputs("Usage: qvconvert [-q] [--utf8] <fileMask>\n"
               "       qvconvert --help | --version\n"
               "\n"
               "Converts find-and-replace scripts in the old sectioned text format into XML\n"
               "scripts. <fileMask> is an optional folder followed by a file name that may\n"
               "hold the wildcards * and ?; without a folder, the current folder is searched.\n"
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
               "Options:\n"
               "  -q, --quiet  no warnings (the reasons for failures are still given)\n"
               "  --utf8       read scripts without a byte-order mark that are all valid UTF-8\n"
               "               as UTF-8, not in the Windows code page of the locale\n"
               "  --help       this help\n"
               "  --version    the version\n"
               "\n"
               "Exit status: 0 when every listed file was converted (a .qvk file passed over\n"
               "does not count); 1 when a file was not converted, no file matched or the\n"
               "folder could not be listed; 2 when the command line cannot be used.\n"
               "\n"
               "Example:\n"
               "  ",
               out);
    std::fputs(exampleCommand, out);
    std::fputs("\n", out);
}

void printInvalidArgument(const wxString& argument, std::FILE* err) {
    std::string line = "qvconvert: unknown option '";
    appendPath(line, argument);
    line += "'; see qvconvert --help";
    writeLine(err, line);
}

} // namespace qv
