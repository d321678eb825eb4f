/*
 * Gives tests temporary folders, byte-exact file access and a way to run the converter as a child
 * process. A run sends its output to files in a temporary folder of its own, is killed once
 * kRunDeadline has passed, and has its output read back before that folder goes away. On Windows a
 * run is one function around CreateProcessW. Elsewhere it is split into startConverter, which
 * forks, and waitConverter, which reaps, and each started process needs both. Trouble in setting
 * up or waiting is mostly thrown, while the child's exit code is returned.
 */
#include "support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#ifdef _WIN32
#include <windows.h>
#include <wx/string.h>
#else
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX has the program declare this variable itself.
extern char** environ;
#endif

namespace qv::test {

namespace fs = std::filesystem;

namespace {

// Why a test failed whose run of the binary did not end in time.
std::string timedOutMessage() {
    return "the converter did not end within " + std::to_string(kRunDeadline.count()) +
           " seconds, and was killed";
}

} // namespace

#ifdef _WIN32
// The process id keeps test processes running side by side apart, and the counter keeps the
// folders of one process apart: process 4120 gets qvtest-4120-0, then qvtest-4120-1. A name that
// already exists makes create_directory return false, and the next number is tried.
TempFolder::TempFolder() {
    static unsigned counter = 0;
    const fs::path base = fs::temp_directory_path();
    const std::string stem = "qvtest-" + std::to_string(GetCurrentProcessId()) + "-";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const fs::path candidate = base / (stem + std::to_string(counter++));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            path_ = candidate.string();
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}
#else
TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "qvtest-XXXXXX").string();
    // mkdtemp creates the folder and writes its final name over the six X in place, so `pattern`
    // holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}
#endif

// Uses the error code forms throughout, because a failed cleanup must not throw out of a
// destructor.
TempFolder::~TempFolder() {
    std::error_code ignored;
    // Tests may leave read-only folders behind (and on Windows read-only files, which cannot be
    // deleted there); make them writable so they can be removed.
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // The separator is a backslash only on Windows, so plain files are changed only there.
        // Links are left out because the change would reach their targets, which may lie outside
        // the folder. A folder is made accessible before the iterator steps into it on the next
        // increment.
        if ((it->is_directory(ignored) || fs::path::preferred_separator == '\\') &&
            !it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    // The walk yields only what lies below the folder, so the folder itself is done here.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

// Only builds the path; nothing is created.
std::string TempFolder::file(const std::string& name) const {
    return path_ + static_cast<char>(fs::path::preferred_separator) + name;
}

fs::path systemPath(const std::string& path) {
#ifdef _WIN32
    // On Windows a path made from plain chars is read in the system's narrow encoding; char8_t
    // marks the bytes as UTF-8.
    return fs::path(std::u8string(path.begin(), path.end()));
#else
    return fs::path(path);
#endif
}

void writeBytes(const std::string& path, const std::string& bytes) {
    // Binary mode keeps Windows from turning line feeds into CR LF, so the file holds exactly
    // `bytes`.
    std::ofstream out(systemPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One check covers a failed open as well, since writing to a failed stream leaves it failed.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string readBytes(const std::string& path) {
    std::ifstream in(systemPath(path), std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A final line feed adds no empty line: "a\n" and "a" both give one line, while "a\n\nb" gives
// three. A carriage return stays in its line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool exists(const std::string& path) {
    std::error_code ignored;
    // Looks at the entry itself rather than what it points to, so a dangling link counts as
    // existing.
    return fs::exists(fs::symlink_status(systemPath(path), ignored));
}

std::string fixturePath(const std::string& relative) {
    return std::string(QV_FIXTURES_DIR) + "/" + relative;
}

std::string examplePath(const std::string& name) {
    return std::string(QV_EXAMPLES_DIR) + "/" + name;
}

// Short form for runs that need only extra environment entries; the other options keep their
// defaults.
RunResult runConverter(const std::vector<std::string>& args, const std::string& workingFolder,
                       const std::vector<std::string>& extraEnv) {
    RunOptions options;
    options.extraEnv = extraEnv;
    return runConverter(args, workingFolder, options);
}

#ifdef _WIN32
namespace {

std::wstring widen(const std::string& utf8) {
    return wxString::FromUTF8(utf8).ToStdWstring();
}

// One argument as the C runtime of the child splits its command line.
std::wstring commandLineArgument(const std::wstring& argument) {
    // Quoted even without spaces, so that an empty argument still arrives as an argument.
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
        } else if (c == L'"') {
            text.append(2 * backslashes + 1, L'\\');
            backslashes = 0;
        } else {
            backslashes = 0;
        }
        text += c;
    }
    text.append(backslashes, L'\\');
    return text + L'"';
}

// The name of an entry "NAME=value"; the per-drive entries "=D:=..." start with "=".
std::wstring nameOf(const std::wstring& entry) {
    // The search starts at index 1 to pass over a leading "=": "=D:=D:\work" gives "=D:", and
    // "PATH=x" gives "PATH".
    return entry.substr(0, entry.find(L'=', 1));
}

// The test's environment with `extraEnv` added, as a block for CreateProcessW.
std::wstring environmentBlock(const std::vector<std::string>& extraEnv) {
    std::vector<std::wstring> extras;
    for (const std::string& entry : extraEnv) {
        extras.push_back(widen(entry));
    }
    std::wstring block;
    wchar_t* strings = GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring name = nameOf(entry);
        // An inherited entry is dropped when an extra one has its name, ignoring case as Windows
        // does for environment names.
        if (std::none_of(extras.begin(), extras.end(), [&](const std::wstring& extra) {
                return _wcsicmp(nameOf(extra).c_str(), name.c_str()) == 0;
            })) {
            block.append(entry).push_back(L'\0');
        }
    }
    FreeEnvironmentStringsW(strings);
    for (const std::wstring& extra : extras) {
        block.append(extra).push_back(L'\0');
    }
    // Each entry ends with a null, and one more null ends the block.
    block.push_back(L'\0');
    return block;
}

// TRUE in the security attributes lets the child inherit the handle. The caller closes it.
HANDLE inheritableFile(const fs::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
    const HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &security, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open " + path.string());
    }
    return file;
}

} // namespace

// Of the options, only extraEnv and inputFile are used here.
RunResult runConverter(const std::vector<std::string>& args, const std::string& workingFolder,
                       const RunOptions& options) {
    std::wstring binary = widen(QV_BINARY_PATH);
    std::replace(binary.begin(), binary.end(), L'/', L'\\');
    std::wstring commandLine = commandLineArgument(binary);
    for (const std::string& argument : args) {
        commandLine += L' ' + commandLineArgument(widen(argument));
    }
    std::wstring environment = environmentBlock(options.extraEnv);

    // Output goes to files rather than pipes, so a chatty run cannot block on a full pipe.
    TempFolder capture;
    const fs::path outPath = fs::path(capture.path()) / "out";
    const fs::path errPath = fs::path(capture.path()) / "err";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    // Without an input file the child reads NUL, which is at its end at once.
    startup.hStdInput =
        inheritableFile(options.inputFile.empty() ? fs::path("NUL") : fs::path(options.inputFile),
                        GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = inheritableFile(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = inheritableFile(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION process{};
    const std::wstring folder = fs::path(widen(workingFolder)).wstring();
    // With no application name given, the program is taken from the quoted start of the command
    // line. That buffer must be writable, since CreateProcessW may change it.
    const bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                                        environment.data(), folder.c_str(), &startup, &process);
    // The child has its own copies, so these are closed whether or not it started.
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    if (!started) {
        throw std::runtime_error("cannot start the converter");
    }
    const auto deadline = std::chrono::duration_cast<std::chrono::milliseconds>(kRunDeadline);
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(deadline.count())) !=
        WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        // Termination is not immediate. The child must be gone before `capture` is destroyed,
        // because its open output files could not be deleted.
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        throw std::runtime_error(timedOutMessage());
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    RunResult result;
    // Codes with the top bit set, such as 0xC0000005 for an access violation, become negative.
    result.exitCode = static_cast<int>(exitCode);
    result.out = readBytes(outPath.string());
    result.err = readBytes(errPath.string());
    return result;
}
#else
namespace {

// The test's environment with `extraEnv` added; an added entry replaces one of the same name.
std::vector<std::string> environmentWith(const std::vector<std::string>& extraEnv) {
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string name = nameOf(*entry);
        if (std::none_of(extraEnv.begin(), extraEnv.end(),
                         [&](const std::string& extra) { return nameOf(extra) == name; })) {
            entries.emplace_back(*entry);
        }
    }
    entries.insert(entries.end(), extraEnv.begin(), extraEnv.end());
    return entries;
}

// The pointers lead into `texts`, which must stay alive and unchanged while they are used. The
// null at the end is how execve finds the end of a list.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

bool runningAsRoot() {
    return ::geteuid() == 0;
}

void handToRunUser(const std::string& path) {
    // Changing an owner takes root, and only a root run switches to the other user, so there is
    // nothing to do otherwise.
    if (!runningAsRoot()) {
        return;
    }
    const auto hand = [](const std::string& name) {
        // lchown changes a link itself, not the file it points to.
        if (::lchown(name.c_str(), kUnprivilegedId, kUnprivilegedId) != 0) {
            throw std::runtime_error("cannot hand " + name + " to the unprivileged user");
        }
    };
    hand(path);
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(path, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        hand(it->path().string());
    }
}

// Returns the id of the running child, which the caller must pass to waitConverter. The caller
// keeps outFd and errFd and closes them itself.
pid_t startConverter(const std::vector<std::string>& args, const std::string& workingFolder,
                     const RunOptions& options, int outFd, int errFd) {
    // Everything the child needs is prepared before the fork: after it, only calls that are
    // safe in a forked child are made.
    std::vector<std::string> argvText;
    argvText.push_back(QV_BINARY_PATH);
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv = pointersTo(argvText);
    std::vector<std::string> envText = environmentWith(options.extraEnv);
    std::vector<char*> envp = pointersTo(envText);
    // Despite its name this is the input file when one is given. Close-on-exec keeps the
    // descriptor from the binary, which gets only the copy made by dup2.
    const int nullFd = ::open(options.inputFile.empty() ? "/dev/null" : options.inputFile.c_str(),
                              O_RDONLY | O_CLOEXEC);
    if (nullFd < 0) {
        throw std::runtime_error("cannot open the input " + options.inputFile);
    }
    // When the tests do not run as root, the binary simply runs as the current user.
    const bool dropPrivileges = options.unprivileged && runningAsRoot();
    // -1 marks an end that was not opened, which the closing loop at the bottom skips.
    int pipeFds[2] = {-1, -1};
    if (options.inputThroughPipe && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }

    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("cannot fork");
    }
    // The child leaves through _exit, so it neither flushes the test's buffered output a second
    // time nor runs its exit handlers. Code 126 means the setup failed and 127 that the binary
    // could not be executed.
    if (pid == 0) {
        // A test run in the background may have signals ignored, which the binary would keep.
        for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
            ::signal(signalNumber, SIG_DFL);
        }
        // Writing past the limit raises SIGXFSZ, which by default ends the process. When it is
        // ignored the write fails with EFBIG instead, and an ignored signal stays ignored through
        // execve.
        if (options.fileSizeLimit) {
            if (!options.fileSizeSignal) {
                ::signal(SIGXFSZ, SIG_IGN);
            }
            // Soft and hard limit are the same, so an unprivileged binary cannot raise it again.
            const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // RLIMIT_AS bounds the address space, not the memory in use.
        if (options.memoryLimit) {
            const rlimit limit{*options.memoryLimit, *options.memoryLimit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        for (const auto& [resource, value] : {std::pair{RLIMIT_NOFILE, options.openFileLimit},
                                              std::pair{RLIMIT_STACK, options.stackLimit}}) {
            if (value) {
                const rlimit limit{*value, *value};
                ::setrlimit(resource, &limit);
            }
        }
        if (options.umask) {
            ::umask(*options.umask);
        }
        // The user id goes last: once it is dropped, the process may no longer change its groups.
        if (dropPrivileges && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
                               ::setuid(kUnprivilegedId) != 0)) {
            ::_exit(126);
        }
        // The pipe's writer, a process of its own that ends with the input.
        if (options.inputThroughPipe) {
            // Forked from the child rather than the test, so that `pid` still names the process
            // that becomes the binary. The binary's own copy of the writing end closes at execve,
            // and it sees the end of its input when this writer exits.
            const pid_t writer = ::fork();
            if (writer < 0) {
                ::_exit(126);
            }
            if (writer == 0) {
                // Without the reading end, a writer whose run was killed ends instead of waiting.
                ::close(pipeFds[0]);
                char buffer[65536];
                for (ssize_t got; (got = ::read(nullFd, buffer, sizeof buffer)) > 0;) {
                    // A pipe may take fewer bytes than offered, so the rest is offered again:
                    // after 4096 of 65536, the next write starts at 4096.
                    for (ssize_t put = 0; put < got;) {
                        const ssize_t wrote =
                            ::write(pipeFds[1], buffer + put, static_cast<std::size_t>(got - put));
                        if (wrote < 0) {
                            ::_exit(1);
                        }
                        put += wrote;
                    }
                }
                ::_exit(0);
            }
        }
        const int inputFd = options.inputThroughPipe ? pipeFds[0] : nullFd;
        // dup2 clears close-on-exec on the copies, so 0, 1 and 2 survive execve. The folder is
        // entered after the user has changed, so that user needs access to it.
        if (::dup2(inputFd, 0) < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0 ||
            ::chdir(workingFolder.c_str()) != 0) {
            ::_exit(126);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(nullFd);
    // The test must drop its writing end too, or the binary would wait for more input for as long
    // as the test held it.
    for (const int fd : pipeFds) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    return pid;
}

namespace {

// Waits until the started binary has ended, leaving it to be reaped; once kRunDeadline has
// passed, kills and reaps it and fails the test.
void waitForEnd(pid_t pid) {
    // A steady clock, so that setting the system time does not move the deadline.
    const auto deadline = std::chrono::steady_clock::now() + kRunDeadline;
    for (;;) {
        // Zeroed on each pass: with WNOHANG, waitid also succeeds when nothing has ended, and
        // si_pid then stays 0.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | WNOHANG) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("cannot wait for the converter");
        }
        if (info.si_pid == pid) {
            return;
        }
        // Checked after the wait, so a run that has already ended is not killed for being late.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            throw std::runtime_error(timedOutMessage());
        }
        ::usleep(2000);
    }
}

} // namespace

// Call it once for each started process, since it reaps it. The optional results are skipped when
// their pointer is null.
int waitConverter(pid_t pid, long* peakMemoryKiB, std::optional<std::uint64_t>* bytesRead) {
    // The counts of an ended process stay in /proc until it is reaped: they are read before it
    // is reaped below.
    waitForEnd(pid);
    if (bytesRead != nullptr) {
        std::ifstream io("/proc/" + std::to_string(pid) + "/io");
        std::string key;
        std::uint64_t count = 0;
        // The file holds pairs such as "rchar: 5120". rchar counts the bytes passed to read calls,
        // even those that came from the cache. If the file cannot be read, *bytesRead keeps its
        // value.
        while (io >> key >> count) {
            if (key == "rchar:") {
                *bytesRead = count;
                break;
            }
        }
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this child, where getrusage would mix in other children reaped
    // earlier.
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("cannot wait for the converter");
        }
    }
    if (peakMemoryKiB != nullptr) {
        *peakMemoryKiB = usage.ru_maxrss;
    }
    // -1 stands for a run ended by a signal, which has no exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RunResult runConverter(const std::vector<std::string>& args, const std::string& workingFolder,
                       const RunOptions& options) {
    // Output goes to files rather than pipes, so a chatty run cannot block on a full pipe.
    TempFolder capture;
    const std::string outPath = capture.file("out");
    const std::string errPath = capture.file("err");
    // Opened by the test before any change of user: the child writes through the descriptors and
    // needs no rights to the files.
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (outFd < 0 || errFd < 0) {
        throw std::runtime_error("cannot create the capture files");
    }
    const pid_t pid = startConverter(args, workingFolder, options, outFd, errFd);
    ::close(outFd);
    ::close(errFd);

    RunResult result;
    result.exitCode = waitConverter(pid, &result.peakMemoryKiB, &result.bytesRead);
    // Read while `capture` still exists; its destructor removes the files on return, and also when
    // waiting throws.
    result.out = readBytes(outPath);
    result.err = readBytes(errPath);
    return result;
}

#endif

} // namespace qv::test
