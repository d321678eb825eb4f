#include "model/TextSequence.h"

#include "platform/WideText.h"

#include <algorithm>
#include <string>

namespace qv {

namespace {

// Blocks grow from a size that suits a script of one folder to one that keeps their number low.
constexpr std::size_t kFirstBlock = 256;
constexpr std::size_t kLargestBlock = std::size_t{1} << 20;

} // namespace

void TextSequence::push_back(const wxString& text) {
    const std::string bytes = utf8OfUnits(text);
    // The length first, seven bits a byte, the last byte without its high bit.
    std::size_t length = bytes.size();
    while (length >= 0x80) {
        put(static_cast<unsigned char>(0x80 | (length & 0x7F)));
        length >>= 7;
    }
    put(static_cast<unsigned char>(length));
    for (const char byte : bytes) {
        put(static_cast<unsigned char>(byte));
    }
    ++count_;
}

void TextSequence::put(unsigned char byte) {
    if (blocks_.empty() || blocks_.back().used == blocks_.back().capacity) {
        const std::size_t capacity =
            blocks_.empty() ? kFirstBlock : std::min(blocks_.back().capacity * 2, kLargestBlock);
        blocks_.push_back({std::make_unique_for_overwrite<unsigned char[]>(capacity), capacity, 0});
    }
    Block& block = blocks_.back();
    block.bytes[block.used++] = byte;
}

unsigned char TextSequence::Reader::nextByte() {
    while (at_ == texts_->blocks_[block_].used) {
        ++block_;
        at_ = 0;
    }
    return texts_->blocks_[block_].bytes[at_++];
}

wxString TextSequence::Reader::next() {
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char byte = nextByte();
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80) {
            break;
        }
    }
    std::string bytes(length, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(nextByte());
    }
    return wideOfUtf8Units(bytes);
}

bool TextSequence::operator==(const TextSequence& other) const {
    if (count_ != other.count_) {
        return false;
    }
    Reader mine(*this);
    Reader theirs(other);
    for (std::size_t i = 0; i < count_; ++i) {
        if (mine.next() != theirs.next()) {
            return false;
        }
    }
    return true;
}

} // namespace qv
