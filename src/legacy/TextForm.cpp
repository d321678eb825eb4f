/*
 * Tells from the bytes themselves whether data is UTF-16, UTF-32 or XML, and turns the wide forms
 * into UTF-8. A byte-order mark settles the form; without one, UTF-16 is judged by where the zero
 * bytes fall. The conversion can run piece by piece: it returns how many bytes it used, and the
 * caller passes the unused rest again in front of the next data. No state is kept between calls.
 */
#include "legacy/TextForm.h"

#include "platform/TextCodec.h"
#include "platform/WideText.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace qv {

namespace {

bool startsWith(const char* data, std::size_t length, std::string_view mark) {
    return length >= mark.size() && std::memcmp(data, mark.data(), mark.size()) == 0;
}

std::uint32_t unitAt(const unsigned char* bytes, std::size_t size, bool bigEndian) {
    std::uint32_t unit = 0;
    for (std::size_t k = 0; k < size; ++k) {
        // Bytes 3D D8 give 0xD83D little-endian (shifts 0, 8) and 0x3DD8 big-endian (shifts 8, 0).
        const std::size_t shift = 8 * (bigEndian ? size - 1 - k : k);
        unit |= static_cast<std::uint32_t>(bytes[k]) << shift;
    }
    return unit;
}

} // namespace

WideForm wideFormOf(const char* data, std::size_t length) {
    using namespace std::string_view_literals;
    // The UTF-32LE mark begins with the UTF-16LE one, so it must be tested first. The `sv` suffix
    // keeps the zero bytes in the marks, where a plain C string would end.
    if (startsWith(data, length, "\xFF\xFE\0\0"sv)) {
        return WideForm::Utf32Le;
    }
    if (startsWith(data, length, "\0\0\xFE\xFF"sv)) {
        return WideForm::Utf32Be;
    }
    if (startsWith(data, length, "\xFF\xFE"sv)) {
        return WideForm::Utf16Le;
    }
    if (startsWith(data, length, "\xFE\xFF"sv)) {
        return WideForm::Utf16Be;
    }
    return WideForm::None;
}

const char* wideFormName(WideForm form) {
    switch (form) {
    case WideForm::None:
        break;
    case WideForm::Utf16Le:
        return "UTF-16LE";
    case WideForm::Utf16Be:
        return "UTF-16BE";
    case WideForm::Utf32Le:
        return "UTF-32LE";
    case WideForm::Utf32Be:
        return "UTF-32BE";
    }
    return "UTF-8";
}

// A leading byte-order mark is converted like any other character, not dropped.
std::size_t appendWideAsUtf8(const char* data, std::size_t length, WideForm form, bool final,
                             std::string& out, std::size_t* replaced) {
    constexpr auto kReplacement = static_cast<std::uint32_t>(kReplacementCharacter);
    std::size_t made = 0;
    const bool bigEndian = form == WideForm::Utf16Be || form == WideForm::Utf32Be;
    const std::size_t unitSize = form == WideForm::Utf32Le || form == WideForm::Utf32Be ? 4 : 2;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    std::size_t at = 0;
    while (at + unitSize <= length) {
        std::uint32_t point = unitAt(bytes + at, unitSize, bigEndian);
        const bool high = unitSize == 2 && isHighSurrogate(point);
        // The second half of the pair may come with the next piece, so the high surrogate stays
        // unused: with 6 bytes and one at offset 4, the result is 4.
        if (high && at + 4 > length && !final) {
            break;
        }
        at += unitSize;
        if (high && at + 2 <= length) {
            const std::uint32_t low = unitAt(bytes + at, 2, bigEndian);
            if (isLowSurrogate(low)) {
                point = composeSurrogates(point, low);
                at += 2;
            }
        }
        // An unpaired high surrogate is replaced alone, and the unit after it is read afresh: D83D
        // 0041 gives U+FFFD and "A".
        const bool noCharacter = isSurrogate(point) || point > kLastCodePoint;
        made += noCharacter ? 1 : 0;
        appendUtf8(out, noCharacter ? kReplacement : point);
    }
    // Only a cut-off unit can be left here, and its one to three bytes count as one replacement.
    if (final && at < length) {
        ++made;
        appendUtf8(out, kReplacement);
        at = length;
    }
    if (replaced != nullptr) {
        *replaced += made;
    }
    return at;
}

bool looksLikeUnmarkedUtf16(const char* data, std::size_t length, bool whole) {
    // Without a zero byte (most text) no pair holds one: a quick no.
    if ((whole && length % 2 != 0) || std::memchr(data, '\0', length) == nullptr) {
        return false;
    }
    const std::size_t pairs = length / 2;
    std::size_t lowZero = 0;  // text and zero: little-endian ASCII
    std::size_t highZero = 0; // zero and text: big-endian ASCII
    for (std::size_t i = 0; i < pairs; ++i) {
        const bool first = data[2 * i] == '\0';
        const bool second = data[2 * i + 1] == '\0';
        if (first && second) {
            return false; // a NUL character: no text
        }
        lowZero += !first && second ? 1 : 0;
        highZero += first && !second ? 1 : 0;
    }
    // ASCII markup makes three in four pairs hold a zero at least; a binary file has zeros in
    // either place, and few characters of other scripts have a zero byte.
    const auto mostly = [pairs](std::size_t count) { return pairs >= 2 && 4 * count >= 3 * pairs; };
    const auto few = [pairs](std::size_t count) { return 10 * count <= pairs; };
    // Of 20 pairs, at least 15 must have their zero on one side and at most 2 on the other.
    return (mostly(lowZero) && few(highZero)) || (mostly(highZero) && few(lowZero));
}

bool startsAsXml(const char* data, std::size_t length) {
    std::size_t at = startsWithUtf8Mark(data, length) ? kUtf8Mark.size() : 0;
    while (at < length &&
           (data[at] == ' ' || data[at] == '\t' || data[at] == '\r' || data[at] == '\n')) {
        ++at;
    }
    // The match is case-sensitive, and `at` never passes `length`, so the subtraction cannot wrap.
    return startsWith(data + at, length - at, "<?xml");
}

} // namespace qv
