#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/types.h>
#endif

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
    // path(), the system's separator and name
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

// The path of a test's text: its bytes on Linux, UTF-8 on Windows.
std::filesystem::path systemPath(const std::string& path);

// A record built in memory that held other bytes before (each byte 01), so a field its
// constructor leaves unset reads as true or as a large number rather than as the zero a fresh
// page happens to hold.
template <typename T> class OverUsedMemory {
public:
    template <typename... Args> explicit OverUsedMemory(Args&&... args) {
        std::memset(storage_, 0x01, sizeof storage_);
        record_ = new (storage_) T(std::forward<Args>(args)...);
    }
    ~OverUsedMemory() { record_->~T(); }
    OverUsedMemory(const OverUsedMemory&) = delete;
    OverUsedMemory& operator=(const OverUsedMemory&) = delete;

    const T& operator*() const { return *record_; }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
    T* record_;
};

// Whole-file helpers working on raw bytes.
void writeBytes(const std::string& path, const std::string& bytes);
std::string readBytes(const std::string& path);
bool exists(const std::string& path);
// The lines of `text` (ended by LF), in their order.
std::vector<std::string> linesOf(const std::string& text);
// The path of a file under tests/fixtures.
std::string fixturePath(const std::string& relative);
// The path of a file under examples/, which also holds the worked example of the documentation
// (basic.txt and basic.qvk).
std::string examplePath(const std::string& name);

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

// How the binary ends its lines: the C runtime of Windows writes "\n" as CR LF.
#ifdef _WIN32
inline constexpr const char* kLineEnd = "\r\n";
#else
inline constexpr const char* kLineEnd = "\n";
#endif

// What a run of the qvconvert binary printed, and how it ended.
struct RunResult {
    int exitCode = -1; // -1 when a signal ended it
    std::string out;
    std::string err;
    long peakMemoryKiB = 0; // the child's peak resident memory
    // The bytes the child read through its read calls, from files and pipes alike: what it read
    // of a large input, whatever its speed. Linux only, and only where /proc tells it.
    std::optional<std::uint64_t> bytesRead;
};

// How the binary is run besides its arguments and working folder.
struct RunOptions {
    // Entries of the form "NAME=value", added to the test's environment (replacing an entry of
    // the same name).
    std::vector<std::string> extraEnv;
    // The file whose bytes are the run's standard input; the null device when empty.
    std::string inputFile;
#ifndef _WIN32
    // Standard input is a pipe that another process fills with the bytes of `inputFile`.
    bool inputThroughPipe = false;
    // A file-size limit (RLIMIT_FSIZE) with SIGXFSZ ignored, so an oversized write fails with
    // EFBIG instead of ending the process; with fileSizeSignal the limit sends SIGXFSZ as usual.
    std::optional<rlim_t> fileSizeLimit;
    bool fileSizeSignal = false;
    // A limit of the address space (RLIMIT_AS), so that large allocations fail.
    std::optional<rlim_t> memoryLimit;
    // Limits of the open descriptors (RLIMIT_NOFILE) and of the stack (RLIMIT_STACK), the hard
    // limit as the soft one, so that the binary cannot raise them.
    std::optional<rlim_t> openFileLimit;
    std::optional<rlim_t> stackLimit;
    // Run as the unprivileged user and group kUnprivilegedId when the tests run as root, so that
    // permission bits bind the binary as they bind any user (see handToRunUser).
    bool unprivileged = false;
    // The umask of the run; the test's own when not given.
    std::optional<mode_t> umask;
#endif
};

#ifndef _WIN32
// The user and group id of "nobody".
inline constexpr uid_t kUnprivilegedId = 65534;
#endif

// How long a test waits for a run of the binary before it kills the run and fails: far longer
// than any run of the tests takes, also under the sanitizers and Wine, and shorter than a test's
// own time limit, so that a run that hangs is told of as one.
inline constexpr std::chrono::seconds kRunDeadline{400};

// Runs the built qvconvert binary with `args` (no shell involved; UTF-8 texts) in
// `workingFolder`, with the environment of the test plus `extraEnv` entries of the form
// "NAME=value" (see RunOptions; on Windows also "=D:=D:\Work", a drive's current folder). A run
// that has not ended by kRunDeadline is killed, and the call throws.
RunResult runConverter(const std::vector<std::string>& args, const std::string& workingFolder,
                       const std::vector<std::string>& extraEnv = {});
RunResult runConverter(const std::vector<std::string>& args, const std::string& workingFolder,
                       const RunOptions& options);

#ifndef _WIN32
// Starts the binary in the background with its standard output and error on the given
// descriptors; waitConverter collects it.
pid_t startConverter(const std::vector<std::string>& args, const std::string& workingFolder,
                     const RunOptions& options, int outFd, int errFd);
// Waits for a started binary: its exit code, or -1 when a signal ended it, its peak resident
// memory and the bytes it read (see RunResult). A run that has not ended by kRunDeadline is
// killed, and the wait throws.
int waitConverter(pid_t pid, long* peakMemoryKiB = nullptr,
                  std::optional<std::uint64_t>* bytesRead = nullptr);

// Whether the tests run as root, whom permission bits do not stop.
bool runningAsRoot();
// Makes everything under `path` belong to the user an unprivileged run uses (nothing changes
// when the tests do not run as root, since the binary then runs as the test's own user).
void handToRunUser(const std::string& path);
#endif

} // namespace qv::test
