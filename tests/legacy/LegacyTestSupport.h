#pragma once

#include "legacy/LegacyScriptReader.h"
#include "platform/EmulatedDrives.h"
#include "support/ScriptFiles.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Failure messages show texts as text rather than as lists of character codes.
inline void PrintTo(const wxString& text, std::ostream* out) {
    *out << '"' << text.utf8_str().data() << '"';
}

namespace qv::test {

// A Windows view of its own: drives C: and D: over temporary folders, the current folder
// D:\Work, the folders C:\Data and D:\Work\Sub, the file C:\Data\notes.txt, code page 1252.
class TestDrives {
public:
    TestDrives() {
        namespace fs = std::filesystem;
        fs::create_directories(root_.file("c/Data"));
        fs::create_directories(root_.file("d/Work/Sub"));
        writeBytes(root_.file("c/Data/notes.txt"), "notes");
    }

    EmulatedDrives makeHost() const {
        return EmulatedDrives({{'C', root_.file("c")}, {'D', root_.file("d")}}, "D:\\Work", 1252);
    }

    // A native path for a script file of the test.
    std::string scriptPath(const std::string& name) const { return root_.file(name); }

private:
    TempFolder root_;
};

// Reads scripts written from bytes, each with a fresh reader on the test's own host, set up by
// `setUp` when it is given.
class ReaderTest : public ::testing::Test {
protected:
    CollectedScript read(const std::string& bytes,
                         const std::function<void(LegacyScriptReader&)>& setUp = nullptr) {
        const std::string path = drives_.scriptPath("script.txt");
        writeBytes(path, bytes);
        LegacyScriptReader reader(host_);
        if (setUp) {
            setUp(reader);
        }
        return readScript(reader, wxString::FromUTF8(path));
    }

    TestDrives drives_;
    EmulatedDrives host_ = drives_.makeHost();
};

// "search -> replace" for each expression, in UTF-8, so failures show the texts.
inline std::vector<std::string> pairsOf(const ExpressionList& expressions) {
    std::vector<std::string> pairs;
    for (const auto& expression : expressions) {
        pairs.push_back(expression->searchText + " -> " + expression->replaceText);
    }
    return pairs;
}

// Folder and mask of each [Path section, "folder | mask".
inline std::vector<std::string> foldersOf(const PathList& paths) {
    std::vector<std::string> folders;
    for (const FolderAndMask& path : paths) {
        folders.push_back(std::string(path.folder.utf8_str()) + " | " +
                          std::string(path.mask.utf8_str()));
    }
    return folders;
}

} // namespace qv::test
