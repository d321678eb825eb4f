#include "support/TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qv::test {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "qvtest-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them writable so they can be removed.
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::string TempFolder::file(const std::string& name) const {
    return path_ + "/" + name;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

std::string fixturePath(const std::string& relative) {
    return std::string(QV_FIXTURES_DIR) + "/" + relative;
}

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
    if (!runningAsRoot()) {
        return;
    }
    std::error_code ignored;
    ::lchown(path.c_str(), kUnprivilegedId, kUnprivilegedId);
    for (auto it = fs::recursive_directory_iterator(path, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        ::lchown(it->path().c_str(), kUnprivilegedId, kUnprivilegedId);
    }
}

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
    const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const bool dropPrivileges = options.unprivileged && runningAsRoot();

    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("cannot fork");
    }
    if (pid == 0) {
        if (options.fileSizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.umask) {
            ::umask(*options.umask);
        }
        if (dropPrivileges && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
                               ::setuid(kUnprivilegedId) != 0)) {
            ::_exit(126);
        }
        if (::dup2(nullFd, 0) < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0 ||
            ::chdir(workingFolder.c_str()) != 0) {
            ::_exit(126);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(nullFd);
    return pid;
}

int waitConverter(pid_t pid, long* peakMemoryKiB) {
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("cannot wait for the converter");
        }
    }
    if (peakMemoryKiB != nullptr) {
        *peakMemoryKiB = usage.ru_maxrss;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RunResult runConverter(const std::vector<std::string>& args, const std::string& workingFolder,
                       const std::vector<std::string>& extraEnv) {
    RunOptions options;
    options.extraEnv = extraEnv;
    return runConverter(args, workingFolder, options);
}

RunResult runConverter(const std::vector<std::string>& args, const std::string& workingFolder,
                       const RunOptions& options) {
    // Output goes to files rather than pipes, so a chatty run cannot block on a full pipe.
    TempFolder capture;
    const std::string outPath = capture.file("out");
    const std::string errPath = capture.file("err");
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (outFd < 0 || errFd < 0) {
        throw std::runtime_error("cannot create the capture files");
    }
    const pid_t pid = startConverter(args, workingFolder, options, outFd, errFd);
    ::close(outFd);
    ::close(errFd);

    RunResult result;
    result.exitCode = waitConverter(pid, &result.peakMemoryKiB);
    result.out = readBytes(outPath);
    result.err = readBytes(errPath);
    return result;
}

} // namespace qv::test
