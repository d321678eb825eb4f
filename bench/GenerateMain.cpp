// Writes the benchmark's workloads:
//   qvgenerate batch FOLDER COUNT [SEED]            COUNT scripts of about 2 KB in FOLDER
//   qvgenerate sectioned FILE BYTES EXPRESSIONS [SEED]
//   qvgenerate small FILE BYTES [SEED]                  a script of small expressions
//   qvgenerate pairs FILE BYTES [SEED]
#include "ScriptGenerator.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace {

using qv::bench::Encoding;
using qv::bench::Random;

constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

bool parseNumber(const char* text, std::size_t& value) {
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "qvgenerate: cannot create %s\n", path.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

std::string numberedName(std::size_t number) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    std::string name(digits, result.ptr);
    if (name.size() < 5) {
        name.insert(0, 5 - name.size(), '0');
    }
    return "script" + name + ".txt";
}

// Most scripts of a batch are sectioned, with options, a few expressions and paths; one in ten
// is a plain list of line pairs, and three in ten are UTF-8.
bool generateBatch(const std::string& folder, std::size_t count, Random& random) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Encoding encoding = random.chance(30) ? Encoding::Utf8 : Encoding::Ansi;
        const std::string bytes = random.chance(10)
                                      ? qv::bench::linePairScript(random, encoding, 2000)
                                      : qv::bench::sectionedScript(random, encoding, 1900, 3);
        if (!writeFile(folder + "/" + numberedName(i), bytes)) {
            return false;
        }
        total += bytes.size();
    }
    std::printf("%zu scripts, %zu bytes\n", count, total);
    return true;
}

using PieceWriter = std::function<bool(std::string& piece)>;

// Writes the script that `generate` hands to its writer in pieces, so that one of gigabytes is
// not held in memory, and prints how many expressions (set by `generate`) and bytes it holds.
int writePieces(const std::string& path, std::size_t& expressions,
                const std::function<bool(const PieceWriter&)>& generate) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "qvgenerate: cannot create %s\n", path.c_str());
        return 1;
    }
    std::size_t total = 0;
    const bool written = generate([&](std::string& piece) {
        total += piece.size();
        return std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
    });
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "qvgenerate: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("%zu expressions, %zu bytes\n", expressions, total);
    return 0;
}

int usage() {
    std::fputs("usage: qvgenerate batch FOLDER COUNT [SEED]\n"
               "       qvgenerate sectioned FILE BYTES EXPRESSIONS [SEED]\n"
               "       qvgenerate small FILE BYTES [SEED]\n"
               "       qvgenerate pairs FILE BYTES [SEED]\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        return usage();
    }
    const std::string_view kind = argv[1];
    const std::string target = argv[2];
    std::size_t amount = 0;
    std::size_t expressions = 0;
    std::size_t seed = 1;
    // Only a sectioned script takes a number of expressions before its seed.
    const bool sectioned = kind == "sectioned";
    const int seedAt = sectioned ? 5 : 4;
    if (!parseNumber(argv[3], amount) ||
        (sectioned && (argc < 5 || !parseNumber(argv[4], expressions))) ||
        (argc > seedAt && !parseNumber(argv[seedAt], seed))) {
        return usage();
    }
    Random random(seed);
    if (kind == "batch") {
        return generateBatch(target, amount, random) ? 0 : 1;
    }
    if (sectioned) {
        return writePieces(target, expressions, [&](const PieceWriter& write) {
            return qv::bench::writeSectionedScript(random, Encoding::Ansi, amount, expressions,
                                                   kPieceBytes, write);
        });
    }
    if (kind == "small") {
        return writePieces(target, expressions, [&](const PieceWriter& write) {
            return qv::bench::writeSmallExpressionScript(random, amount, kPieceBytes, expressions,
                                                         write);
        });
    }
    if (kind == "pairs") {
        const std::string bytes = qv::bench::linePairScript(random, Encoding::Utf8, amount);
        std::printf("%zu bytes\n", bytes.size());
        return writeFile(target, bytes) ? 0 : 1;
    }
    return usage();
}
