// A batch killed with SIGKILL at points chosen by a seeded generator, and once while it is
// stalled after its first file: every XML script present is either the older one or the
// complete new one, never a part of either. An output is written without a name; only a kill in
// the instant between naming a replaced output's new file and its rename can leave that file,
// whole, under its hidden name. A run afterwards converts the whole batch.
// A batch interrupted with SIGINT or SIGTERM stops cleanly: the same holds, no temporary file is
// left, the lines printed so far stand and a last line counts what was converted; the report
// holds every file that was finished.
#include "RobustnessSupport.h"
#include "support/Json.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <random>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace qv::test {
namespace {

constexpr int kScripts = 12;

// Scripts large enough that a kill often lands inside a conversion or its write.
std::map<std::string, std::string> batchScripts() {
    std::map<std::string, std::string> scripts;
    for (int i = 0; i < kScripts; ++i) {
        const std::string number = std::to_string(i);
        std::string search;
        while (search.size() < 100000) {
            search += "search text " + number + " [note] line\r\n";
        }
        scripts["s" + number + ".txt"] = "[Script]\r\n[Search]\r\n" + search + "[Replace]\r\nr" +
                                         number + "\r\n[End of Quorvane Script]\r\n";
    }
    return scripts;
}

std::string outputName(const std::string& name) {
    return name.substr(0, name.size() - 4) + ".qvk";
}

bool isTemporaryName(const std::string& name) {
    return name.starts_with(".qvk-") && name.ends_with(".tmp");
}

TEST(Interrupted, EveryOutputIsTheOldOrTheCompleteNewOne) {
    const std::map<std::string, std::string> scripts = batchScripts();

    // The outputs of an undisturbed run, and how long such a run takes, which only bounds the
    // points at which the runs below are killed.
    std::map<std::string, std::string> converted;
    std::chrono::microseconds fullRun{};
    {
        TempFolder reference;
        for (const auto& [name, bytes] : scripts) {
            writeBytes(reference.file(name), bytes);
        }
        const auto start = std::chrono::steady_clock::now();
        const RunResult run = runConverter({"*.txt"}, reference.path());
        fullRun = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        ASSERT_TRUE(run.out.ends_with(std::to_string(kScripts) + " file(s) converted\n"));
        for (const auto& [name, bytes] : scripts) {
            converted[outputName(name)] = readBytes(reference.file(outputName(name)));
        }
    }

    std::mt19937 random(20240315);
    std::uniform_int_distribution<long> killAfter(0, fullRun.count() * 5 / 4);
    // Round 0 kills the run while it is stalled after its first file, so at least one round
    // ends in the middle of the batch whatever the timing; the others kill at random points.
    for (int round = 0; round <= 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempFolder folder;
        std::map<std::string, std::string> old;
        int index = 0;
        for (const auto& [name, bytes] : scripts) {
            writeBytes(folder.file(name), bytes);
            if (index++ % 2 == 0) {
                old[outputName(name)] = kOldOutput + name;
                writeBytes(folder.file(outputName(name)), old[outputName(name)]);
            }
        }

        if (round == 0) {
            StalledRun run({"*.txt"}, folder.path());
            const std::string first = converted.begin()->first;
            ASSERT_TRUE(waitUntil([&] {
                return exists(folder.file(first)) &&
                       readBytes(folder.file(first)) == converted.at(first);
            }));
            run.kill(SIGKILL);
        } else {
            const int nullFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            const pid_t pid =
                startConverter({"*.txt"}, folder.path(), RunOptions{}, nullFd, nullFd);
            ::close(nullFd);
            std::this_thread::sleep_for(std::chrono::microseconds(killAfter(random)));
            ::kill(pid, SIGKILL);
            waitConverter(pid);
        }

        int temporaryFiles = 0;
        int newOutputs = 0;
        for (const std::string& name : folderNames(folder.path())) {
            if (isTemporaryName(name)) {
                ++temporaryFiles;
                const std::string bytes = readBytes(folder.file(name));
                EXPECT_TRUE(
                    std::any_of(converted.begin(), converted.end(),
                                [&bytes](const auto& output) { return output.second == bytes; }))
                    << name << " is no complete output";
            } else if (scripts.count(name) != 0) {
                EXPECT_EQ(readBytes(folder.file(name)), scripts.at(name)) << name;
            } else {
                ASSERT_EQ(converted.count(name), 1u) << "unexpected entry " << name;
                const std::string bytes = readBytes(folder.file(name));
                EXPECT_TRUE(bytes == converted.at(name) || (old.count(name) && bytes == old[name]))
                    << name << " is neither the old nor the complete new output";
                newOutputs += bytes == converted.at(name) ? 1 : 0;
            }
        }
        EXPECT_LE(temporaryFiles, 1);
        if (round == 0) {
            EXPECT_EQ(newOutputs, 1) << "the stalled run was not killed after its first file";
        }

        const RunResult again = runConverter({"*.txt"}, folder.path());
        EXPECT_EQ(again.out.find(".qvk-"), std::string::npos) << again.out;
        EXPECT_TRUE(again.out.ends_with(std::to_string(kScripts) + " file(s) converted\n"));
        for (const auto& [name, bytes] : converted) {
            EXPECT_EQ(readBytes(folder.file(name)), bytes) << name;
        }
    }
}

// Stopped after its first result line, a run ends with the lines of the files it finished, a
// count of them and the exit status 130; the file it was writing keeps its old output.
TEST(Interrupted, SignalEndsTheRunCleanlyWithACount) {
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        TempFolder folder;
        std::map<std::string, std::string> scripts;
        // Enough files that the run is still busy when the signal comes.
        for (int i = 0; i < 300; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "s%03d.txt", i);
            scripts[name] = kScript + std::string(20000, 'x');
            writeBytes(folder.file(name), scripts[name]);
            writeBytes(folder.file(outputName(name)), kOldOutput);
        }
        const std::string converted = [&] {
            TempFolder reference;
            writeBytes(reference.file("s.txt"), scripts.begin()->second);
            runConverter({"s.txt"}, reference.path());
            return readBytes(reference.file("s.qvk"));
        }();

        int pipeFds[2];
        ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
        const int nullFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        TempFolder elsewhere;
        const std::string report = elsewhere.file("report.json");
        const pid_t pid = startConverter({"--report", report, "*.txt"}, folder.path(), RunOptions{},
                                         pipeFds[1], nullFd);
        ::close(pipeFds[1]);
        ::close(nullFd);
        std::string out;
        char buffer[4096];
        bool signalled = false;
        for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
            if (got < 0) {
                ASSERT_EQ(errno, EINTR);
                continue;
            }
            out.append(buffer, static_cast<std::size_t>(got));
            if (!signalled && out.find('\n') != std::string::npos) {
                ::kill(pid, signalNumber);
                signalled = true;
            }
        }
        ::close(pipeFds[0]);
        EXPECT_EQ(waitConverter(pid), 130);

        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        ASSERT_GE(lines.size(), 2u) << out;
        const std::size_t done = lines.size() - 1;
        EXPECT_LT(done, scripts.size());
        EXPECT_EQ(lines.back(), "Interrupted: " + std::to_string(done) + " file(s) converted");
        std::vector<std::string> reported;
        std::istringstream reportText(readBytes(report));
        for (std::string line; std::getline(reportText, line);) {
            const std::optional<JsonValue> value = parseJson(line);
            ASSERT_TRUE(value.has_value()) << line;
            EXPECT_EQ((*value)["result"].text, "converted");
            reported.push_back((*value)["input"].text);
        }
        EXPECT_EQ(reported.size(), done);
        // The files come in name order: those before the last line are the converted ones.
        std::size_t index = 0;
        for (const auto& [name, bytes] : scripts) {
            const std::string output = readBytes(folder.file(outputName(name)));
            if (index < done) {
                EXPECT_EQ(lines[index], folder.file(name) + " was converted");
                EXPECT_EQ(index < reported.size() ? reported[index] : "", folder.file(name));
                EXPECT_EQ(output, converted) << name;
            } else {
                EXPECT_EQ(output, kOldOutput) << name;
            }
            ++index;
        }
        for (const std::string& name : folderNames(folder.path())) {
            EXPECT_FALSE(isTemporaryName(name)) << name;
        }
    }
}

} // namespace
} // namespace qv::test
