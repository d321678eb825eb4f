#pragma once

#include "driver/ConvertFile.h"
#include "platform/FileOutput.h"
#include "platform/LineFile.h"

#include <string>
#include <system_error>
#include <wx/string.h>

namespace qv {

// The record of a run that a spreadsheet or a script reads: one JSON object per line for each
// file the run finished, written as the file finishes, in UTF-8:
//   {"input": "...", "output": "..." or null, "result": "converted" | "would be converted" |
//    "not converted" | "skipped", "reason": "..." or null,
//    "warnings": [{"kind": "...", "text": "..."}, ...]}
// A path whose name is not UTF-8 (possible on Linux) is given with each byte that is no part of
// UTF-8 as U+FFFD, and its bytes in hexadecimal follow as "input_bytes" or "output_bytes".
class RunReport {
public:
    // Creates the report at `path`, or replaces the file there, private to the user who runs
    // the command (it quotes scripts); its folder is looked up once, a link the user named
    // followed, and the file is created and renamed relative to it. False, with the reason in
    // `refused`, when it cannot be, and for a name ending in ".qvk", which an output of the run
    // could take.
    bool create(const wxString& path, wxString& refused);
    // What tells the report's file from every other in a listing, which passes over it.
    const NewFileKey& key() const { return key_; }
    // Adds the line of one finished file.
    bool add(const wxString& inputPath, const ConvertResult& result, bool dryRun,
             std::error_code& error) {
        return file_.writeLine(reportLine(inputPath, result, dryRun), error);
    }

    // The line of one file, without its line feed.
    static std::string reportLine(const wxString& inputPath, const ConvertResult& result,
                                  bool dryRun);

private:
    LineFile file_;
    NewFileKey key_;
};

} // namespace qv
