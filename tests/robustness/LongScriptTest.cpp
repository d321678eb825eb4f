// A legacy script of 1 GiB whose bulk is text the reader passes over: unrecognised brackets
// between two expressions. It converts exactly as the same script without the bulk, and the
// reader's memory stays bounded by its window: the converter's peak resident memory is a small
// fraction of the file. The file is written in the test's temporary folder, never stored.
#include "RobustnessSupport.h"

#include <fstream>

namespace qv::test {
namespace {

constexpr std::size_t kBulk = std::size_t{1} << 30;
constexpr long kMemoryBoundKiB = 128 * 1024;

const std::string kHead = "[Script]\r\n[Options]\r\nShow_Files=0\r\n[Search]\r\nold\r\n"
                          "[Replace]\r\nnew\r\n[Expression]\r\n";
const std::string kTail = "[Search /W]\r\nlast\r\n[Replace]\r\nfinal\r\n[Path]\r\n"
                          "C:\\Data\\*.txt\r\n[End of Quorvane Script]\r\n";

// The small script, and the large one: the small one with a gigabyte of brackets inside.
void writeScripts(const TempFolder& folder) {
    writeBytes(folder.file("small.txt"), kHead + kTail);
    // One chunk of lines full of brackets that start no section, cut at a line end.
    std::string chunk;
    for (int line = 0; chunk.size() < 1024 * 1024 - 200; ++line) {
        chunk += "[note " + std::to_string(line) + "] skipped [Sea] [Pat] [End] [x]\r\n";
    }
    std::ofstream out(folder.file("large.txt"), std::ios::binary);
    out << kHead;
    for (std::size_t written = 0; written < kBulk; written += chunk.size()) {
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    out << kTail;
    ASSERT_TRUE(out.good());
}

TEST(LongScript, GigabyteOfSkippedBracketsConvertsWithBoundedMemory) {
    TempFolder folder;
    writeScripts(folder);

    const RunResult run = runConverter({"*.txt"}, folder.path());
    EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{
                                    convertedLine(folder.file("large.txt")),
                                    convertedLine(folder.file("small.txt")),
                                    "2 file(s) converted",
                                }));
    // Standard error is a pipe here: no progress, for all the size and the time the run takes.
    // The [Expression] header that ends the first expression's replacement is the one warning.
    std::string warnings;
    for (const char* name : {"large.txt", "small.txt"}) {
        warnings += "qvconvert: warning: " + folder.file(name) +
                    ": an [Expression] section, not carried over: the XML script has no place "
                    "for it\n";
    }
    EXPECT_EQ(run.err,
              warnings +
                  "qvconvert: 2 converted, 2 of them with warnings (2 expression section)\n");
    EXPECT_EQ(readBytes(folder.file("large.qvk")), readBytes(folder.file("small.qvk")));
    EXPECT_LT(run.peakMemoryKiB, kMemoryBoundKiB);
}

// Through a pipe, the large script is copied to an unnamed file in $TMPDIR to be read: the
// filter writes the small script's XML script, in the same bounded memory.
TEST(LongScript, GigabyteThroughAPipeConvertsWithBoundedMemory) {
    TempFolder folder;
    writeScripts(folder);
    ASSERT_EQ(runConverter({"small.txt"}, folder.path()).exitCode, 0);
    TempFolder spool;
    RunOptions options;
    options.inputFile = folder.file("large.txt");
    options.inputThroughPipe = true;
    options.extraEnv = {"TMPDIR=" + spool.path()};
    const RunResult run = runConverter({"-"}, folder.path(), options);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out == readBytes(folder.file("small.qvk")));
    EXPECT_EQ(run.err, "qvconvert: warning: standard input: an [Expression] section, not carried "
                       "over: the XML script has no place for it\n");
    EXPECT_LT(run.peakMemoryKiB, kMemoryBoundKiB);
    // The copy had no name, and is gone with the run.
    EXPECT_TRUE(std::filesystem::is_empty(spool.path()));
}

} // namespace
} // namespace qv::test
