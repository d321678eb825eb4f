#pragma once

#include <string>
#include <vector>

namespace qv::test {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

// Whole-file helpers working on raw bytes.
void writeBytes(const std::string& path, const std::string& bytes);
std::string readBytes(const std::string& path);
bool exists(const std::string& path);
// The path of a file under tests/fixtures.
std::string fixturePath(const std::string& relative);

// What a run of the qvconvert binary printed.
struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the built qvconvert binary with `args` (no shell involved) in `workingFolder`, with the
// environment of the test plus `extraEnv` entries of the form "NAME=value".
RunResult runConverter(const std::vector<std::string>& args, const std::string& workingFolder,
                       const std::vector<std::string>& extraEnv = {});

} // namespace qv::test
