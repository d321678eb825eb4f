#include "legacy/HeaderWords.h"

#include "legacy/AsciiCase.h"
#include "legacy/TextForm.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qv {

namespace {

constexpr std::string_view kBlockEndWords[] = {kSearchWord,  kReplaceWord,    kPathWord,
                                               kOptionsWord, kExpressionWord, kEndMarker};

// The letters, in either case, that come after the "[" of a header word that ends a block.
constexpr std::array<bool, 256> kBlockEndSecondLetters = [] {
    std::array<bool, 256> letters{};
    for (const std::string_view word : kBlockEndWords) {
        const auto letter = static_cast<unsigned char>(lowerAscii(word[1]));
        letters[letter] = true;
        letters[letter - 'a' + 'A'] = true;
    }
    return letters;
}();

// Whether `c`, after a "[", may begin such a word.
bool isBlockEndSecondLetter(char c) {
    return kBlockEndSecondLetters[static_cast<unsigned char>(c)];
}

} // namespace

bool startsWithWord(const char* data, std::size_t at, std::size_t limit, std::string_view word) {
    if (at > limit || limit - at < word.size()) {
        return false;
    }
    // Most headers are written as the word is: a byte is folded only when it differs.
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (data[at + i] != word[i] && lowerAscii(data[at + i]) != lowerAscii(word[i])) {
            return false;
        }
    }
    return true;
}

bool mayBeBlockEndWord(const char* data, std::size_t at, std::size_t limit) {
    return at < limit && limit - at >= 2 && isBlockEndSecondLetter(data[at + 1]);
}

bool HeaderWordWatch::wordAt(const char* data, std::size_t at, std::size_t limit) {
    if (!mayBeBlockEndWord(data, at, limit)) {
        return false;
    }
    for (std::string_view word : kBlockEndWords) {
        if (startsWithWord(data, at, limit, word)) {
            return true;
        }
    }
    return false;
}

void HeaderWordWatch::add(const char* data, std::size_t length) {
    if (seen_ || length == 0) {
        return;
    }
    // The words cut at the end of what came before, with as much of this piece as they need.
    if (!tail_.empty()) {
        std::string joined = tail_;
        joined.append(data, std::min(length, kEndMarker.size() - 1));
        for (std::size_t at = joined.find('['); at < tail_.size(); at = joined.find('[', at + 1)) {
            seen_ = seen_ || wordAt(joined.data(), at, joined.size());
        }
    }
    // Words cut at this piece's end are judged with what follows.
    for (const char* found = static_cast<const char*>(std::memchr(data, '[', length));
         found != nullptr && !seen_;) {
        const auto at = static_cast<std::size_t>(found - data);
        seen_ = wordAt(data, at, length);
        found = static_cast<const char*>(std::memchr(found + 1, '[', length - at - 1));
    }
    const std::size_t keep = kEndMarker.size() - 1;
    if (length >= keep) {
        tail_.assign(data + length - keep, keep);
    } else {
        tail_.append(data, length);
        tail_.erase(0, tail_.size() > keep ? tail_.size() - keep : 0);
    }
}

bool isBlockEndHeader(const char* data, std::size_t at, std::size_t limit) {
    if (!mayBeBlockEndWord(data, at, limit)) {
        return false;
    }
    if (startsWithWord(data, at, limit, kSearchWord)) {
        const std::size_t next = at + kSearchWord.size();
        return next < limit && (data[next] == ' ' || data[next] == ']');
    }
    for (std::string_view word : kBlockEndWords) {
        if (word != kSearchWord && startsWithWord(data, at, limit, word)) {
            return true;
        }
    }
    return false;
}

namespace {

// Whether the bytes from `at` to `limit` are the beginning, but not the whole, of a header word
// that ends a block.
bool isCutHeader(const char* data, std::size_t at, std::size_t limit) {
    const std::size_t length = limit - at;
    for (std::string_view word : kBlockEndWords) {
        // "[Search" with nothing after it is cut too: the byte that decides is missing.
        const std::size_t wordLength = word == kSearchWord ? word.size() + 1 : word.size();
        if (length < wordLength && startsWithWord(data, at, limit, word.substr(0, length))) {
            return true;
        }
    }
    return false;
}

} // namespace

std::size_t findCutHeader(const char* data, std::size_t from, std::size_t limit,
                          BackslashRule rule) {
    // No header word is longer than the end marker.
    for (std::size_t at = std::max(from, limit - std::min(limit, kEndMarker.size())); at < limit;
         ++at) {
        const bool escaped = rule == BackslashRule::Escapes && at > from && data[at - 1] == '\\';
        if (data[at] == '[' && !escaped && isCutHeader(data, at, limit)) {
            return at;
        }
    }
    return limit;
}

std::size_t findHeader(const char* data, std::size_t start, std::size_t limit) {
    for (std::size_t at = start; at < limit; ++at) {
        const void* found = std::memchr(data + at, '[', limit - at);
        if (found == nullptr) {
            return kNoPosition;
        }
        at = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        if ((at == start || data[at - 1] != '\\') && isBlockEndHeader(data, at, limit)) {
            return at;
        }
    }
    return kNoPosition;
}

std::size_t trimBlockEnd(const char* data, std::size_t start, std::size_t end) {
    if (end > start && data[end - 1] == '\n') {
        --end;
    }
    if (end > start && data[end - 1] == '\r') {
        --end;
    }
    return end;
}

std::size_t findNextHeader(const char* data, std::size_t start, std::size_t limit) {
    const std::size_t header = findHeader(data, start, limit);
    return header == kNoPosition ? kNoPosition : trimBlockEnd(data, start, header);
}

bool startsBodySection(const char* data, std::size_t at, std::size_t limit) {
    return startsWithWord(data, at, limit, kSearchWord) ||
           startsWithWord(data, at, limit, kReplaceWord) ||
           startsWithWord(data, at, limit, kPathWord);
}

void addHeaderLineWord(const char* line, std::size_t length, std::vector<std::string_view>& words) {
    if (length == 0 || line[0] != '[') {
        return;
    }
    for (std::string_view word : kBlockEndWords) {
        if (startsWithWord(line, 0, length, word) &&
            std::find(words.begin(), words.end(), word) == words.end()) {
            words.push_back(word);
        }
    }
}

std::vector<std::string_view> orderedHeaderWords(const std::vector<std::string_view>& words) {
    std::vector<std::string_view> ordered;
    for (std::string_view word : kBlockEndWords) {
        if (std::find(words.begin(), words.end(), word) != words.end()) {
            ordered.push_back(word);
        }
    }
    return ordered;
}

} // namespace qv
