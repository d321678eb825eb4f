#include "legacy/LinePairs.h"

#include "legacy/HeaderWords.h"
#include "legacy/SectionText.h"
#include "legacy/TextForm.h"
#include "platform/Host.h"
#include "platform/TextCodec.h"
#include "platform/Utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv {

namespace {

// The first CR or LF at or after `at`, `length` when there is none. Lines are long next to a
// word, so sixteen or eight bytes are looked at at once.
std::size_t nextLineBreak(const char* data, std::size_t at, std::size_t length) {
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    for (; length - at >= 16; at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        if (const auto breaks = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(v, lineFeed), _mm_cmpeq_epi8(v, carriageReturn))))) {
            return at + static_cast<std::size_t>(std::countr_zero(breaks));
        }
    }
#endif
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    for (; at + 8 <= length; at += 8) {
        const std::uint64_t word = loadWord(reinterpret_cast<const unsigned char*>(data + at));
        // A byte of either XOR is zero exactly where the word holds that byte.
        const std::uint64_t lineFeeds = word ^ (kOnes * '\n');
        const std::uint64_t returns = word ^ (kOnes * '\r');
        if ((((lineFeeds - kOnes) & ~lineFeeds) | ((returns - kOnes) & ~returns)) & kWordHighBits) {
            break;
        }
    }
    while (at < length && data[at] != '\r' && data[at] != '\n') {
        ++at;
    }
    return at;
}

// A line already known to be well-formed UTF-8 goes over as it is.
void appendLineText(const char* data, std::size_t length, unsigned codePage, bool wellFormedUtf8,
                    std::string& target) {
    if (wellFormedUtf8) {
        target.append(data, length);
    } else {
        appendDecodedUtf8(data, length, codePage, target);
    }
}

} // namespace

LinePairScanner::LinePairScanner(unsigned codePage, ScriptSink& sink)
    : codePage_(codePage), sink_(sink) {}

void LinePairScanner::add(const char* data, std::size_t length) {
    std::size_t at = 0;
    if (skipLineFeed_ && length > 0) {
        at = data[0] == '\n' ? 1 : 0;
        skipLineFeed_ = false;
    }
    std::size_t start = at;
    const bool utf8 = codePage_ == kCodePageUtf8;
    // The UTF-8 of the piece is checked in one go from its first whole line on (it may begin
    // within a character), not line by line: the lines up to an ill-formed byte go over as they
    // are. The check goes on from the line after the one that holds it.
    std::size_t wellFormed = 0;
    std::size_t checkFrom = 0;
    for (; (at = nextLineBreak(data, at, length)) < length; ++at) {
        const char c = data[at];
        if (carry_.empty()) {
            if (utf8 && at > wellFormed && start >= checkFrom) {
                wellFormed =
                    start + wellFormedUtf8End(reinterpret_cast<const unsigned char*>(data) + start,
                                              length - start);
                checkFrom = wellFormed + 1;
            }
            line(data + start, at - start, utf8 && at <= wellFormed);
        } else {
            carry_.append(data + start, at - start);
            line(carry_.data(), carry_.size(), false);
            carry_.clear();
        }
        if (c == '\r') {
            // The LF of a CR LF may be the first byte of the next piece.
            if (at + 1 == length) {
                skipLineFeed_ = true;
            } else if (data[at + 1] == '\n') {
                ++at;
            }
        }
        start = at + 1;
    }
    carry_.append(data + start, length - start);
}

void LinePairScanner::finish() {
    if (!carry_.empty()) {
        line(carry_.data(), carry_.size(), false);
        carry_.clear();
    }
    if (open_) {
        deliver();
    }
}

std::vector<std::string_view> LinePairScanner::headerWords() const {
    return orderedHeaderWords(headerWords_);
}

void LinePairScanner::line(const char* data, std::size_t length, bool wellFormedUtf8) {
    addHeaderLineWord(data, length, headerWords_);
    noteJoinedHeaderLine(data, length, codePage_, joinedHeaderWords_);
    const bool replacement = open_ != nullptr;
    if (!replacement && length == 0) {
        return;
    }
    if (!replacement) {
        open_ = reuseExpression(spare_);
    }
    // An empty line after a search line is an empty replacement, not a gap.
    std::string& target = replacement ? open_->replaceText : open_->searchText;
    const std::size_t before = target.size();
    appendLineText(data, length, codePage_, wellFormedUtf8, target);
    if (!wellFormedUtf8) {
        replacements_ +=
            replacementsMade({data, length}, codePage_, std::string_view(target).substr(before));
    }
    if (replacement) {
        deliver();
    }
}

void LinePairScanner::deliver() {
    ++pairCount_;
    sink_.takeExpression(open_);
    spare_ = std::move(open_);
}

} // namespace qv
