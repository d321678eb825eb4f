#pragma once

#include "driver/ConvertFile.h"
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
    bool create(const wxString& path, std::error_code& error) { return file_.create(path, error); }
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
};

} // namespace qv
