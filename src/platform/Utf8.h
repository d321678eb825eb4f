#pragma once

// The checks of well-formed UTF-8: how far a text is, and whether a script given piece by piece
// is, which tells its encoding.

#include "platform/TextCodec.h"

#include <cstddef>

namespace qv {

// How far `data` holds only whole well-formed sequences, which the UTF-8 decoder turns into
// characters and appendCheckedUtf8 copies as they are: up to the first byte that begins no
// well-formed sequence, or to a sequence that the end of the data cuts off; `length` when there
// is neither. Looks at 16 bytes at a time where it can.
std::size_t wellFormedUtf8End(const unsigned char* data, std::size_t length);

// Tells, of a text given piece by piece, whether it is all well-formed UTF-8 (the sequences the
// UTF-8 decoder turns into characters, never into U+FFFD) and holds at least one byte above
// 7F: text that an editor saved as UTF-8, not ASCII and practically never an ANSI script.
class Utf8Check {
public:
    void add(const char* data, std::size_t length) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data);
        std::size_t i = 0;
        while (i < length && !broken_) {
            if (pending_ == 0) {
                // Whole well-formed characters change nothing but whether a byte above 7F came.
                const std::size_t end = i + wellFormedUtf8End(bytes + i, length - i);
                highBytes_ = highBytes_ || asciiRunEnd(bytes, i, end) < end;
                i = end;
                if (i == length) {
                    break;
                }
            }
            take(bytes[i++]);
        }
    }

    // False as soon as the text is not well-formed: nothing later can change that.
    bool mayBeUtf8() const { return !broken_; }
    bool isWellFormed() const { return !broken_ && pending_ == 0; }
    bool isUtf8WithHighBytes() const { return isWellFormed() && highBytes_; }

private:
    void take(unsigned char byte) {
        if (pending_ > 0) {
            if (byte < low_ || byte > high_) {
                broken_ = true;
                return;
            }
            --pending_;
            low_ = 0x80;
            high_ = 0xBF;
            return;
        }
        if (byte < 0x80) {
            return;
        }
        highBytes_ = true;
        const Utf8Lead lead = utf8Lead(byte);
        if (lead.trailCount == 0) {
            broken_ = true;
            return;
        }
        pending_ = lead.trailCount;
        low_ = lead.low;
        high_ = lead.high;
    }

    int pending_ = 0; // trail bytes still due
    unsigned char low_ = 0x80;
    unsigned char high_ = 0xBF;
    bool highBytes_ = false;
    bool broken_ = false;
};

} // namespace qv
