#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <wx/string.h>

namespace qv {

// What the progress line needs to know of where it is shown. The run's own comes from
// terminalProgress; tests give their own clock and terminal.
struct ProgressSetup {
    using Clock = std::chrono::steady_clock;

    // Whether the line is shown at all: standard error is a terminal.
    bool shown = false;
    // Whether standard output writes to the terminal too, so that its lines must not land on
    // the progress line.
    bool outOnTerminal = false;
    // The terminal's width in columns; 0 when it cannot be told.
    std::function<int()> columns;
    std::function<Clock::time_point()> now;
};

// The setup of a run that writes its lines to `out` and `err`.
ProgressSetup terminalProgress(std::FILE* out, std::FILE* err);

// One line on the terminal, written over in place (a carriage return, never a line feed), that
// tells how far a run has come: while a large file is read, how much of it ("qvconvert: <path>:
// 312 of 1024 MB read (30%)"), and between the files of a long run, how many are done of those
// listed: "qvconvert: 120 of 10000 files done" once every folder is read, "qvconvert: 120 files
// done, 340 found so far" while a walk still has folders to read. Its text changes at most every
// kUpdateInterval; it is blanked out before any other line is written where it stands, so that no
// line is mixed into it. Nothing is written when the setup does not show it.
class ProgressLine {
public:
    using Clock = ProgressSetup::Clock;
    // A file larger than this tells how far its reading has come.
    static constexpr std::uint64_t kLargeFile = std::uint64_t{64} * 1024 * 1024;
    // A run of several files that has taken longer than this tells how many are done.
    static constexpr Clock::duration kLongRun = std::chrono::seconds(2);
    static constexpr Clock::duration kUpdateInterval = std::chrono::milliseconds(250);

    // The run starts now.
    ProgressLine(ProgressSetup setup, std::FILE* err);

    // The run has listed `files` more files to convert; `allListed`: it has no folder left to
    // read, so the files listed are all it converts.
    void filesListed(int files, bool allListed);
    // The file at `path` is about to be read.
    void startFile(const wxString& path);
    // The reading of the current file has come to `done` bytes of its `size`.
    void fileRead(std::uint64_t done, std::uint64_t size);
    // The current file is finished: its line goes, and it counts as done.
    void fileDone();
    // Shows how many files are done, when the run has taken long enough; a count that other
    // lines blanked out comes back.
    void showCount();

    // Before a line is written to standard output, or to standard error: the progress line is
    // blanked out when the line would land on it.
    void beforeOut();
    void beforeErr();
    // Blanks the line out for good, before the run's last line.
    void finish();

private:
    void draw(const std::string& text);
    void clear();
    std::string fitted(const std::string& path, const std::string& rest) const;

    ProgressSetup setup_;
    std::FILE* err_;
    Clock::time_point started_;
    int files_ = 0;
    bool allListed_ = false;
    int done_ = 0;
    wxString path_;
    // The file's line has been drawn since the file started, last at fileDrawn_.
    bool fileShown_ = false;
    Clock::time_point fileDrawn_;
    // The count's text as last drawn, at countDrawn_.
    std::string countText_;
    Clock::time_point countDrawn_;
    // The columns the terminal's line holds text in; 0 when it is blank.
    std::size_t shownWidth_ = 0;
};

} // namespace qv
