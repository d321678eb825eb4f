// The converter against the conversion it replaced, which read the whole file into memory before
// it wrote a byte of the document (kept under tests/support/reference). The first byte of the
// input chooses the settings, the rest is the script file: it is converted by the converter into
// a .qvk file beside it, and by the reference in memory, and both must give the same verdict, the
// same findings and the same document bytes (and no document when the file does not convert).
// Inputs up to the fuzzer's -max_len reach past the scan window, the read pieces, the saver's
// buffer and the tree's blocks.
#include "FuzzSupport.h"
#include "reference/Sameness.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    using namespace qv::fuzz;
    FuzzEnvironment& environment = FuzzEnvironment::get();

    InputReader input(data, size);
    const std::uint8_t selector = input.byte();
    // ANSI text in the Western code page (the host's) or the Japanese one; half of the inputs
    // read as with --utf8, and half written on a second thread from the first expression.
    reference::Settings settings;
    settings.codePage = (selector & 1) != 0 ? 932 : 0;
    settings.readUnmarkedUtf8 = (selector & 2) != 0;
    if ((selector & 4) != 0) {
        settings.threadFrom = 0;
    }
    const std::string bytes = input.rest();

    EmulatedDrives host = environment.makeHost(1252);
    const wxString path = wxString::FromUTF8(environment.folder() + "/script.txt");
    const std::string difference = reference::differenceFromReference(bytes, path, host, settings);
    if (!difference.empty()) {
        std::fprintf(stderr, "%s", difference.c_str());
        fail("the converter and the reference conversion differ");
    }
    return 0;
}
