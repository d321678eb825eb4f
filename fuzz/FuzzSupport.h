#pragma once

#include "platform/EmulatedDrives.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>

namespace qv::fuzz {

// A property the target checks failed: report it and stop, so the fuzzer keeps the input.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

#define QV_FUZZ_CHECK(condition)                                                                   \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            ::qv::fuzz::fail(#condition);                                                          \
        }                                                                                          \
    } while (false)

// For the per-character work of a target's own checks: left out of the coverage the fuzzer steers
// by, where it adds nothing about the code under test and costs most of the time.
#define QV_FUZZ_NO_COVERAGE __attribute__((no_sanitize("coverage")))

// A failed library assertion is a finding too, not a message to scroll past.
inline void abortOnAssert(const wxString& file, int line, const wxString& function,
                          const wxString& condition, const wxString& message) {
    std::fprintf(stderr, "library assertion %s:%d in %s: %s %s\n", file.utf8_str().data(), line,
                 function.utf8_str().data(), condition.utf8_str().data(),
                 message.utf8_str().data());
    std::abort();
}

// The process-wide set-up every target shares: the library, silent logging, and a private
// folder under the system's temporary folder that is removed when the fuzzer exits.
class FuzzEnvironment {
public:
    static FuzzEnvironment& get() {
        // Never destroyed: the exit handler below still needs the folder's name.
        static FuzzEnvironment* environment = new FuzzEnvironment;
        return *environment;
    }

    const std::string& folder() const { return folder_; }

    // A host of its own: C: and D: over folders of the private folder, the current folder
    // D:\Work, with C:\Data, D:\Work\Sub and the file C:\Data\notes.txt.
    EmulatedDrives makeHost(unsigned ansiCodePage) const {
        return EmulatedDrives({{'C', folder_ + "/c"}, {'D', folder_ + "/d"}}, "D:\\Work",
                              ansiCodePage);
    }

    void writeFile(const std::string& path, const std::string& bytes) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            fail("cannot write the fuzz input file");
        }
    }

private:
    FuzzEnvironment() {
        namespace fs = std::filesystem;
        wxSetAssertHandler(abortOnAssert);
        wxLog::EnableLogging(false);
        std::string pattern = (fs::temp_directory_path() / "qvfuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            fail("cannot create a temporary folder");
        }
        folder_ = pattern;
        fs::create_directories(folder_ + "/c/Data");
        fs::create_directories(folder_ + "/d/Work/Sub");
        writeFile(folder_ + "/c/Data/notes.txt", "notes");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(get().folder_, ignored);
        });
    }

    wxInitializer initializer_;
    std::string folder_;
};

// Reads the fuzz input front to back; past its end every read gives zero.
class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t u16() {
        const std::uint16_t low = byte();
        return static_cast<std::uint16_t>(low | (byte() << 8));
    }
    std::uint32_t u32() {
        const std::uint32_t low = u16();
        return low | (static_cast<std::uint32_t>(u16()) << 16);
    }
    // Up to `count` bytes, fewer at the end of the input.
    std::string bytes(std::size_t count) {
        count = std::min(count, size_ - at_);
        std::string taken(reinterpret_cast<const char*>(data_ + at_), count);
        at_ += count;
        return taken;
    }
    std::string rest() { return bytes(size_ - at_); }
    bool empty() const { return at_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The ANSI code pages the targets run with: Western, Cyrillic, Japanese (multi-byte) and Greek.
inline unsigned codePageFor(std::uint8_t selector) {
    static const unsigned kCodePages[] = {1252, 1251, 932, 1253};
    return kCodePages[selector % 4];
}

} // namespace qv::fuzz
