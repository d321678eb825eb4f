/*
 * Holds the one table of options that the command-line parser and the help both read, with lookups
 * by long name, by letter and for the help option. An entry's apply function writes into the
 * CommandLine being built; a value it cannot use makes the action Invalid, which the parser checks
 * right after the call and stops on. The lookups give out entries of the constant table itself, so
 * their addresses stay valid for the whole run and can be compared.
 */
#include "driver/CommandOptions.h"

#include "platform/CommandForms.h"
#include "platform/Host.h"

namespace qv {

namespace {

// A code page number the system decodes, or "auto"; any other value makes the command line
// unusable.
void applyCodePage(CommandLine& line, const wxString& value) {
    // Both ways of success set both fields, so of several --codepage options the last one wins:
    // "--codepage 1251 --codepage AUTO" leaves 0 and true.
    if (value.IsSameAs("auto", false)) {
        line.settings.read.codePage = 0;
        line.settings.read.readGuessedCodePage = true;
        return;
    }
    unsigned long number = 0;
    // The digits are checked first because ToCULong alone would also take a sign or leading
    // spaces. At most five digits keep the number within 99999, so the cast to unsigned loses
    // nothing; "01251" passes these tests and is read as 1251.
    const bool digits = !value.empty() && value.length() <= 5 &&
                        value.find_first_not_of(wxS("0123456789")) == wxString::npos;
    if (!digits || !value.ToCULong(&number) || number == 0 ||
        !isKnownCodePage(static_cast<unsigned>(number))) {
        line.action = CommandLine::Action::Invalid;
        line.invalidArgument = value;
        line.invalidReason = "unknown code page '" + value + "'";
        return;
    }
    line.settings.read.codePage = static_cast<unsigned>(number);
    line.settings.read.readGuessedCodePage = false;
}

// The folder a script's relative folders are taken in; one that is not absolute would itself
// depend on where the command runs.
void applyBaseFolder(CommandLine& line, const wxString& value) {
    // An empty result of baseFolderOf() is taken as a refusal; otherwise that result is stored,
    // not the value as typed.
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

// Long names are in lower case and longer than one letter, since slashOption() lowers what was
// typed and looks up a single character as a short name. A setting leaves the action alone unless
// its value is unusable, because parseCommandLine() sets it after the last argument; an answer
// sets Help or Version, the two actions that end the reading at once. The functions capture
// nothing, as apply is a plain function pointer.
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
     [](CommandLine& line, const wxString&) { line.settings.read.readUnmarkedUtf8 = true; }},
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

} // namespace

std::span<const CommandOption> commandOptions() {
    return kOptions;
}

// Searched by name and kind, so the entry can move within the table. The return after the loop is
// not reached while the table holds that entry.
const CommandOption& helpOption() {
    for (const CommandOption& option : kOptions) {
        if (option.kind == CommandOption::Kind::Answer && wxString(option.longName) == "help") {
            return option;
        }
    }
    return kOptions[0];
}

// Only the exact name matches, letter case included: "dry" does not find dry-run. An empty name,
// as from "--=x", finds nothing.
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
        // Entries without a letter hold 0 and are skipped, or a null character would match the
        // first of them.
        if (option.shortName != 0 && letter == option.shortName) {
            return &option;
        }
    }
    // One unknown letter makes optionsIn() refuse the whole argument: "-nx" sets nothing, not even
    // the dry run.
    return nullptr;
}

} // namespace qv
