#include "xmlout/Utf8TextSaver.h"

#include "platform/TextCodec.h"
#include "platform/Utf8Blocks.h"
#include "xmlout/DocumentSaver.h"
#include "xmlout/XmlEscape.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace qv {

namespace {

// Stores `Blocks` blocks of 16 bytes, of which fewer may count.
template <unsigned Blocks> void storeBlocks(char* out, const unsigned char* from) {
    std::memcpy(out, from, 16 * Blocks);
}

// putSavedUnits for a UTF-8 text: the same bytes for the same characters. Every window of the
// text is stored whole where the saved form goes; only the characters the block scan marks are
// looked at one by one, and the output moves on by the bytes that count.
class Utf8TextSaver {
public:
    explicit Utf8TextSaver(TextForm form) : form_(form), savedAscii_(savedAsciiTable(form)) {}

    // See saveUtf8Piece.
    [[gnu::always_inline]] const unsigned char* save(const unsigned char* at,
                                                     const unsigned char* limit,
                                                     const unsigned char* end, char*& out) const {
        // A window of one block stores 16 bytes from anywhere in it, so the text must go on 16
        // bytes past it; the last bytes, fewer than kNearEndSize, are saved in one window.
        while (limit - at > 16 && end - at >= static_cast<std::ptrdiff_t>(kNearEndSize)) {
            at = saveWindow<1>(at, 16, end, true, out);
        }
        if (at >= limit) {
            return at;
        }
        if (end - at >= static_cast<std::ptrdiff_t>(kNearEndSize)) {
            return saveWindow<1>(at, static_cast<unsigned>(limit - at), end, false, out);
        }
        return saveNearEnd(at, limit, end, out);
    }

private:
    // The start of the last character that begins at or before `offset` in a window whose
    // expected trail bytes are `trails`.
    static std::size_t lastStart(unsigned offset, std::uint64_t trails) {
        return static_cast<std::size_t>(
                   std::bit_width(~trails & ((std::uint64_t{2} << offset) - 1))) -
               1;
    }

    // Saves the characters that begin in the first `length` (1 to 16 * Blocks) bytes of the
    // window at `window`, whose text ends at `end`; 16 * Blocks bytes are stored from anywhere in
    // the window, so that many bytes after it must be there to read. When `textGoesOn`, a
    // character the window's end cuts is left to the next window; otherwise it is saved whole
    // here.
    template <unsigned Blocks>
    [[gnu::always_inline]] const unsigned char*
    saveWindow(const unsigned char* window, unsigned length, const unsigned char* end,
               bool textGoesOn, char*& out) const {
        Utf8Classes<std::uint64_t> classes;
        for (unsigned block = 0; block < Blocks && 16 * block < length; ++block) {
            classes.add(classifyUtf8Block(window + 16 * block, true), 16 * block);
        }
        const std::uint64_t trails = classes.expectedTrails();
        std::uint64_t misfits = classes.misfits() & ((std::uint64_t{2} << (length - 1)) - 1);
        std::size_t whole = length;
        if (trails >> length != 0) {
            if (textGoesOn) {
                whole = lastStart(length - 1, trails);
            } else {
                misfits |= std::uint64_t{1} << (length - 1);
            }
        }
        std::size_t done = 0;
        while (misfits != 0) {
            // Most misfits start a character: only one where a trail byte is expected lies inside
            // one.
            const auto offset = static_cast<unsigned>(std::countr_zero(misfits));
            const std::size_t start =
                ((trails >> offset) & 1) == 0 ? offset : std::max(done, lastStart(offset, trails));
            storeBlocks<Blocks>(out, window + done);
            out += start - done;
            done = static_cast<std::size_t>(saveCharacter(window + start, end, out) - window);
            if (done >= length) {
                return window + done;
            }
            // A lead whose sequence ended early may have made the scan take the next byte for one
            // of its trail bytes.
            misfits |= ((trails >> done) & 1) << done;
            misfits &= ~std::uint64_t{0} << done;
        }
        if (done < whole) {
            storeBlocks<Blocks>(out, window + done);
            out += whole - done;
            done = whole;
        }
        return window + done;
    }

    // The last bytes of a text, fewer than kNearEndSize, are saved in one window from a copy
    // padded with zeros, so that the blocks read from it lie in bounds.
    [[gnu::always_inline]] const unsigned char* saveNearEnd(const unsigned char* at,
                                                            const unsigned char* limit,
                                                            const unsigned char* end,
                                                            char*& out) const {
        alignas(16) unsigned char copy[2 * kNearEndSize] = {};
        const auto length = static_cast<std::size_t>(end - at);
        if (length >= 16) {
            std::memcpy(copy, at, 16);
            std::memcpy(copy + length - 16, at + length - 16, 16);
            if (length > 32) {
                std::memcpy(copy + 16, at + 16, 16);
            }
        } else if (length >= 8) {
            std::memcpy(copy, at, 8);
            std::memcpy(copy + length - 8, at + length - 8, 8);
        } else if (length >= 4) {
            std::memcpy(copy, at, 4);
            std::memcpy(copy + length - 4, at + length - 4, 4);
        } else {
            copy[0] = at[0];
            copy[length / 2] = at[length / 2];
            copy[length - 1] = at[length - 1];
        }
        const unsigned char* saved = saveWindow<kNearEndBlocks>(
            copy, static_cast<unsigned>(limit - at), copy + length, false, out);
        return at + (saved - copy);
    }

    // Saves the character at `at`, one the block scan marked; returns where the text goes on.
    const unsigned char* saveCharacter(const unsigned char* at, const unsigned char* end,
                                       char*& out) const {
        if (*at < 0x80) {
            const SavedAscii& saved = savedAscii_[*at];
            std::memcpy(out, &saved, sizeof saved);
            std::size_t length = saved.length;
            if (length == 0) {
                length = isEscapedAmpersand(std::string_view(reinterpret_cast<const char*>(at),
                                                             static_cast<std::size_t>(end - at)),
                                            1)
                             ? 1
                             : 5;
            }
            out += length;
            return at + 1;
        }
        std::size_t size = commonUtf8SequenceAt(at, end);
        if (size == 0) {
            // A surrogate's three-byte form is the surrogate, which the saved form escapes.
            const Utf8Sequence sequence =
                utf8SequenceAtHighByte(at, static_cast<std::size_t>(end - at), 0, true);
            size = sequence.length;
            if (!sequence.wellFormed || !isXmlCharacter(sequence.codePoint)) {
                ByteWriter writer(out);
                if (sequence.wellFormed) {
                    putEscaped(writer, sequence.codePoint, form_, std::wstring_view(), 0);
                } else {
                    writer.put(kReplacementUtf8.view());
                }
                out += writer.count();
                return at + size;
            }
        }
        for (std::size_t i = 0; i < size; ++i) {
            out[i] = static_cast<char>(at[i]);
        }
        out += size;
        return at + size;
    }

    TextForm form_;
    const SavedAsciiTable& savedAscii_;
};

const unsigned char* bytesOf(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

char* saveUtf8Text(std::string_view utf8, TextForm form, char* out) {
    Utf8TextSaver(form).save(bytesOf(utf8), bytesOf(utf8) + utf8.size(),
                             bytesOf(utf8) + utf8.size(), out);
    return out;
}

const unsigned char* saveUtf8Piece(const unsigned char* at, const unsigned char* limit,
                                   const unsigned char* end, TextForm form, char*& out) {
    return Utf8TextSaver(form).save(at, limit, end, out);
}

void putSavedUtf8Text(DocumentOutput& out, std::string_view utf8, TextForm form) {
    const std::size_t most = mostWrittenBytes(utf8.size(), form);
    if (most <= kMostReserved) {
        out.commit(saveUtf8Text(utf8, form, out.reserve(most)));
        return;
    }
    const std::size_t pieceLength = savedPieceLength(form);
    const unsigned char* const end = bytesOf(utf8) + utf8.size();
    for (const unsigned char* at = bytesOf(utf8); at < end;) {
        const unsigned char* limit = at + std::min(pieceLength, static_cast<std::size_t>(end - at));
        char* written = out.reserve(mostWrittenBytes(static_cast<std::size_t>(limit - at), form));
        at = saveUtf8Piece(at, limit, end, form, written);
        out.commit(written);
    }
}

} // namespace qv
