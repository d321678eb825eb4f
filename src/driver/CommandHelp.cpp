/*
 * Writes the program's help to a stdio stream, in five sections printed one after the other. The
 * usage lines and the option list are built from the table behind commandOptions(), the one the
 * parser looks its options up in, so an option added there shows up in both. The description, the
 * exit status and the examples are literal text that names options by hand and has to be edited
 * along with the table. Where slash options are accepted, the sections built from the table add
 * the slash forms.
 */
#include "driver/CommandHelp.h"

#include "driver/CommandOptions.h"
#include "platform/Interrupts.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace qv {

namespace {

// Each wide character is cut to one char, which keeps only ASCII intact; the long names in the
// table are ASCII, and a new one has to be too.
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
    // The slash form uses the short name when there is one, else the long one, and repeats the
    // value: "/o DIR, -o, --output-dir DIR", or "/codepage N, --codepage N".
    if (slashOptions == SlashOptions::Accepted) {
        // The addresses can be compared because helpOption() returns the table's own entry, not a
        // copy.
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
    // Longer names do not widen the column, or one of them would push every help text to the
    // right. "--base-folder DIR" has exactly 17 characters and still fits; "-o, --output-dir DIR"
    // has 20 and does not.
    constexpr std::size_t kWidestColumn = 17;
    std::vector<std::pair<std::string, const char*>> rows;
    for (const CommandOption& option : commandOptions()) {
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
        // A help text starts after two spaces of indent, the column and two spaces of gap, hence
        // column + 4. Each line break inside the text is followed by the same indent, 21 spaces
        // for a column of 17.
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

// The two usage lines, made from the option table: the options that convert, then those that
// only answer.
void printUsage(std::FILE* out, SlashOptions slashOptions) {
    std::string usage = "Usage: qvconvert";
    std::string answers;
    for (const CommandOption& option : commandOptions()) {
        // The short name stands for the option when it has one: "[-o DIR]", but "[--codepage N]".
        const std::string name = option.shortName != 0
                                     ? "-" + std::string(1, static_cast<char>(option.shortName))
                                     : "--" + narrow(option.longName);
        // Options that only answer are gathered apart, for the last usage line; with slash options
        // the text becomes "-h | /? | --version".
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

// Written with fputs, so a percent sign in this text would need no doubling. The 64 MB, the 2
// seconds and the option names are typed in, not taken from constants or from the table.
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

// Here the text is a format string, as the status after Ctrl-C comes from interruptedExitStatus();
// a literal percent sign would have to be doubled. The last line is the heading of the examples,
// so printExamples() has to follow directly.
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
    // With the mask *.txt the widest entry is the --utf8 one, 24 characters. From a mask of nine
    // characters on, the entries that put 16 characters before the mask (--codepage 1251, -r -o
    // converted) are wider.
    std::size_t widest = 0;
    for (const auto& [arguments, what] : examples) {
        widest = std::max(widest, arguments.size());
    }
    for (const auto& [arguments, what] : examples) {
        // The * takes the width as an int argument, hence the cast, and the minus sign pads on the
        // right. The mask goes in through %s, so a percent sign in it is printed as it is.
        std::fprintf(out, "  qvconvert %-*s  %s\n", static_cast<int>(widest), arguments.c_str(),
                     what);
    }
}

} // namespace

// The order matters for the layout: the usage and the description each end with a blank line, the
// exit status begins with one, and the option list has neither.
void printHelp(std::FILE* out, const char* exampleMask, SlashOptions slashOptions) {
    printUsage(out, slashOptions);
    printDescription(out);
    printOptions(out, slashOptions);
    printExitStatus(out);
    printExamples(out, exampleMask);
}

} // namespace qv
