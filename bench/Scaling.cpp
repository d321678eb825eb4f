// How the conversion time grows with the size of one long unit of a script: for each kind of
// unit, a script of about n bytes and one of about 4n bytes, each converted by the qvconvert
// command as a user runs it. Work that is linear in its input takes about 4 times as long at 4n;
// a ratio of 5 or more points at work that grows faster, such as a text copied once for each
// piece added to it. n is 2 MiB unless asked otherwise: with smaller scripts the work at n would
// stay in the processor's caches while that at 4n does not, which makes the larger slower per
// byte, and the command's start would weigh more.
//   qvscaling [--size BYTES] [--limit SECONDS] [--only WORD] [--write FOLDER]   (see --help)
// A ratio of 5 or more is measured a second time before it is reported. Exit status 1 when a
// ratio is 5 or more, or a measurement failed.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view kStart = "[Script]\r\n";
constexpr std::string_view kEnd = "[End of Quorvane Script]\r\n";
constexpr std::string_view kExpression = "[Search]\r\nold\r\n[Replace]\r\nnew\r\n";
constexpr double kHighestRatio = 5.0;

std::string number(std::size_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}

// Pieces `piece(out, i)` for i = 0, 1, ... until `out` holds at least `bytes` bytes.
template <class Piece> std::string repeated(std::size_t bytes, const Piece& piece) {
    std::string out;
    for (std::size_t i = 0; out.size() < bytes; ++i) {
        piece(out, i);
    }
    return out;
}

// Option lines of every kind of value, and lines that set nothing.
void optionLines(std::string& out, std::size_t i, std::string_view lineEnd) {
    static constexpr std::string_view kLines[] = {
        "Search_subdir=1",       "Output_File=C:\\out\\hits.txt",
        "Max Display Chars=300", "Line Prefix=Line %ld ",
        "Min Size Filter=1024",  "Min Date Filter=2023-04-05",
        "Skip Files Mask=7",     "a line that sets nothing at all",
        "Show_Files=0",
    };
    out += kLines[i % std::size(kLines)];
    out += lineEnd;
}

struct Kind {
    const char* name;
    std::string (*script)(std::size_t bytes);
};

const Kind kKinds[] = {
    {"many expressions",
     [](std::size_t bytes) {
         return std::string(kStart) +
                repeated(bytes,
                         [](std::string& out, std::size_t i) {
                             out += "[Search /IW] note " + number(i) + "\r\nold " + number(i) +
                                    "\r\n[Replace]\r\nnew " + number(i) + "\r\n";
                         }) +
                std::string(kEnd);
     }},
    {"long search text",
     [](std::size_t bytes) {
         // Characters that become references or escapes, and brackets that end no block.
         return std::string(kStart) + "[Search]\r\n" +
                repeated(bytes,
                         [](std::string& out, std::size_t i) {
                             out += "line " + number(i) +
                                    " <b>&amp; x & y</b>\x01 [note] \\[Search] caf\xE9\r\n";
                         }) +
                "[Replace]\r\nnew\r\n" + std::string(kEnd);
     }},
    {"long UTF-8 search text",
     [](std::size_t bytes) {
         return "\xEF\xBB\xBF" + std::string(kStart) + "[Search]\r\n" +
                repeated(bytes,
                         [](std::string& out, std::size_t i) {
                             out += "\xD0\xBC\xD0\xB8\xD1\x80 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F"
                                    "\x98\x80 \xFF bad " +
                                    number(i) + "\r\n";
                         }) +
                "[Replace]\r\nnew\r\n" + std::string(kEnd);
     }},
    {"long comment",
     [](std::size_t bytes) {
         const std::string comment = repeated(
             bytes / 2, [](std::string& out, std::size_t i) { out += " remark " + number(i); });
         return std::string(kStart) + "[Search /W]" + comment + "\r\nold\r\n[Replace]" + comment +
                "\r\nnew\r\n" + std::string(kEnd);
     }},
    {"flags spanning lines",
     [](std::size_t bytes) {
         return std::string(kStart) + "[Search /" +
                repeated(bytes, [](std::string& out, std::size_t) { out += "IwXh r7 gT b\r\n"; }) +
                "]\r\nold\r\n[Replace]\r\nnew\r\n" + std::string(kEnd);
     }},
    {"runs of brackets",
     [](std::size_t bytes) {
         // Before the first section, in a block, and after a section the body does not handle.
         const std::string run = repeated(bytes / 3, [](std::string& out, std::size_t) {
             out += "[[x] [Sea [Replac \\[Path] [End of [[[\r\n";
         });
         return std::string(kStart) + run + "[Search]\r\n" + run + "\r\n[Replace]\r\nnew\r\n" +
                "[Options]\r\n" + run + std::string(kEnd);
     }},
    {"many option lines",
     [](std::size_t bytes) {
         return std::string(kStart) + "[Options]\r\n" +
                repeated(bytes,
                         [](std::string& out, std::size_t i) { optionLines(out, i, "\r\n"); }) +
                std::string(kExpression) + std::string(kEnd);
     }},
    {"many option lines, LF only",
     [](std::size_t bytes) {
         // The first line ends in CR LF, as the reader takes for granted.
         return std::string(kStart) + "[Options]\n" +
                repeated(bytes,
                         [](std::string& out, std::size_t i) { optionLines(out, i, "\n"); }) +
                "[Search]\nold\n[Replace]\nnew\n[End of Quorvane Script]\n";
     }},
    {"long option value",
     [](std::size_t bytes) {
         const std::string value = repeated(bytes / 2, [](std::string& out, std::size_t i) {
             out += "C:\\folder " + number(i) + "\\";
         });
         return std::string(kStart) + "[Options]\r\nOutput_File=" + value +
                "\r\nBackup Path=" + value + "\r\n" + std::string(kExpression) + std::string(kEnd);
     }},
    {"long number and date values",
     [](std::size_t bytes) {
         const std::string digits = std::string(bytes / 3, '0');
         return std::string(kStart) + "[Options]\r\nBuffer Size=" + digits +
                "4096\r\nMax Size Filter=" + digits + "77\r\nMin Date Filter=2023-04-05 " +
                repeated(bytes / 3,
                         [](std::string& out, std::size_t) { out += "12:30 x 2024-01-02 "; }) +
                "\r\n" + std::string(kExpression) + std::string(kEnd);
     }},
    {"many line pairs",
     [](std::size_t bytes) {
         return repeated(bytes, [](std::string& out, std::size_t i) {
             out += "search " + number(i) + "\r\nreplace " + number(i) + "\r\n";
         });
     }},
    {"a very long line",
     [](std::size_t bytes) {
         return repeated(bytes, [](std::string& out,
                                   std::size_t i) { out += "word " + number(i) + " "; }) +
                "\r\nreplacement\r\n";
     }},
    {"long relative folder",
     [](std::size_t bytes) {
         return std::string(kStart) + "[Path]\r\n" +
                repeated(bytes,
                         [](std::string& out, std::size_t i) {
                             out += "sub" + number(i) + "\\..\\dir" + number(i) + "\\.\\";
                         }) +
                "*.txt\r\n" + std::string(kEnd);
     }},
    {"many [Replace sections",
     [](std::size_t bytes) {
         return std::string(kStart) + "[Search]\r\nold\r\n" +
                repeated(bytes,
                         [](std::string& out, std::size_t i) {
                             out +=
                                 "[Replace] remark " + number(i) + "\r\nnew " + number(i) + "\r\n";
                         }) +
                std::string(kEnd);
     }},
    {"long mask list",
     [](std::size_t bytes) {
         return std::string(kStart) + "[Path]\r\nC:\\D" +
                repeated(bytes, [](std::string& out, std::size_t i) { out += ";*." + number(i); }) +
                "\r\n" + std::string(kEnd);
     }},
    {"many [Path sections",
     [](std::size_t bytes) {
         return std::string(kStart) +
                repeated(bytes,
                         [](std::string& out, std::size_t i) {
                             out += "[Path]\r\nC:\\Data" + number(i) + "\\*.txt;*.h\r\n";
                         }) +
                std::string(kEnd);
     }},
    {"folder levels after a wildcard",
     [](std::size_t bytes) {
         // Each level after the wildcard becomes a mask; those before it stay the folder.
         const auto levels = [](std::size_t size, const char* name) {
             return repeated(
                 size, [name](std::string& out, std::size_t i) { out += name + number(i) + "\\"; });
         };
         return std::string(kStart) + "[Path]\r\nC:\\" + levels(bytes / 2, "x") + "a*\\" +
                levels(bytes / 2, "b") + "*.c;*.h\r\n" + std::string(kEnd);
     }},
    {"long single mask",
     [](std::size_t bytes) {
         return std::string(kStart) + "[Path]\r\nC:\\Data\\" +
                repeated(bytes,
                         [](std::string& out, std::size_t i) { out += "name" + number(i) + "?"; }) +
                "*.txt\r\n" + std::string(kEnd);
     }},
    {"long [Expression] block",
     [](std::size_t bytes) {
         return std::string(kStart) + "[Expression]\r\n" +
                repeated(bytes,
                         [](std::string& out, std::size_t i) {
                             out += "described at length " + number(i) + "\r\n";
                         }) +
                "[Options]\r\nShow_Files=0\r\n" + std::string(kExpression) + std::string(kEnd);
     }},
};

// The output beside a script "NAME.txt".
std::string outputPath(const std::string& script) {
    return script.substr(0, script.size() - 3) + "qvk";
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// The processor time, its own and the system's on its behalf, that qvconvert takes to convert
// `script`, started as a user starts it; -1 when it did not convert it. Unlike the time on the
// clock, it does not count the time other processes on the machine take. The command is ended
// when it takes longer than `seconds`.
struct Sample {
    double ms = -1;
    bool timedOut = false;
};

Sample convertWithCommand(const std::string& script, unsigned seconds) {
    const std::string output = outputPath(script);
    // A new output is not synced, so every conversion writes the same way.
    ::unlink(output.c_str());
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        // The alarm stays set across exec.
        ::alarm(seconds);
        ::execl(QV_CONVERT_PATH, "qvconvert", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    Sample sample;
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) {
        return sample;
    }
    struct stat info {};
    if (WIFSIGNALED(status)) {
        sample.timedOut = WTERMSIG(status) == SIGALRM;
    } else if (WEXITSTATUS(status) == 0 && ::stat(output.c_str(), &info) == 0) {
        const auto ms = [](const timeval& time) {
            return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
        };
        sample.ms = ms(usage.ru_utime) + ms(usage.ru_stime);
    }
    return sample;
}

// The time of one conversion of the script of n bytes and of the one of 4n bytes, in
// milliseconds, or why there are none.
struct Measurement {
    double ms[2] = {0, 0};
    const char* failure = nullptr; // "timed out" or "failed"
};

// The least time of a few samples of each script, all of them within `limit` seconds. The two
// are converted in turns, so that both meet the machine in the same state, and a sample of the
// small one is four conversions (of four copies, each with an output of its own), so that a
// sample of either takes about as long and is as likely to be disturbed by other processes.
Measurement conversionTimes(const std::vector<std::string> scripts[2], unsigned limit) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(limit);
    Measurement measurement{{-1, -1}, nullptr};
    double spent = 0;
    // Five turns unless they are slow, more while they are short.
    for (int turn = 0; turn < 30 && spent < (turn < 5 ? 3000 : 1000); ++turn) {
        for (int step = 0; step < 2; ++step) {
            double took = 0;
            for (const std::string& script : scripts[step]) {
                const auto left =
                    std::chrono::ceil<std::chrono::seconds>(deadline - Clock::now()).count();
                const Sample sample = left > 0
                                          ? convertWithCommand(script, static_cast<unsigned>(left))
                                          : Sample{-1, true};
                if (sample.timedOut || sample.ms < 0) {
                    measurement.failure = sample.timedOut ? "timed out" : "failed";
                    return measurement;
                }
                took += sample.ms;
            }
            const double each = took / static_cast<double>(scripts[step].size());
            double& least = measurement.ms[step];
            least = least < 0 ? each : std::min(least, each);
            spent += took;
        }
    }
    return measurement;
}

// Fixed-point digits, the same in every locale.
std::string fixed(double value, int decimals) {
    char text[32];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

std::string timeText(const Measurement& measurement, int step) {
    return measurement.failure != nullptr ? measurement.failure : fixed(measurement.ms[step], 1);
}

bool parseNumber(const char* text, std::size_t& value) {
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end && value > 0;
}

bool selected(const Kind& kind, std::string_view only) {
    return std::string_view(kind.name).find(only) != std::string_view::npos;
}

int writeScripts(const std::string& folder, std::size_t size, std::string_view only) {
    for (std::size_t row = 0; row < std::size(kKinds); ++row) {
        if (!selected(kKinds[row], only)) {
            continue;
        }
        std::string label = row < 9 ? "0" : "";
        label += number(row + 1);
        const std::string name = folder + "/" + label;
        if (!writeFile(name + "-n.txt", kKinds[row].script(size)) ||
            !writeFile(name + "-4n.txt", kKinds[row].script(4 * size))) {
            std::fprintf(stderr, "qvscaling: cannot write into %s\n", folder.c_str());
            return 1;
        }
        std::printf("%s %s\n", label.c_str(), kKinds[row].name);
    }
    return 0;
}

// Writes the kind's scripts into `folder`, four copies of the one of n bytes, measures them and
// prints the kind's row. Returns whether the kind was measured and grows linearly.
bool measureKind(const Kind& kind, std::size_t size, const std::string& folder, unsigned limit) {
    std::size_t bytes[2];
    std::vector<std::string> scripts[2];
    bool written = true;
    for (int step = 0; step < 2; ++step) {
        const std::string script = kind.script(step == 0 ? size : 4 * size);
        bytes[step] = script.size();
        for (int copy = 0; copy < (step == 0 ? 4 : 1); ++copy) {
            scripts[step].push_back(folder + "/" + (step == 0 ? "n" : "4n") +
                                    number(static_cast<std::size_t>(copy)) + ".txt");
            written = writeFile(scripts[step].back(), script) && written;
        }
    }
    Measurement times = written ? conversionTimes(scripts, limit) : Measurement{{0, 0}, "failed"};
    const auto ratioOf = [](const Measurement& measurement) {
        return measurement.failure == nullptr ? measurement.ms[1] / measurement.ms[0] : 0;
    };
    // A ratio of 5 or more is measured once more, so that a moment of load on the machine is not
    // taken for work that grows faster than linearly; such work stays well above 5.
    bool again = false;
    if (times.failure == nullptr && ratioOf(times) >= kHighestRatio) {
        const Measurement second = conversionTimes(scripts, limit);
        again = true;
        if (second.failure == nullptr && ratioOf(second) < ratioOf(times)) {
            times = second;
        }
    }
    for (const std::vector<std::string>& paths : scripts) {
        for (const std::string& path : paths) {
            ::unlink(path.c_str());
            ::unlink(outputPath(path).c_str());
        }
    }
    const bool measured = times.failure == nullptr;
    const double ratio = ratioOf(times);
    const bool linear = measured && ratio < kHighestRatio;
    std::printf("%-32s %10zu %9s %10zu %9s %7s%s%s\n", kind.name, bytes[0],
                timeText(times, 0).c_str(), bytes[1], timeText(times, 1).c_str(),
                measured ? fixed(ratio, 2).c_str() : "-", again ? " (measured twice)" : "",
                linear ? "" : "  <- not linear");
    std::fflush(stdout);
    return linear;
}

constexpr char kUsage[] =
    "usage: qvscaling [--size BYTES] [--limit SECONDS] [--only WORD] [--write FOLDER]\n"
    "  --size BYTES     n, the size of the smaller scripts (default 2097152)\n"
    "  --limit SECONDS  the longest the measurement of one kind may take (default 60)\n"
    "  --only WORD      only the kinds whose name holds WORD\n"
    "  --write FOLDER   write the scripts into FOLDER as NN-n.txt and NN-4n.txt (NN the\n"
    "                   kind's row) instead of measuring\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::size_t size = 2 * 1024 * 1024;
    std::size_t limit = 60;
    std::string_view only;
    const char* writeTo = nullptr;
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    for (int i = 1; i < argc; i += 2) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc) {
            return usage();
        }
        if (option == "--size") {
            if (!parseNumber(argv[i + 1], size)) {
                return usage();
            }
        } else if (option == "--limit") {
            if (!parseNumber(argv[i + 1], limit)) {
                return usage();
            }
        } else if (option == "--only") {
            only = argv[i + 1];
        } else if (option == "--write") {
            writeTo = argv[i + 1];
        } else {
            return usage();
        }
    }

    if (writeTo != nullptr) {
        return writeScripts(writeTo, size, only);
    }

    char folderTemplate[] = "/tmp/qvscaling-XXXXXX";
    const char* folder = ::mkdtemp(folderTemplate);
    if (folder == nullptr) {
        std::fputs("qvscaling: cannot make a temporary folder\n", stderr);
        return 1;
    }

    std::puts("scaling: the processor time qvconvert takes for a script with one long unit, at n\n"
              "and at 4n bytes (the least of several runs); linear work gives a ratio near 4");
    std::printf("%-32s %10s %9s %10s %9s %7s\n", "unit", "n bytes", "n ms", "4n bytes", "4n ms",
                "ratio");
    int slow = 0;
    for (const Kind& kind : kKinds) {
        if (!selected(kind, only)) {
            continue;
        }
        slow += measureKind(kind, size, folder, static_cast<unsigned>(limit)) ? 0 : 1;
    }
    ::rmdir(folder);
    if (slow > 0) {
        std::printf("%d kind(s) grow faster than linearly, or were not measured\n", slow);
        return 1;
    }
    std::printf("every ratio is under %s\n", fixed(kHighestRatio, 0).c_str());
    return 0;
}
