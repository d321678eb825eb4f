#include "legacy/SectionText.h"

#include "legacy/AsciiCase.h"
#include "legacy/DecimalNumber.h"
#include "legacy/TextForm.h"
#include "platform/Host.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <wx/translation.h>

namespace qv {

wxString headerAt(const char* data, std::size_t header, std::size_t limit, unsigned codePage) {
    constexpr std::size_t kMostHeaderBytes = 40;
    std::size_t end = header;
    while (end < limit && end - header < kMostHeaderBytes && data[end] != '\r' &&
           data[end] != '\n' && data[end] != '\0' && data[end] != ']') {
        ++end;
    }
    if (end < limit && data[end] == ']') {
        ++end;
    }
    wxString text;
    appendDecodedBytes(data + header, end - header, codePage, text);
    return text;
}

namespace {

const char kAppendText[] =
    "This search string will not be used\nThe replace block will be appended to the file.";
const char kAddAtTopText[] =
    "This search string will not be used\nThe replace block will be added at the top of the file.";

// The long marker texts count both as the message catalogue gives them and as written.
bool isMarkerText(const std::string& searchText, const char* longText, const char* shortText) {
    // Every form of the markers is short; a long search text is none of them.
    constexpr std::size_t kLongestMarker = 400;
    if (searchText.size() > kLongestMarker) {
        return false;
    }
    const wxString search = wxString::FromUTF8(searchText.data(), searchText.size());
    const wxString text(longText);
    return search == wxGetTranslation(text) || search == text ||
           sameIgnoringAsciiCase(search, shortText);
}

// "Q in [Search /QW]": the letter and its header.
void noteUnknownLetter(const char* data, std::size_t header, std::size_t limit, std::size_t letter,
                       unsigned codePage, ReadFindings& findings) {
    wxString example;
    appendDecodedBytes(data + letter, 1, codePage, example);
    example += " in " + headerAt(data, header, limit, codePage);
    findings.add(FindingKind::UnknownFlagLetter, example);
}

bool isLineStart(const char* data, std::size_t at, std::size_t start) {
    return at == start || data[at - 1] == '\n' || data[at - 1] == '\r';
}

std::size_t findHeaderWithoutBlank(const char* data, std::size_t start, std::size_t end) {
    for (std::size_t at = start; at < end; ++at) {
        const void* found = std::memchr(data + at, '[', end - at);
        if (found == nullptr) {
            return kNoPosition;
        }
        at = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        const std::size_t next = at + kSearchWord.size();
        if (isLineStart(data, at, start) && startsWithWord(data, at, end, kSearchWord) &&
            next < end && data[next] == '/') {
            return at;
        }
    }
    return kNoPosition;
}

} // namespace

void noteHeaderWithoutBlank(const char* data, std::size_t start, std::size_t end, unsigned codePage,
                            ReadFindings& findings) {
    const std::size_t at = findHeaderWithoutBlank(data, start, end);
    if (at != kNoPosition) {
        findings.add(FindingKind::HeaderWithoutBlank, headerAt(data, at, end, codePage));
    }
}

void noteJoinedHeaderWord(const char* data, std::size_t header, std::size_t limit,
                          std::string_view word, unsigned codePage, ReadFindings& findings) {
    const std::size_t next = header + word.size();
    if (next >= limit) {
        return;
    }
    const char c = lowerAscii(data[next]);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
        findings.add(FindingKind::HeaderWordJoined,
                     headerAt(data, header, limit, codePage) + " read as a " +
                         wxString(word.data(), word.size()) + "] header");
    }
}

void noteJoinedHeaderLine(const char* line, std::size_t length, unsigned codePage,
                          ReadFindings& findings) {
    if (length == 0 || line[0] != '[') {
        return;
    }
    for (std::string_view word : {kSearchWord, kReplaceWord, kPathWord}) {
        if (startsWithWord(line, 0, length, word)) {
            noteJoinedHeaderWord(line, 0, length, word, codePage, findings);
            return;
        }
    }
}

std::size_t leadingTextStart(const char* data, std::size_t limit, std::size_t markLength) {
    if (startsBodySection(data, markLength, limit) ||
        startsWithWord(data, markLength, limit, kOptionsWord) ||
        startsWithWord(data, markLength, limit, kExpressionWord)) {
        return markLength;
    }
    const void* found = std::memchr(data, ']', limit);
    if (found == nullptr) {
        return kNoPosition;
    }
    const std::size_t afterBracket =
        static_cast<std::size_t>(static_cast<const char*>(found) - data) + 1;
    std::size_t start = afterBracket + 2;
    if (afterBracket < limit && data[afterBracket] == '\n') {
        start = afterBracket + 1;
    } else if (afterBracket < limit && data[afterBracket] == '\r') {
        start = afterBracket + 1 < limit && data[afterBracket + 1] == '\n' ? afterBracket + 2
                                                                           : afterBracket + 1;
    }
    return std::min(start, limit);
}

namespace {

// What a flag letter of a [Search or [Replace header does to its expression.
enum class FlagEffect {
    SetsField,   // sets `field` to `value`
    BlockFlag,   // the search text may be a marker of a whole block (see applySpecialSearchText)
    RepeatCount, // the number right after the letter is the repeat count
};

struct FlagLetter {
    char letter;
    FlagEffect effect;
    bool Expression::*field = nullptr;
    bool value = true;
};

// The flag letters, lower case; a header's letters count in either case.
constexpr FlagLetter kFlagLetters[] = {
    {'b', FlagEffect::BlockFlag},
    {'g', FlagEffect::SetsField, &Expression::ignored},
    {'h', FlagEffect::SetsField, &Expression::ignoreWhitespace},
    {'i', FlagEffect::SetsField, &Expression::caseSensitive, false},
    {'r', FlagEffect::RepeatCount},
    {'t', FlagEffect::SetsField, &Expression::htmlMode},
    {'w', FlagEffect::SetsField, &Expression::wholeWord},
    {'x', FlagEffect::SetsField, &Expression::regularExpression},
};

// Each byte's row in kFlagLetters, in either case, or -1: a header's letters are looked up, not
// searched for.
constexpr std::array<std::int8_t, 256> kFlagLetterRows = [] {
    std::array<std::int8_t, 256> rows{};
    rows.fill(-1);
    for (std::size_t row = 0; row < std::size(kFlagLetters); ++row) {
        const auto letter = static_cast<unsigned char>(kFlagLetters[row].letter);
        rows[letter] = static_cast<std::int8_t>(row);
        rows[letter - 'a' + 'A'] = static_cast<std::int8_t>(row);
    }
    return rows;
}();

const FlagLetter* findFlagLetter(char letter) {
    const int row = kFlagLetterRows[static_cast<unsigned char>(letter)];
    return row < 0 ? nullptr : &kFlagLetters[row];
}

// One header line being read: its bytes, and what it has yielded so far.
class HeaderLine {
public:
    HeaderLine(const char* data, std::size_t header, std::size_t limit, unsigned codePage)
        : data_(data), header_(header), limit_(limit), codePage_(codePage), at_(header) {}

    // The flag part begins at the first "/" before the closing "]".
    bool findFlagPart() {
        at_ = endOfRun(at_, [](char c) { return c != ']' && c != '/'; });
        return at_ < limit_ && data_[at_] == '/';
    }

    // A header that takes no flags: its first letter is noted, and no letter acts.
    void passOverFlags() {
        bool letterNoted = false;
        for (; at_ < limit_ && data_[at_] != ']'; ++at_) {
            const char letter = lowerAscii(data_[at_]);
            if (letter >= 'a' && letter <= 'z' && !letterNoted) {
                found_.findings.add(FindingKind::FlagsWithoutEffect,
                                    headerAt(data_, header_, limit_, codePage_));
                letterNoted = true;
            }
        }
    }

    // The flag part runs to the next "]", over line ends if need be.
    void applyFlags(Expression& expression) {
        while (at_ < limit_ && data_[at_] != ']') {
            const char letter = lowerAscii(data_[at_]);
            ++at_;
            const FlagLetter* flag = findFlagLetter(letter);
            if (flag == nullptr) {
                if (letter >= 'a' && letter <= 'z') {
                    noteUnknownLetter(data_, header_, limit_, at_ - 1, codePage_, found_.findings);
                }
            } else if (flag->effect == FlagEffect::SetsField) {
                expression.*(flag->field) = flag->value;
            } else if (flag->effect == FlagEffect::BlockFlag) {
                found_.blockFlag = true;
            } else {
                const auto number = DecimalNumber<char>::scan(data_ + at_, data_ + limit_);
                expression.repeatCount = number.toSigned32();
                at_ = static_cast<std::size_t>(number.end - data_);
            }
        }
    }

    // The comment after the closing "]", up to the line's end; the block begins after the line
    // break.
    SectionHeader finish() {
        if (at_ < limit_ && data_[at_] == ']') {
            ++at_;
        }
        const std::size_t commentStart = at_;
        at_ = endOfRun(at_, [](char c) { return c != '\r' && c != '\n' && c != '\0'; });
        found_.commentStart = commentStart;
        found_.commentEnd = at_;
        // Most headers have no comment: nothing to decode.
        if (at_ > commentStart) {
            appendDecodedBytes(data_ + commentStart, at_ - commentStart, codePage_, found_.comment);
        }
        if (at_ < limit_ && data_[at_] == '\r') {
            ++at_;
        }
        if (at_ < limit_ && data_[at_] == '\n') {
            ++at_;
        }
        found_.blockStart = at_;
        return std::move(found_);
    }

private:
    // Where the run of bytes from `at` for which `inRun` holds ends; scanned with locals, which
    // the compiler keeps in registers, rather than with the members.
    template <class InRun> std::size_t endOfRun(std::size_t at, const InRun& inRun) const {
        const char* const data = data_;
        const std::size_t limit = limit_;
        while (at < limit && inRun(data[at])) {
            ++at;
        }
        return at;
    }

    const char* data_;
    std::size_t header_;
    std::size_t limit_;
    unsigned codePage_;
    std::size_t at_;
    SectionHeader found_;
};

} // namespace

SectionHeader parseSectionHeader(const char* data, std::size_t header, std::size_t limit,
                                 unsigned codePage) {
    HeaderLine line(data, header, limit, codePage);
    if (line.findFlagPart()) {
        line.passOverFlags();
    }
    return line.finish();
}

SectionHeader parseSectionHeader(const char* data, std::size_t header, std::size_t limit,
                                 unsigned codePage, Expression& expression) {
    HeaderLine line(data, header, limit, codePage);
    if (line.findFlagPart()) {
        line.applyFlags(expression);
    }
    return line.finish();
}

namespace {

// The length of the block's text: up to its first NUL, which has no place in a script's text.
std::size_t textLength(const char* data, std::size_t length) {
    const void* nul = std::memchr(data, '\0', length);
    return nul == nullptr ? length : static_cast<std::size_t>(static_cast<const char*>(nul) - data);
}

} // namespace

bool decodeBlockText(const char* data, std::size_t length, unsigned codePage, wxString& target) {
    const std::size_t text = textLength(data, length);
    appendDecodedBytes(data, text, codePage, target);
    return text == length;
}

bool decodeBlockText(const char* data, std::size_t length, unsigned codePage, std::string& target) {
    const std::size_t text = textLength(data, length);
    appendDecodedUtf8(data, text, codePage, target);
    return text == length;
}

void joinReplaceComment(Expression& expression, const wxString& comment) {
    if (expression.comment.empty()) {
        expression.comment = comment;
    } else {
        expression.comment += "\r\n" + comment;
    }
}

void applySpecialSearchText(Expression& expression) {
    if (isMarkerText(expression.searchText, kAppendText, "%%QVAPPEND%%")) {
        expression.operation = kOperationAppend;
    } else if (isMarkerText(expression.searchText, kAddAtTopText, "%%QVPREPEND%%")) {
        expression.operation = kOperationAddAtTop;
    }
}

} // namespace qv
