// The memory floor: takes BYTES of fresh memory from the allocator and writes one byte of each
// page, as any program that builds that much in memory must. bench/run.sh times it beside the
// conversion of a file of the same size.
//   qvtouch BYTES
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    std::size_t bytes = 0;
    const char* text = argc == 2 ? argv[1] : "";
    const char* end = text + std::strlen(text);
    const auto parsed = std::from_chars(text, end, bytes);
    if (argc != 2 || parsed.ec != std::errc() || parsed.ptr != end || bytes == 0) {
        std::fputs("usage: qvtouch BYTES\n", stderr);
        return 2;
    }
    auto* memory = static_cast<volatile char*>(std::malloc(bytes));
    if (memory == nullptr) {
        std::fputs("qvtouch: out of memory\n", stderr);
        return 1;
    }
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    for (std::size_t at = 0; at < bytes; at += page) {
        memory[at] = 1;
    }
    std::free(const_cast<char*>(memory));
    return 0;
}
