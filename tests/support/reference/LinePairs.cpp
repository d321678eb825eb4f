#include "reference/LinePairs.h"

#include "platform/Host.h"
#include "platform/Utf8.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <wx/strconv.h>

namespace qv::reference {

namespace {

// Calls `take(begin, end)` for each line of the text; a last line without a line break counts
// too, an empty text has no lines.
template <typename Char, typename Take>
void forEachLine(const Char* text, std::size_t length, Take take) {
    std::size_t start = 0;
    for (std::size_t at = 0; at < length; ++at) {
        if (text[at] == '\r' || text[at] == '\n') {
            take(start, at);
            if (text[at] == '\r' && at + 1 < length && text[at + 1] == '\n') {
                ++at;
            }
            start = at + 1;
        }
    }
    if (start < length) {
        take(start, length);
    }
}

// Turns lines into expressions: a search line, then its replacement.
class PairBuilder {
public:
    explicit PairBuilder(ExpressionList& expressions) : expressions_(expressions) {}

    // `appendText` appends the line's text to the string it is given.
    template <typename AppendText> void line(bool empty, AppendText appendText) {
        if (open_) {
            // An empty line here is an empty replacement, not a gap.
            appendText(open_->replaceText);
            expressions_.push_back(std::move(open_));
        } else if (!empty) {
            open_ = std::make_unique<Expression>();
            appendText(open_->searchText);
        }
    }

    void finish() {
        if (open_) {
            expressions_.push_back(std::move(open_));
        }
    }

private:
    ExpressionList& expressions_;
    std::unique_ptr<Expression> open_;
};

// Text in a byte code page: each line is decoded on its own, straight into its expression, so
// the file's text is never held whole as wide characters.
bool readByteLines(const char* data, std::size_t length, unsigned codePage,
                   ExpressionList& expressions) {
    if (std::memchr(data, '\0', length) != nullptr) {
        return false;
    }
    PairBuilder pairs(expressions);
    forEachLine(data, length, [&](std::size_t begin, std::size_t end) {
        pairs.line(begin == end, [&](wxString& target) {
            appendDecodedBytes(data + begin, end - begin, codePage, target);
        });
    });
    pairs.finish();
    return true;
}

// UTF-16 and UTF-32 text, converted whole; text the converter rejects yields nothing.
bool readWideLines(const char* data, std::size_t length, const wxMBConv& converter,
                   ExpressionList& expressions) {
    std::size_t units = 0;
    const wxWCharBuffer wide = converter.cMB2WC(data, length, &units);
    if (wide.data() == nullptr) {
        return true;
    }
    const wchar_t* text = wide.data();
    if (std::wstring_view(text, units).find(L'\0') != std::wstring_view::npos) {
        return false;
    }
    PairBuilder pairs(expressions);
    forEachLine(text, units, [&](std::size_t begin, std::size_t end) {
        pairs.line(begin == end,
                   [&](wxString& target) { target.append(text + begin, end - begin); });
    });
    pairs.finish();
    return true;
}

bool startsWith(const char* data, std::size_t length, std::string_view mark) {
    return length >= mark.size() && std::memcmp(data, mark.data(), mark.size()) == 0;
}

} // namespace

bool readLinePairs(const char* data, std::size_t length, unsigned ansiCodePage,
                   ExpressionList& expressions, bool* ansiTextRead) {
    using namespace std::string_view_literals;
    if (ansiTextRead != nullptr) {
        *ansiTextRead = false;
    }
    // The marks the library's automatic conversion knows, the longer ones first.
    if (startsWith(data, length, "\xFF\xFE\0\0"sv)) {
        return readWideLines(data + 4, length - 4, wxMBConvUTF32LE(), expressions);
    }
    if (startsWith(data, length, "\0\0\xFE\xFF"sv)) {
        return readWideLines(data + 4, length - 4, wxMBConvUTF32BE(), expressions);
    }
    if (startsWith(data, length, "\xFF\xFE"sv)) {
        return readWideLines(data + 2, length - 2, wxMBConvUTF16LE(), expressions);
    }
    if (startsWith(data, length, "\xFE\xFF"sv)) {
        return readWideLines(data + 2, length - 2, wxMBConvUTF16BE(), expressions);
    }
    if (startsWith(data, length, "\xEF\xBB\xBF"sv)) {
        return readByteLines(data + 3, length - 3, kCodePageUtf8, expressions);
    }
    Utf8Check check;
    check.add(data, length);
    if (ansiTextRead != nullptr) {
        *ansiTextRead = !check.isWellFormed();
    }
    return readByteLines(data, length, check.isWellFormed() ? kCodePageUtf8 : ansiCodePage,
                         expressions);
}

} // namespace qv::reference
