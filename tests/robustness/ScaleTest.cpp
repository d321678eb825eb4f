// Long units of a script come through whole: a search block of several megabytes, for which the
// reader's window grows until the block fits, and a [Path block with a long list of masks.
#include "RobustnessSupport.h"

namespace qv::test {
namespace {

TEST(Scale, SearchBlockOfSeveralMegabytesIsReadWhole) {
    // Lines with brackets that end no block, so the scan has to look at all of them.
    std::string block;
    std::string written;
    for (int line = 0; block.size() < 6 * 1024 * 1024; ++line) {
        const std::string text = "line " + std::to_string(line) + " [note] \\[Search] [Sea";
        block += text + "\r\n";
        written += text + "&amp;#13;&amp;#10;";
    }
    block.resize(block.size() - 2);
    written.resize(written.size() - 18);

    TempFolder folder;
    writeBytes(folder.file("big.txt"),
               "[Script]\r\n[Search]\r\n" + block +
                   "\r\n[Replace]\r\nsmall\r\n[End of Quorvane Script]\r\n");
    const RunResult run = runConverter({"big.txt"}, folder.path());
    EXPECT_EQ(run.out, convertedLine(folder.file("big.txt")) + "\n1 file(s) converted\n");
    // Compared as a whole without printing megabytes when it differs.
    EXPECT_TRUE(readBytes(folder.file("big.qvk")) ==
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                "<kt_qv_script>\n"
                "    <kt_qv_options/>\n"
                "    <kt_qv_info>\n"
                "        <search_string>" +
                    written +
                    "</search_string>\n"
                    "        <replace_string>small</replace_string>\n"
                    "    </kt_qv_info>\n"
                    "</kt_qv_script>\n");
}

TEST(Scale, PathBlockWithEightyThousandMasksKeepsThemInOrder) {
    std::string masks;
    for (int i = 0; i < 80000; ++i) {
        masks += (i == 0 ? "*." : ";*.") + std::to_string(i);
    }
    TempFolder folder;
    writeBytes(folder.file("masks.txt"),
               "[Script]\r\n[Path]\r\nC:\\D;" + masks + "\r\n[End of Quorvane Script]\r\n");
    const RunResult run = runConverter({"masks.txt"}, folder.path());
    EXPECT_EQ(run.out, convertedLine(folder.file("masks.txt")) + "\n1 file(s) converted\n");
    EXPECT_TRUE(readBytes(folder.file("masks.qvk")) ==
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                "<kt_qv_script>\n"
                "    <kt_qv_options/>\n"
                "    <kt_file_list_info search_subdir=\"1\" sort_file_names=\"0\" "
                "sort_ascending=\"1\">\n"
                "        <mask>" +
                    masks +
                    "</mask>\n"
                    "        <path>C:\\D\\</path>\n"
                    "    </kt_file_list_info>\n"
                    "</kt_qv_script>\n");
}

} // namespace
} // namespace qv::test
