// The whole legacy reader on arbitrary file bytes. The input describes a file as a prefix, a
// middle part repeated up to 256 times and a suffix, so scripts of many windows, units longer
// than a window and long runs of unrecognised brackets are all reachable from small inputs.
//
// Besides crashes and hangs, the target checks that the windowed reader yields exactly what one
// pass over the whole file in memory yields (the scan's results never depend on where windows
// fall), with the same findings and the same verdict on binary data, that the host's current
// folder is the same after the read, and the shape of the folder/mask pairs. Half of the inputs
// are read as with --utf8: a file without a mark that is all well-formed UTF-8 is read as UTF-8.
#include "FuzzSupport.h"
#include "ModelCompare.h"
#include "legacy/AsciiCase.h"
#include "legacy/LegacyScriptReader.h"
#include "legacy/LinePairs.h"
#include "legacy/OptionsSection.h"
#include "legacy/PathSection.h"
#include "legacy/SectionText.h"
#include "legacy/Utf8Check.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <wx/translation.h>

namespace qv::fuzz {
namespace {

constexpr std::size_t kMaxFileSize = 1 << 18;

// The reader's rules applied to the whole file at once: a single window that holds the end.
class WholeFileReader {
public:
    WholeFileReader(const std::string& bytes, Host& host, bool readUnmarkedUtf8,
                    LegacyScriptReader& result)
        : data_(bytes.data()), limit_(bytes.size()), host_(host),
          readUnmarkedUtf8_(readUnmarkedUtf8), result_(result) {}

    void read() {
        result_.options.reset();
        result_.searchSubdir = 2;
        result_.expressions.clear();
        result_.folderMaskPairs.clear();
        result_.findings.clear();
        result_.binary = false;
        const bool mark = limit_ >= 4 && std::memcmp(data_, "\xEF\xBB\xBF", 3) == 0;
        Utf8Check check;
        check.add(data_, limit_);
        const bool utf8 = mark || (readUnmarkedUtf8_ && check.isUtf8WithHighBytes());
        markLength_ = mark ? 3 : 0;
        result_.encoding = utf8 ? TextEncoding::Utf8 : TextEncoding::Ansi;
        codePage_ = utf8 ? kCodePageUtf8 : host_.ansiCodePage();
        scan();
        const bool foundAnything =
            !result_.expressions.empty() || !result_.folderMaskPairs.empty() || result_.options;
        if (!utf8 && !result_.binary && foundAnything && check.isUtf8WithHighBytes()) {
            result_.findings.add(FindingKind::Utf8WithoutMark, std::to_string(codePage_));
        }
        if (!result_.binary && !foundAnything) {
            result_.findings.clear();
            result_.binary =
                !readLinePairs(data_, limit_, host_.ansiCodePage(), result_.expressions);
            if (!result_.expressions.empty()) {
                result_.findings.add(FindingKind::ReadAsLinePairs,
                                     std::to_string(result_.expressions.size()));
            }
        }
        if (result_.binary) {
            result_.expressions.clear();
            result_.folderMaskPairs.clear();
            result_.options.reset();
            result_.searchSubdir = 2;
            result_.findings.clear();
        }
    }

private:
    std::size_t nextBracket(std::size_t from) const {
        const void* found = from < limit_ ? std::memchr(data_ + from, '[', limit_ - from) : nullptr;
        return found == nullptr ? kNoPosition
                                : static_cast<std::size_t>(static_cast<const char*>(found) - data_);
    }

    std::size_t blockEnd(std::size_t start) const {
        const std::size_t end = findNextHeader(data_, start, limit_);
        return end != kNoPosition ? end : trimBlockEnd(data_, start, limit_);
    }

    bool at(std::size_t position, std::string_view word) const {
        return startsWithWord(data_, position, limit_, word);
    }

    void decode(std::size_t start, std::size_t end, wxString& target) {
        if (!decodeBlockText(data_ + start, end - start, codePage_, target)) {
            result_.binary = true;
        }
    }

    std::size_t leading() {
        // The first line ends at the first "]" of the first window.
        const std::size_t firstWindow = std::min(limit_, kScanWindowSize);
        const std::size_t start = leadingTextStart(data_, firstWindow, markLength_);
        if (start == kNoPosition) {
            return kNoPosition;
        }
        if (start == markLength_ && startsBodySection(data_, start, firstWindow)) {
            return start;
        }
        const void* closing = std::memchr(data_, ']', firstWindow);
        const auto closingAt = static_cast<std::size_t>(static_cast<const char*>(closing) - data_);
        std::size_t header = findHeader(data_, start, limit_);
        if (header == kNoPosition) {
            return nextBracket(closingAt + 1);
        }
        wxString scratch;
        if (at(header, kExpressionWord)) {
            const std::size_t body =
                parseSectionHeader(data_, header, limit_, nullptr, scratch, nullptr, codePage_);
            header = nextBracket(blockEnd(body));
        }
        if (header != kNoPosition && at(header, kOptionsWord)) {
            const std::size_t body =
                parseSectionHeader(data_, header, limit_, nullptr, scratch, nullptr, codePage_);
            const std::size_t end = blockEnd(body);
            wxString text;
            decode(body, end, text);
            applyOptionsSection(result_, text);
            header = nextBracket(end);
        }
        return header;
    }

    void closeOpen() {
        if (open_) {
            result_.expressions.push_back(std::move(open_));
        }
    }

    void scan() {
        std::size_t position = leading();
        while (position != kNoPosition) {
            if (at(position, kSearchWord)) {
                closeOpen();
                open_ = std::make_unique<Expression>();
                bool blockFlag = false;
                const std::size_t start =
                    parseSectionHeader(data_, position, limit_, &blockFlag, open_->comment,
                                       open_.get(), codePage_, &result_.findings);
                const std::size_t end = blockEnd(start);
                decode(start, end, open_->searchText);
                if (blockFlag) {
                    applySpecialSearchText(*open_);
                }
                position = nextBracket(end);
            } else if (at(position, kReplaceWord)) {
                wxString comment;
                const std::size_t start =
                    parseSectionHeader(data_, position, limit_, nullptr, comment, open_.get(),
                                       codePage_, &result_.findings);
                if (open_ && !comment.empty()) {
                    joinReplaceComment(*open_, comment);
                }
                const std::size_t end = blockEnd(start);
                if (open_) {
                    decode(start, end, open_->replaceText);
                    closeOpen();
                }
                position = nextBracket(end);
            } else if (at(position, kPathWord)) {
                closeOpen();
                wxString scratch;
                const std::size_t start =
                    parseSectionHeader(data_, position, limit_, nullptr, scratch, nullptr,
                                       codePage_, &result_.findings);
                const std::size_t end = blockEnd(start);
                wxString folder;
                wxString mask;
                decode(start, end, folder);
                normalizePathBlock(folder, mask, host_);
                result_.folderMaskPairs.Add(folder);
                result_.folderMaskPairs.Add(mask);
                position = nextBracket(end);
            } else if (at(position, kEndMarker)) {
                break;
            } else {
                position = nextBracket(position + 1);
            }
        }
        closeOpen();
    }

    const char* data_;
    std::size_t limit_;
    Host& host_;
    bool readUnmarkedUtf8_;
    LegacyScriptReader& result_;
    unsigned codePage_ = 0;
    std::size_t markLength_ = 0;
    std::unique_ptr<Expression> open_;
};

void checkSameYield(const LegacyScriptReader& windowed, const LegacyScriptReader& whole) {
    QV_FUZZ_CHECK(windowed.encoding == whole.encoding);
    QV_FUZZ_CHECK(!windowed.readError);
    QV_FUZZ_CHECK(windowed.binary == whole.binary);
    QV_FUZZ_CHECK(sameFindings(windowed.findings, whole.findings));
    QV_FUZZ_CHECK(windowed.expressions.size() == whole.expressions.size());
    for (std::size_t i = 0; i < whole.expressions.size(); ++i) {
        QV_FUZZ_CHECK(sameExpression(*windowed.expressions[i], *whole.expressions[i]));
    }
    QV_FUZZ_CHECK(windowed.folderMaskPairs == whole.folderMaskPairs);
    QV_FUZZ_CHECK(static_cast<bool>(windowed.options) == static_cast<bool>(whole.options));
    if (whole.options) {
        QV_FUZZ_CHECK(sameOptions(*windowed.options, *whole.options));
        QV_FUZZ_CHECK(windowed.scriptLoop == whole.scriptLoop);
    }
    QV_FUZZ_CHECK(windowed.searchSubdir == whole.searchSubdir);
}

void checkPairs(const wxArrayString& pairs) {
    QV_FUZZ_CHECK(pairs.size() % 2 == 0);
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
        const wxString& folder = pairs[i];
        QV_FUZZ_CHECK(!folder.empty());
        QV_FUZZ_CHECK(folder.Last() == '\\' || folder.Last() == '/' ||
                      sameIgnoringAsciiCase(folder, wxGetTranslation("Local Hard Drives")));
    }
}

} // namespace
} // namespace qv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    using namespace qv::fuzz;
    FuzzEnvironment& environment = FuzzEnvironment::get();

    InputReader input(data, size);
    const std::uint8_t selector = input.byte();
    const unsigned codePage = codePageFor(selector);
    const bool readUnmarkedUtf8 = (selector & 4) != 0;
    const std::size_t repeats = 1 + input.byte();
    const std::size_t prefixLength = input.u16();
    const std::size_t middleLength = input.u16();
    const std::string prefix = input.bytes(prefixLength);
    const std::string middle = input.bytes(middleLength);
    const std::string suffix = input.rest();

    std::string bytes = prefix;
    for (std::size_t i = 0; i < repeats && bytes.size() + middle.size() <= kMaxFileSize; ++i) {
        bytes += middle;
    }
    bytes += suffix;

    const std::string path = environment.folder() + "/script.txt";
    environment.writeFile(path, bytes);
    LinuxHost host = environment.makeHost(codePage);
    const wxString nativePath = wxString::FromUTF8(path);

    LegacyScriptReader windowed(host);
    windowed.readUnmarkedUtf8 = readUnmarkedUtf8;
    windowed.readScript(nativePath);
    QV_FUZZ_CHECK(host.currentFolder() == "D:\\Work");
    checkPairs(windowed.folderMaskPairs);

    LegacyScriptReader whole(host);
    WholeFileReader(bytes, host, readUnmarkedUtf8, whole).read();
    checkSameYield(windowed, whole);
    return 0;
}
