// The progress line on a terminal: what it says, how often it changes, and that no other line is
// ever written into it. The line is driven with a clock and a terminal of the test's own; the
// real binary shows nothing of it when standard error is a pipe.
#include "driver/BatchCommand.h"
#include "driver/ProgressLine.h"
#include "support/TestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint64_t kMegabyte = 1024 * 1024;
constexpr std::uint64_t kLarge = ProgressLine::kLargeFile;

// A file that stands for the terminal: what was written to it, in the order written.
class Captured {
public:
    Captured() : file_(std::fopen(folder_.file("captured").c_str(), "wb+")) {}
    ~Captured() { std::fclose(file_); }
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;

    std::FILE* file() const { return file_; }
    std::string all() const {
        std::fflush(file_);
        return readBytes(folder_.file("captured"));
    }
    // What was written since the last call.
    std::string fresh() {
        const std::string written = all();
        const std::string added = written.substr(seen_);
        seen_ = written.size();
        return added;
    }

private:
    TempFolder folder_;
    std::FILE* file_;
    std::size_t seen_ = 0;
};

struct FakeClock {
    ProgressSetup::Clock::time_point now{};
};

ProgressSetup terminal(FakeClock& clock, bool outOnTerminal = false, int columns = 100) {
    ProgressSetup setup;
    setup.shown = true;
    setup.outOnTerminal = outOnTerminal;
    setup.columns = [columns] { return columns; };
    setup.now = [&clock] { return clock.now; };
    return setup;
}

std::string drawn(const std::string& text, std::size_t blanks = 0) {
    return "\r" + text + std::string(blanks, ' ');
}

std::string cleared(const std::string& text) {
    return "\r" + std::string(text.size(), ' ') + "\r";
}

// The lines a terminal shows after `bytes`: a carriage return goes back to the start of the
// line, a line feed on to the next one, and blanks at the end of a line are not seen.
std::vector<std::string> screen(const std::string& bytes) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (const char c : bytes) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else {
            std::string& line = lines.back();
            if (column < line.size()) {
                line[column] = c;
            } else {
                line += c;
            }
            ++column;
        }
    }
    for (std::string& line : lines) {
        line.erase(line.find_last_not_of(' ') + 1);
    }
    if (lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

TEST(ProgressLine, LargeFileTellsMegabytesAndPercentFromJustOverSixtyFourMegabytes) {
    struct Case {
        std::uint64_t done;
        std::uint64_t size;
        std::string shown; // after "qvconvert: /s/big.txt: ", or nothing
    };
    const Case cases[] = {
        {1, kLarge, ""},
        {kLarge, kLarge, ""},
        {1, kLarge + 1, "0 of 64 MB read (0%)"},
        {kLarge + 1, kLarge + 1, "64 of 64 MB read (100%)"},
        {312 * kMegabyte + 5, 1000 * kMegabyte, "312 of 1000 MB read (31%)"},
        {std::uint64_t{1} << 39, std::uint64_t{1} << 40, "524288 of 1048576 MB read (50%)"},
        // Sizes where bytes times 100 no longer fit in 64 bits.
        {std::uint64_t{3} << 60, std::uint64_t{1} << 62,
         "3298534883328 of 4398046511104 MB read (75%)"},
    };
    for (const Case& c : cases) {
        Captured err;
        FakeClock clock;
        ProgressLine progress(terminal(clock), err.file());
        progress.startFile("/s/big.txt");
        progress.fileRead(c.done, c.size);
        EXPECT_EQ(err.fresh(), c.shown.empty() ? "" : drawn("qvconvert: /s/big.txt: " + c.shown))
            << c.size;
        progress.fileDone();
        EXPECT_EQ(err.fresh(), c.shown.empty() ? "" : cleared("qvconvert: /s/big.txt: " + c.shown));
    }
}

TEST(ProgressLine, FileLineChangesAtMostEveryQuarterSecondAndGoesWithTheFile) {
    Captured err;
    FakeClock clock;
    ProgressLine progress(terminal(clock), err.file());
    const std::uint64_t size = 200 * kMegabyte;
    progress.startFile("/s/a.txt");
    progress.fileRead(1 * kMegabyte, size);
    EXPECT_EQ(err.fresh(), drawn("qvconvert: /s/a.txt: 1 of 200 MB read (0%)"));
    clock.now += 249ms;
    progress.fileRead(20 * kMegabyte, size);
    EXPECT_EQ(err.fresh(), "");
    clock.now += 1ms;
    progress.fileRead(21 * kMegabyte, size);
    EXPECT_EQ(err.fresh(), drawn("qvconvert: /s/a.txt: 21 of 200 MB read (10%)"));
    progress.fileRead(size, size);
    EXPECT_EQ(err.fresh(), "");
    progress.fileDone();
    EXPECT_EQ(err.fresh(), cleared("qvconvert: /s/a.txt: 21 of 200 MB read (10%)"));

    // The next large file is shown at once; a small one not at all.
    clock.now += 1ms;
    progress.startFile("/s/b.txt");
    progress.fileRead(1 * kMegabyte, size);
    EXPECT_EQ(err.fresh(), drawn("qvconvert: /s/b.txt: 1 of 200 MB read (0%)"));
    progress.fileDone();
    EXPECT_EQ(err.fresh(), cleared("qvconvert: /s/b.txt: 1 of 200 MB read (0%)"));
    progress.startFile("/s/c.txt");
    progress.fileRead(kLarge, kLarge);
    progress.fileDone();
    EXPECT_EQ(err.fresh(), "");
}

// While folders are left to read, the count says how many files were found so far; a run that
// has one file listed may still find more.
TEST(ProgressLine, CountOnceARunOfSeveralFilesHasTakenMoreThanTwoSeconds) {
    struct Case {
        int files;
        bool allListed;
        std::chrono::milliseconds after;
        std::string shown;
    };
    const Case cases[] = {
        {3, true, 2000ms, ""},
        {3, true, 2001ms, "qvconvert: 0 of 3 files done"},
        {2, true, 2001ms, "qvconvert: 0 of 2 files done"},
        {1, true, 60000ms, ""},
        {0, true, 60000ms, ""},
        {1, false, 2001ms, "qvconvert: 0 files done, 1 found so far"},
        {0, false, 2001ms, "qvconvert: 0 files done, 0 found so far"},
        {3, false, 2000ms, ""},
    };
    for (const Case& c : cases) {
        Captured err;
        FakeClock clock;
        ProgressLine progress(terminal(clock), err.file());
        progress.filesListed(c.files, c.allListed);
        clock.now += c.after;
        progress.showCount();
        EXPECT_EQ(err.fresh(), c.shown.empty() ? "" : drawn(c.shown))
            << c.files << " " << c.allListed << " " << c.after.count();
        progress.finish();
        EXPECT_EQ(err.fresh(), c.shown.empty() ? "" : cleared(c.shown));
    }
}

// Each folder read adds its files to the count, which is the run's whole once the last folder
// is read.
TEST(ProgressLine, CountGrowsAsFoldersAreRead) {
    Captured err;
    FakeClock clock;
    ProgressLine progress(terminal(clock), err.file());
    clock.now += 3s;
    progress.filesListed(2, false);
    EXPECT_EQ(err.fresh(), drawn("qvconvert: 0 files done, 2 found so far"));
    progress.startFile("/s/a.txt");
    progress.fileDone();
    clock.now += 250ms;
    progress.filesListed(5, true);
    const std::string shown = "qvconvert: 1 of 7 files done";
    EXPECT_EQ(err.fresh(), drawn(shown, std::string("0 files done, 2 found so far").size() -
                                            std::string("1 of 7 files done").size()));
}

TEST(ProgressLine, CountChangesAtMostEveryQuarterSecondAndComesBackAfterOtherLines) {
    Captured err;
    FakeClock clock;
    ProgressLine progress(terminal(clock), err.file());
    clock.now += 3s;
    progress.filesListed(1000000000, true);
    const std::string none = "qvconvert: 0 of 1000000000 files done";
    EXPECT_EQ(err.fresh(), drawn(none));
    progress.startFile("/s/a.txt");
    progress.fileDone();
    clock.now += 100ms;
    progress.showCount();
    EXPECT_EQ(err.fresh(), "");
    // A line on standard error blanks it out; it comes back as it was until it may change.
    progress.beforeErr();
    EXPECT_EQ(err.fresh(), cleared(none));
    progress.showCount();
    EXPECT_EQ(err.fresh(), drawn(none));
    clock.now += 150ms;
    progress.showCount();
    const std::string one = "qvconvert: 1 of 1000000000 files done";
    EXPECT_EQ(err.fresh(), drawn(one));

    // A large file's line takes its place, and the rest of the longer count is blanked out.
    progress.startFile("/a");
    progress.fileRead(1, kLarge + 1);
    const std::string file = "qvconvert: /a: 0 of 64 MB read (0%)";
    EXPECT_EQ(err.fresh(), drawn(file, one.size() - file.size()));
    clock.now += 250ms;
    progress.fileDone();
    progress.showCount();
    EXPECT_EQ(err.fresh(), cleared(file) + drawn("qvconvert: 2 of 1000000000 files done"));
}

TEST(ProgressLine, LinesOnStandardOutputBlankItOutOnlyOnTheSameTerminal) {
    for (const bool outOnTerminal : {false, true}) {
        Captured err;
        FakeClock clock;
        ProgressLine progress(terminal(clock, outOnTerminal), err.file());
        progress.startFile("/s/a.txt");
        progress.fileRead(1, kLarge + 1);
        const std::string text = "qvconvert: /s/a.txt: 0 of 64 MB read (0%)";
        EXPECT_EQ(err.fresh(), drawn(text));
        progress.beforeOut();
        EXPECT_EQ(err.fresh(), outOnTerminal ? cleared(text) : "");
        progress.beforeErr();
        EXPECT_EQ(err.fresh(), outOnTerminal ? "" : cleared(text));
        // Blank already: nothing more to do.
        progress.beforeErr();
        progress.finish();
        EXPECT_EQ(err.fresh(), "");
    }
}

TEST(ProgressLine, NothingWhenNotShown) {
    Captured err;
    FakeClock clock;
    ProgressSetup setup = terminal(clock, true);
    setup.shown = false;
    ProgressLine progress(std::move(setup), err.file());
    progress.filesListed(10, true);
    for (int file = 0; file < 10; ++file) {
        clock.now += 1s;
        progress.startFile("/s/a.txt");
        progress.fileRead(kLarge, 2 * kLarge);
        progress.fileDone();
        progress.beforeOut();
        progress.beforeErr();
        progress.showCount();
    }
    progress.finish();
    EXPECT_EQ(err.all(), "");
}

// A line longer than the terminal is wide would wrap, and could not be written over.
TEST(ProgressLine, FitsInTheTerminalWithTheEndOfALongPath) {
    const std::string rest = ": 0 of 64 MB read (0%)";
    const std::string folder = "/srv/scripts/";
    struct Case {
        int columns;
        std::string path;
        std::string shown;
    };
    // 11 columns for "qvconvert: " and 22 for the rest; the last column stays free.
    const std::string fits59 = folder + std::string(26 - folder.size() - 8, 'x') + "/job.txt";
    const std::string over59 = "/" + fits59;
    const std::string fits79 = folder + std::string(46 - folder.size() - 8, 'x') + "/job.txt";
    const std::string over79 = "/" + fits79;
    const Case cases[] = {
        {60, fits59, "qvconvert: " + fits59 + rest},
        {60, over59, "qvconvert: ..." + over59.substr(over59.size() - 23) + rest},
        // A terminal that does not tell its width counts as 80 columns wide.
        {0, fits79, "qvconvert: " + fits79 + rest},
        {0, over79, "qvconvert: ..." + over79.substr(over79.size() - 43) + rest},
        // Too narrow even for the rest: the line is cut.
        {30, fits59, ("qvconvert: " + fits59).substr(0, 29)},
        // A control character is shown escaped, never sent to the terminal.
        {100, "/s/a\x1b[2Jb\r.txt", "qvconvert: /s/a\\x1b[2Jb\\r.txt" + rest},
        // So are a C1 control and a bidirectional override.
        {100,
         "/s/\xC2\x9B"
         "2K\xE2\x80\xAEtxt.exe",
         "qvconvert: /s/\\u009b2K\\u202etxt.exe" + rest},
    };
    for (const Case& c : cases) {
        Captured err;
        FakeClock clock;
        ProgressLine progress(terminal(clock, false, c.columns), err.file());
        progress.startFile(wxString::FromUTF8(c.path));
        progress.fileRead(1, kLarge + 1);
        EXPECT_EQ(err.fresh(), drawn(c.shown)) << c.columns << " " << c.path;
        EXPECT_LT(c.shown.size(), static_cast<std::size_t>(c.columns > 0 ? c.columns : 80));
    }
}

// A run over a folder whose files a terminal watches: a large file that is no script, two
// scripts (one with a warning) and an empty file, on a clock that moves on a second whenever it
// is read, so the count shows too.
class ProgressRun : public ::testing::Test {
protected:
    void SetUp() override {
        writeBytes(folder_.file("a.txt"), "[Script]\r\n[Search]\r\nold\r\n[Replace]\r\nnew\r\n");
        writeBytes(folder_.file("b.txt"), "[Script]\r\n[Search]\r\nold\r\n[Replace]\r\nnew\r\n"
                                          "[End of Quorvane Script]\r\n");
        writeBytes(folder_.file("c.txt"), "");
        writeBytes(folder_.file("big.txt"), "");
        fs::resize_file(systemPath(folder_.file("big.txt")), kLarge + 1);
    }

    int run(bool quiet, ProgressSetup progress, std::FILE* out, std::FILE* err,
            bool recursive = false) {
        BatchSettings settings;
        settings.quiet = quiet;
        settings.recursive = recursive;
        wxArrayString masks;
        masks.push_back(wxString::FromUTF8(folder_.file("*.txt")));
        return runBatch(masks, settings, *host_, out, err, std::move(progress));
    }

    ProgressSetup steppingTerminal(bool outOnTerminal) {
        ProgressSetup setup = terminal(clock_, outOnTerminal);
        setup.now = [this] { return clock_.now += 1s; };
        return setup;
    }

    TempFolder folder_;
    std::unique_ptr<Host> host_ = makeSystemHost();
    FakeClock clock_;
};

TEST_F(ProgressRun, OneTerminalShowsEveryLineWhole) {
    for (const bool quiet : {false, true}) {
        Captured plain;
        const int plainStatus = run(quiet, ProgressSetup(), plain.file(), plain.file());
        Captured shared;
        const int status = run(quiet, steppingTerminal(true), shared.file(), shared.file());
        EXPECT_EQ(status, plainStatus);
        if (quiet) {
            EXPECT_EQ(shared.all(), plain.all());
            continue;
        }
        const std::string written = shared.all();
        EXPECT_NE(written.find("qvconvert: " + folder_.file("big.txt") + ": "), std::string::npos);
        EXPECT_NE(written.find(" of 64 MB read ("), std::string::npos);
        EXPECT_NE(written.find(" of 4 files done"), std::string::npos);
        EXPECT_EQ(screen(written), linesOf(plain.all()));
    }
}

TEST_F(ProgressRun, OutputToAFileGetsNoneOfIt) {
    Captured plainOut;
    Captured plainErr;
    run(false, ProgressSetup(), plainOut.file(), plainErr.file());
    Captured out;
    Captured err;
    run(false, steppingTerminal(false), out.file(), err.file());
    EXPECT_EQ(out.all(), plainOut.all());
    EXPECT_NE(err.all().find(" of 64 MB read ("), std::string::npos);
    EXPECT_EQ(screen(err.all()), linesOf(plainErr.all()));
}

// A recursive run reads a folder only once the files before it are converted: until the last
// folder is read, the count tells the files found so far.
TEST_F(ProgressRun, RecursiveRunCountsTheFilesFoundSoFar) {
    fs::create_directory(systemPath(folder_.file("sub")));
    writeBytes((fs::path(folder_.file("sub")) / "d.txt").string(), "");
    Captured plain;
    run(false, ProgressSetup(), plain.file(), plain.file(), true);
    Captured shared;
    run(false, steppingTerminal(true), shared.file(), shared.file(), true);
    const std::string written = shared.all();
    EXPECT_NE(written.find(" files done, 4 found so far"), std::string::npos) << written;
    EXPECT_NE(written.find(" of 5 files done"), std::string::npos) << written;
    EXPECT_EQ(screen(written), linesOf(plain.all()));
}

// With standard error a pipe, as here, the binary writes no progress, however large the file.
TEST(ProgressCommand, NothingOnAPipe) {
    TempFolder folder;
    writeBytes(folder.file("big.txt"), "");
    fs::resize_file(systemPath(folder.file("big.txt")), kLarge + 1);
    const RunResult run = runConverter({"*.txt"}, folder.path());
    EXPECT_EQ(run.err, "qvconvert: " + folder.file("big.txt") +
                           ": a binary file, no script (its text holds a NUL character)" +
                           kLineEnd);
}

#ifndef _WIN32
// On a pseudo-terminal (util-linux `script`), the line shows and is gone before the result
// lines.
TEST(ProgressCommand, ShownAndBlankedOutOnATerminal) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no script command";
    }
    TempFolder folder;
    writeBytes(folder.file("a.txt"), "[Script]\r\n[Search]\r\nold\r\n[Replace]\r\nnew\r\n"
                                     "[End of Quorvane Script]\r\n");
    writeBytes(folder.file("big.txt"), "");
    fs::resize_file(folder.file("big.txt"), kLarge + 1);
    const std::string command = "cd '" + folder.path() +
                                "' && script -qec \"'" QV_BINARY_PATH
                                "' '*.txt'\" /dev/null </dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string written;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        written.append(buffer, got);
    }
    ::pclose(pipe);
    EXPECT_NE(written.find("\rqvconvert: " + folder.file("big.txt") + ": "), std::string::npos)
        << written;
    EXPECT_NE(written.find(" of 64 MB read ("), std::string::npos) << written;
    EXPECT_EQ(screen(written),
              (std::vector<std::string>{
                  folder.file("a.txt") + " was converted",
                  folder.file("big.txt") + " could NOT be converted",
                  "qvconvert: " + folder.file("big.txt") +
                      ": a binary file, no script (its text holds a NUL character)",
                  "1 file(s) converted",
                  "qvconvert: 1 converted, 1 not converted",
              }));
}
#endif

} // namespace
} // namespace qv::test
