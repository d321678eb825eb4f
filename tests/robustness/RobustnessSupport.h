#pragma once

#include "support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace qv::test {

// A script the converter always converts, and the XML script it gives.
inline const std::string kScript = "[Script]\r\n[Search]\r\nold\r\n[Replace]\r\nnew\r\n"
                                   "[End of Quorvane Script]\r\n";
inline const std::string kConverted = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                      "<kt_qv_script>\n"
                                      "    <kt_qv_options/>\n"
                                      "    <kt_qv_info>\n"
                                      "        <search_string>old</search_string>\n"
                                      "        <replace_string>new</replace_string>\n"
                                      "    </kt_qv_info>\n"
                                      "</kt_qv_script>\n";
// What a folder holds as an older output before a run.
inline const std::string kOldOutput = "an older XML script, kept byte for byte\n";

// Every name in the folder, hidden ones included, sorted.
inline std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The printed lines in sorted order (the listing order is the file system's), the count line
// checked to come last.
inline std::vector<std::string> resultLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    if (!lines.empty()) {
        const std::string& last = lines.back();
        EXPECT_TRUE(last == "No files were converted!" || last.ends_with(" file(s) converted"))
            << out;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The lines of a text, in their order.
inline std::vector<std::string> errorLines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

inline std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

inline std::string convertedLine(const std::string& path) {
    return path + " was converted";
}

inline std::string failedLine(const std::string& path) {
    return path + " could NOT be converted";
}

inline mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

} // namespace qv::test
