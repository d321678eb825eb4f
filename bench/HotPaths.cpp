// The operations every conversion runs through, on generated scripts: the scan over a window,
// decoding block text, reading an [Options] block, building the document tree and saving it,
// and a whole read of a script file.
#include "ScriptGenerator.h"
#include "legacy/LegacyScriptReader.h"
#include "legacy/OptionsSection.h"
#include "legacy/SectionText.h"
#include "platform/Host.h"
#include "support/SavedForms.h"
#include "support/ScriptFiles.h"
#include "xmlout/DocumentSaver.h"
#include "xmlout/ElementWriters.h"
#include "xmlout/XmlTree.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <wx/init.h>

namespace {

using qv::bench::Encoding;
using qv::bench::Random;

// The first window of a generated script with expressions of about 600 bytes.
std::string scanWindow() {
    Random random(7);
    std::string window = qv::bench::sectionedScript(random, Encoding::Ansi, 64000, 100);
    window.resize(32000);
    return window;
}

// Every header that ends a block, from the start of the window to its end.
void WindowScan(benchmark::State& state) {
    const std::string window = scanWindow();
    for (auto _ : state) {
        std::size_t headers = 0;
        for (std::size_t at = qv::findHeader(window.data(), 0, window.size());
             at != qv::kNoPosition; at = qv::findHeader(window.data(), at + 1, window.size())) {
            ++headers;
        }
        benchmark::DoNotOptimize(headers);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(window.size()));
}
BENCHMARK(WindowScan);

// Each section of the window as the scan handles it: the header line, then the block's end.
void WindowSections(benchmark::State& state) {
    const std::string window = scanWindow();
    const char* data = window.data();
    const std::size_t limit = window.size();
    for (auto _ : state) {
        qv::Expression expression;
        std::size_t header = qv::findHeader(data, 0, limit);
        while (header != qv::kNoPosition) {
            const std::size_t start =
                qv::parseSectionHeader(data, header, limit, 1252, expression).blockStart;
            const std::size_t end = qv::findNextHeader(data, start, limit);
            header = end == qv::kNoPosition ? end : qv::findHeader(data, end, limit);
        }
        benchmark::DoNotOptimize(expression.repeatCount);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(window.size()));
}
BENCHMARK(WindowSections);

// Block text of 4 KB: arg 0 Western code page, 1 UTF-8, 2 plain ASCII in the Western code page.
void DecodeBlock(benchmark::State& state) {
    Random random(11);
    const Encoding encoding = state.range(0) == 1 ? Encoding::Utf8 : Encoding::Ansi;
    std::string block = qv::bench::blockText(random, encoding, 4096);
    if (state.range(0) == 2) {
        for (char& byte : block) {
            byte = static_cast<unsigned char>(byte) < 0x80 ? byte : 'e';
        }
    }
    const unsigned codePage = encoding == Encoding::Utf8 ? qv::kCodePageUtf8 : 1252;
    for (auto _ : state) {
        wxString text;
        qv::decodeBlockText(block.data(), block.size(), codePage, text);
        benchmark::DoNotOptimize(text.wx_str());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.size()));
}
BENCHMARK(DecodeBlock)->Arg(0)->Arg(1)->Arg(2);

// A document whose pieces go nowhere, as a file's would go to the system: what a benchmark puts
// in it costs what the writer costs.
class DiscardedDocument {
public:
    qv::DocumentOutput& out() { return out_; }

private:
    qv::ChunkWriter discard_ = [](const char* data, std::size_t) {
        benchmark::DoNotOptimize(data);
        return true;
    };
    qv::DocumentOutput out_{discard_};
};

// A text of 1 MB decoded and put in its saved form, the way a long search text goes. Arg 0: 0 the
// wide way (appendDecodedBytes, then the tree's encoding), 1 the UTF-8 way the document writer
// takes (appendDecodedUtf8, then putSavedUtf8Text into a document); arg 1: 0 UTF-8, 1 the Western
// code page; arg 2: 0 as is, 1 with character references; arg 3: 0 the generator's words (a quarter
// of them with letters beyond ASCII or characters the saved form escapes), 1 the same with each
// byte above 7F made an "e": ASCII-heavy text.
void DecodeAndSave(benchmark::State& state) {
    Random random(13);
    const Encoding encoding = state.range(1) == 0 ? Encoding::Utf8 : Encoding::Ansi;
    std::string bytes = qv::bench::blockText(random, encoding, 1 << 20);
    if (state.range(3) == 1) {
        for (char& byte : bytes) {
            byte = static_cast<unsigned char>(byte) < 0x80 ? byte : 'e';
        }
    }
    const unsigned codePage = encoding == Encoding::Utf8 ? qv::kCodePageUtf8 : 1252;
    const qv::TextForm form =
        state.range(2) == 0 ? qv::TextForm::AsIs : qv::TextForm::CharacterReferences;
    DiscardedDocument document;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            wxString text;
            qv::appendDecodedBytes(bytes.data(), bytes.size(), codePage, text);
            qv::XmlTree tree("r");
            tree.prependTextElement(tree.root(), "t", text, form);
            benchmark::DoNotOptimize(tree.root().firstChild->text.data);
        } else {
            std::string text;
            qv::appendDecodedUtf8(bytes.data(), bytes.size(), codePage, text);
            qv::putSavedUtf8Text(document.out(), text, form);
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(DecodeAndSave)
    ->ArgNames({"utf8way", "ansi", "refs", "ascii"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The two steps of the UTF-8 way alone on the same texts: arg 0: 0 decoding, 1 the saved form
// with character references; arg 1: 0 UTF-8, 1 the Western code page; arg 2: 1 ASCII-heavy.
void Utf8WaySteps(benchmark::State& state) {
    Random random(13);
    const Encoding encoding = state.range(1) == 0 ? Encoding::Utf8 : Encoding::Ansi;
    std::string bytes = qv::bench::blockText(random, encoding, 1 << 20);
    if (state.range(2) == 1) {
        for (char& byte : bytes) {
            byte = static_cast<unsigned char>(byte) < 0x80 ? byte : 'e';
        }
    }
    const unsigned codePage = encoding == Encoding::Utf8 ? qv::kCodePageUtf8 : 1252;
    std::string text;
    qv::appendDecodedUtf8(bytes.data(), bytes.size(), codePage, text);
    DiscardedDocument document;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            std::string decoded;
            qv::appendDecodedUtf8(bytes.data(), bytes.size(), codePage, decoded);
            benchmark::DoNotOptimize(decoded.data());
        } else {
            qv::putSavedUtf8Text(document.out(), text, qv::TextForm::CharacterReferences);
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(Utf8WaySteps)
    ->ArgNames({"save", "ansi", "ascii"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void ParseOptions(benchmark::State& state) {
    Random random(3);
    std::string block;
    while (block.find("Max Date Filter") == std::string::npos) {
        block = qv::bench::optionsBlockText(random);
    }
    wxString text;
    qv::decodeBlockText(block.data(), block.size(), 1252, text);
    for (auto _ : state) {
        qv::ScriptOptions options;
        benchmark::DoNotOptimize(qv::parseOptionsText(options, &text));
    }
}
BENCHMARK(ParseOptions);

// The expressions of a generated script of about 600 KB, as the reader leaves them.
qv::ExpressionList readExpressions(std::size_t bytes, std::size_t count) {
    Random random(5);
    const std::string script = qv::bench::sectionedScript(random, Encoding::Utf8, bytes, count);
    char path[] = "/tmp/qvbench-XXXXXX";
    const int fd = ::mkstemp(path);
    qv::ExpressionList expressions;
    if (fd < 0) {
        return expressions;
    }
    const bool written =
        ::write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
    ::close(fd);
    if (written) {
        const auto host = qv::makeSystemHost();
        qv::LegacyScriptReader reader(*host);
        expressions = qv::readScript(reader, path).expressions;
    }
    ::unlink(path);
    return expressions;
}

std::unique_ptr<qv::XmlTree> documentTree(const qv::ExpressionList& expressions) {
    auto tree = std::make_unique<qv::XmlTree>("kt_qv_script");
    for (auto expression = expressions.rbegin(); expression != expressions.rend(); ++expression) {
        qv::writeExpressionElement(**expression, *tree, tree->root());
    }
    return tree;
}

void BuildTree(benchmark::State& state) {
    const qv::ExpressionList expressions = readExpressions(600000, 1000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(documentTree(expressions).get());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(expressions.size()));
}
BENCHMARK(BuildTree)->Unit(benchmark::kMillisecond);

void SaveDocument(benchmark::State& state) {
    const std::unique_ptr<qv::XmlTree> tree = documentTree(readExpressions(600000, 1000));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string document = qv::test::renderDocument(tree->root());
        bytes = document.size();
        benchmark::DoNotOptimize(document.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(SaveDocument)->Unit(benchmark::kMillisecond);

// A whole read of a 4 MB script: windows, headers, block text.
void ReadScript(benchmark::State& state) {
    Random random(9);
    const std::string script = qv::bench::sectionedScript(random, Encoding::Ansi, 4000000, 6000);
    char path[] = "/tmp/qvbench-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0 ||
        ::write(fd, script.data(), script.size()) != static_cast<ssize_t>(script.size())) {
        state.SkipWithError("cannot write the script");
        return;
    }
    ::close(fd);
    const auto host = qv::makeSystemHost();
    for (auto _ : state) {
        qv::LegacyScriptReader reader(*host);
        benchmark::DoNotOptimize(qv::readScript(reader, path).expressions.size());
    }
    ::unlink(path);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(script.size()));
}
BENCHMARK(ReadScript)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    wxInitializer initializer;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
