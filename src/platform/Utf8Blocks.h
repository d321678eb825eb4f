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

#if defined(__SSE2__)
// What a block of 16 bytes that starts at a character holds, one bit a byte.
struct Utf8Block {
    // The bytes that need a closer look: all but ASCII (with `markupStops`, all but ASCII other
    // than the control characters TAB aside, "<", ">" and "&") and whole characters of two bytes,
    // or of three bytes led by E1 to EC or EE; a trail byte where none belongs, and where one is
    // missing, is among them. The characters passed over are all well-formed, and characters an
    // XML file carries (no surrogate, noncharacter or overlong form is among them).
    unsigned misfits;
    // The trail bytes the leads call for; bits 16 and 17 stand for bytes after the block.
    unsigned trails;
};

// `carried` (bits 0 and 1) marks the first bytes as the trail bytes a lead in the bytes before
// calls for, when the block starts within a character.
inline Utf8Block scanUtf8Block(const unsigned char* block, bool markupStops, unsigned carried = 0) {
    const auto splat = [](unsigned char byte) { return _mm_set1_epi8(static_cast<char>(byte)); };
    const auto mask = [](__m128i lanes) { return static_cast<unsigned>(_mm_movemask_epi8(lanes)); };
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    // Compared as signed bytes, every byte above 7F is below zero.
    const unsigned high = mask(v);
    unsigned stops = 0;
    if (markupStops) {
        stops =
            (mask(_mm_cmplt_epi8(v, splat(0x20))) & ~high & ~mask(_mm_cmpeq_epi8(v, splat('\t')))) |
            mask(_mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(v, splat('<')), _mm_cmpeq_epi8(v, splat('>'))),
                _mm_cmpeq_epi8(v, splat('&'))));
    }
    if (high == 0) {
        return {stops | carried, carried};
    }
    const unsigned trails = mask(_mm_cmplt_epi8(v, splat(0xC0)));
    const unsigned leads2 =
        mask(_mm_and_si128(_mm_cmpgt_epi8(v, splat(0xC1)), _mm_cmplt_epi8(v, splat(0xE0))));
    const unsigned leads3 = mask(
        _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi8(v, splat(0xE0)), _mm_cmplt_epi8(v, splat(0xED))),
                     _mm_cmpeq_epi8(v, splat(0xEE))));
    // Each lead is followed by exactly its trail bytes, and no trail byte stands elsewhere.
    const unsigned expected = (leads2 << 1) | (leads3 << 1) | (leads3 << 2) | carried;
    return {stops | (high & ~(trails | leads2 | leads3)) | ((expected ^ trails) & 0xFFFF),
            expected};
}

// The offset in a block of the start of the last character that begins at or before `offset`,
// the block's expected trail bytes being `trails`. Zero when it is the block's first byte.
inline std::size_t lastStartUpTo(unsigned offset, unsigned trails) {
    return static_cast<std::size_t>(std::bit_width(~trails & ((2u << offset) - 1))) - 1;
}

// Where the block's last character ends, when it is whole, or begins, when the block's end
// cuts it.
inline std::size_t wholeCharactersEnd(unsigned trails) {
    return trails >> 16 == 0 ? 16 : lastStartUpTo(15, trails);
}
#endif

// The end of the run from `at` (the start of a character) that holds only ASCII and whole
// characters of two bytes, or of three bytes led by E1 to EC or EE (see Utf8Block, without
// markup stops). The run is looked at in blocks of 16 bytes: it may end earlier than that rule
// says, within the last 16 bytes of the text; the result is always the start of a character.
// Without SSE2 it is `at`.
inline std::size_t commonUtf8BlocksEnd(const unsigned char* bytes, std::size_t at,
                                       std::size_t length) {
#if defined(__SSE2__)
    // The blocks follow one another 16 bytes apart, so that none waits for where the character
    // before it ended: a character that a block's end cuts carries its trail bytes over.
    unsigned carried = 0;
    // The expected trail bytes of the block before, to find where the character it cuts begins.
    unsigned before = 0;
    for (; length - at >= 16; at += 16) {
        const Utf8Block block = scanUtf8Block(bytes + at, false, carried);
        if (block.misfits != 0) {
            const auto misfit = static_cast<unsigned>(std::countr_zero(block.misfits));
            const unsigned starts = ~block.trails & ((2u << misfit) - 1);
            return starts != 0 ? at + static_cast<std::size_t>(std::bit_width(starts)) - 1
                               : at - 16 + lastStartUpTo(15, before);
        }
        carried = block.trails >> 16;
        before = block.trails;
    }
    if (carried != 0) {
        return at - 16 + lastStartUpTo(15, before);
    }
#else
    static_cast<void>(bytes);
    static_cast<void>(length);
#endif
    return at;
}

} // namespace qv
