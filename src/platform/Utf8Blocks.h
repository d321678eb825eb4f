#pragma once

// Texts are mostly ASCII and letters of two or three bytes. Sixteen bytes at a time, this finds
// how far a text goes on holding nothing else, so that checking and saving it look at one
// character at a time only where something needs a closer look.

#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv {

// The end of the run from `at` (the start of a character) that holds only ASCII and whole
// characters of two bytes, or of three bytes led by E1 to EC or EE: all of them well-formed and
// characters an XML file carries (no surrogate, noncharacter or overlong form is among them).
// With `markupStops` a control character, "<", ">" and "&" end the run too. The run is looked
// at in blocks of 16 bytes: it may end earlier than that rule says, within the last 16 bytes of
// the text; the result is always the start of a character. Without SSE2 it is `at`.
inline std::size_t commonUtf8BlocksEnd(const unsigned char* bytes, std::size_t at,
                                       std::size_t length, bool markupStops) {
#if defined(__SSE2__)
    const auto splat = [](unsigned char byte) { return _mm_set1_epi8(static_cast<char>(byte)); };
    const auto mask = [](__m128i lanes) { return static_cast<unsigned>(_mm_movemask_epi8(lanes)); };
    std::size_t end = at;
    // The trail bytes that a character begun in the block before still needs.
    unsigned carried = 0;
    for (; length - at >= 16; at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        // Compared as signed bytes, every byte above 7F is below zero.
        const unsigned high = mask(v);
        unsigned stops = 0;
        if (markupStops) {
            stops = (mask(_mm_cmplt_epi8(v, splat(0x20))) & ~high) |
                    mask(_mm_or_si128(
                        _mm_or_si128(_mm_cmpeq_epi8(v, splat('<')), _mm_cmpeq_epi8(v, splat('>'))),
                        _mm_cmpeq_epi8(v, splat('&'))));
        }
        unsigned trails = 0;
        unsigned leads2 = 0;
        unsigned leads3 = 0;
        if (high != 0) {
            trails = mask(_mm_cmplt_epi8(v, splat(0xC0)));
            leads2 =
                mask(_mm_and_si128(_mm_cmpgt_epi8(v, splat(0xC1)), _mm_cmplt_epi8(v, splat(0xE0))));
            leads3 = mask(_mm_or_si128(
                _mm_and_si128(_mm_cmpgt_epi8(v, splat(0xE0)), _mm_cmplt_epi8(v, splat(0xED))),
                _mm_cmpeq_epi8(v, splat(0xEE))));
        }
        // Each lead is followed by exactly its trail bytes, and no trail byte stands elsewhere.
        const unsigned expected = carried | (leads2 << 1) | (leads3 << 1) | (leads3 << 2);
        if (const unsigned bad =
                stops | (high & ~(trails | leads2 | leads3)) | ((expected ^ trails) & 0xFFFF)) {
            // Everything before the first byte that does not fit is fine: the run goes on up to
            // the start of the last character that begins at or before it.
            const unsigned starts = ~expected & ((2u << std::countr_zero(bad)) - 1);
            return starts == 0 ? end : at + static_cast<std::size_t>(std::bit_width(starts)) - 1;
        }
        carried = expected >> 16;
        // A character cut by the block's end is read again from its lead.
        end = at + 16 - (carried == 0 ? 0 : ((leads3 >> 14) & 1) != 0 ? 2 : 1);
    }
    return end;
#else
    static_cast<void>(bytes);
    static_cast<void>(length);
    static_cast<void>(markupStops);
    return at;
#endif
}

} // namespace qv
