#pragma once

#include "driver/ProgressLine.h"
#include "legacy/ReadSettings.h"
#include "platform/Host.h"

#include <cstdio>
#include <wx/arrstr.h>
#include <wx/string.h>

namespace qv {

// Exit statuses of the command. Success: every listed file was converted (or help or the
// version was asked for). An interrupted run exits with interruptedExitStatus().
inline constexpr int kExitSuccess = 0;
// A listed file was not converted, a mask matched no file, or a folder could not be listed.
inline constexpr int kExitNotAllConverted = 1;
// The command line cannot be used.
inline constexpr int kExitUsage = 2;

struct BatchSettings {
    // No warnings about what did not carry over; the reasons for failures are still given.
    bool quiet = false;
    // How scripts are read.
    ReadSettings read;
    // Read and judge every file as a real run would, and say what it would do, writing nothing.
    bool dryRun = false;
    // Also the matching files of every subfolder, depth first, in name order.
    bool recursive = false;
    // A file with any warning is not converted.
    bool strict = false;
    // A file whose output exists is passed over.
    bool noClobber = false;
    // The Windows folder a script's relative folders are made absolute in; the current folder
    // when empty.
    wxString baseFolder;
    // Follow a listed symbolic link to its file, when the link's owner owns the file (or is
    // root) and it is not on /proc or /sys; without it links are passed over.
    bool followLinks = false;
    // The folder the outputs go to, each at the place below it that its input has below the
    // folder of its mask; beside their inputs when empty.
    wxString outputDir;
    // Where the record of each finished file goes (see RunReport); none when empty.
    wxString reportPath;
};

// The converter's command: lists the files that each of `fileMasks` names, in the order given,
// converts each file once and prints one result line per file and, at the end, the count to
// `out`; why a file was not converted, and what did not carry over from one that was, go to
// `err`. Returns the exit status: kExitSuccess when every listed file was converted (a qvk file
// or a link that is only passed over does not count), kExitNotAllConverted otherwise, and
// interruptedExitStatus() when an interrupt stopped the run; kExitUsage when the report cannot
// be created or the output folder cannot be opened, and then nothing is converted.
// While it runs, a progress line on `err` tells how far it has come, when `err` is a terminal and
// the settings are not quiet (see ProgressLine).
int runBatch(const wxArrayString& fileMasks, const BatchSettings& settings, Host& host,
             std::FILE* out, std::FILE* err);
// The same, with the progress line shown as `progress` says.
int runBatch(const wxArrayString& fileMasks, const BatchSettings& settings, Host& host,
             std::FILE* out, std::FILE* err, ProgressSetup progress);

// The command as a filter: converts the script on standard input and writes only its XML script
// to `out`; why it was not converted, and its warnings, go to `err`. Returns the exit status
// as for one file: kExitSuccess when it was converted, kExitNotAllConverted when not,
// interruptedExitStatus() when an interrupt stopped it, and kExitUsage when the code page's
// tables cannot be read.
int runStandardInput(const BatchSettings& settings, Host& host, std::FILE* out, std::FILE* err);

} // namespace qv
