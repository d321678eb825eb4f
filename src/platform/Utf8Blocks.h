#pragma once

// Texts are mostly ASCII and letters of two or three bytes. Sixteen bytes at a time, this finds
// how far a text goes on holding nothing else, so that checking and saving it look at one
// character at a time only where something needs a closer look.

#include "platform/TextCodec.h"

#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv {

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

// The offset in a block of the start of the last character that begins at or before `offset`,
// the block's expected trail bytes being `trails`. Zero when it is the block's first byte.
inline std::size_t lastStartUpTo(unsigned offset, unsigned trails) {
    return static_cast<std::size_t>(std::bit_width(~trails & ((2u << offset) - 1))) - 1;
}

// The bytes of a text, one bit a byte, by what they are in UTF-8; a block's classes are gathered
// into wider masks to look at several blocks at once.
template <class Mask> struct Utf8Classes {
    // Above 7F.
    Mask high = 0;
    // Looked at for markup: the control characters TAB aside, "<", ">" and "&".
    Mask stops = 0;
    // Trail bytes, leads of two bytes and leads of three bytes between E1 and EC or EE: without
    // SSE2 these stay empty, so that every byte above 7F is looked at one by one.
    Mask trails = 0;
    Mask leads2 = 0;
    Mask leads3 = 0;

    // The trail bytes the leads call for, reaching up to two bits past the bytes looked at.
    // `carried` (bits 0 and 1) marks the first bytes as the trail bytes a lead before them calls
    // for, when the bytes looked at start within a character.
    Mask expectedTrails(Mask carried = 0) const {
        return (leads2 << 1) | (leads3 << 1) | (leads3 << 2) | carried;
    }
    // The bytes that need a closer look (see Utf8Block); bits past the bytes looked at are to be
    // left out.
    Mask misfits(Mask carried = 0) const {
        return stops | (high & ~(trails | leads2 | leads3)) | (expectedTrails(carried) ^ trails);
    }
    // Takes in the classes of the block `at` bytes on.
    void add(const Utf8Classes<unsigned>& block, unsigned at) {
        high |= static_cast<Mask>(block.high) << at;
        stops |= static_cast<Mask>(block.stops) << at;
        trails |= static_cast<Mask>(block.trails) << at;
        leads2 |= static_cast<Mask>(block.leads2) << at;
        leads3 |= static_cast<Mask>(block.leads3) << at;
    }
};

// The length of the sequence at `at`, the text ending at `end`, when it is one of the characters
// the block scan passes over beyond ASCII: two bytes, or three led by E1 to EC or EE (between
// U+1000 and U+CFFF or U+E000 and U+EFFF), all of them characters an XML file carries and most of
// the letters beyond ASCII. Zero for anything else.
[[gnu::always_inline]] inline std::size_t commonUtf8SequenceAt(const unsigned char* at,
                                                               const unsigned char* end) {
    const unsigned lead = *at;
    const auto isTrail = [&](std::size_t index) {
        return index < static_cast<std::size_t>(end - at) && isUtf8Trail(at[index]);
    };
    if (lead >= 0xC2 && lead <= 0xDF) {
        return isTrail(1) ? 2 : 0;
    }
    if (((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE) && isTrail(1) && isTrail(2)) {
        return 3;
    }
    return 0;
}

// The classes of the 16 bytes at `block`; stops only with `markupStops`.
inline Utf8Classes<unsigned> classifyUtf8Block(const unsigned char* block, bool markupStops) {
    Utf8Classes<unsigned> classes;
#if defined(__SSE2__)
    const auto splat = [](unsigned char byte) { return _mm_set1_epi8(static_cast<char>(byte)); };
    const auto mask = [](__m128i lanes) { return static_cast<unsigned>(_mm_movemask_epi8(lanes)); };
    // Each byte from `low` to `high`: moved so that the range starts at -128, one signed
    // comparison tells it.
    const auto inRange = [&splat](__m128i bytes, unsigned char low, unsigned char high) {
        return _mm_cmpgt_epi8(splat(static_cast<unsigned char>(0x80 + (high - low) + 1)),
                              _mm_add_epi8(bytes, splat(static_cast<unsigned char>(0x80 - low))));
    };
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    classes.high = mask(v);
    if (markupStops) {
        // "<" and ">" differ only in the bit that 2 sets.
        classes.stops = mask(_mm_andnot_si128(
            _mm_cmpeq_epi8(v, splat('\t')),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(v, splat(2)), splat('>')),
                                      _mm_cmpeq_epi8(v, splat('&'))),
                         inRange(v, 0, 0x1F))));
    }
    if (classes.high != 0) {
        // Compared as signed bytes, every byte above 7F is below zero.
        classes.trails = mask(_mm_cmpgt_epi8(splat(0xC0), v));
        classes.leads2 = mask(inRange(v, 0xC2, 0xDF));
        classes.leads3 = mask(_mm_or_si128(inRange(v, 0xE1, 0xEC), _mm_cmpeq_epi8(v, splat(0xEE))));
    }
#else
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned char byte = block[i];
        classes.high |= byte >= 0x80 ? 1u << i : 0;
        if (markupStops &&
            ((byte < 0x20 && byte != '\t') || byte == '<' || byte == '>' || byte == '&')) {
            classes.stops |= 1u << i;
        }
    }
#endif
    return classes;
}

// `carried` as for Utf8Classes::expectedTrails.
inline Utf8Block scanUtf8Block(const unsigned char* block, bool markupStops, unsigned carried = 0) {
    const Utf8Classes<unsigned> classes = classifyUtf8Block(block, markupStops);
    return {classes.misfits(carried) & 0xFFFF, classes.expectedTrails(carried)};
}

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
