#pragma once

#include "xmlout/Utf8TextSaver.h"
#include "xmlout/XmlTree.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Takes the next piece of a document's bytes; false stops the saving.
using ChunkWriter = std::function<bool(const char* data, std::size_t length)>;

// The size of the buffer the saver fills before handing a piece to the writer.
inline constexpr std::size_t kSaverBufferSize = 256 * 1024;
// Every piece but the last is a whole number of these, so that each write to the file begins and
// ends on a page: the system then fills the pages it makes without first clearing them. Less
// than a page stays behind in the buffer.
inline constexpr std::size_t kWritePageSize = 4096;
// The most bytes one DocumentOutput::reserve() asks for: room for them is left after a piece is
// handed over.
inline constexpr std::size_t kMostReserved = kSaverBufferSize - kWritePageSize;

// The first line of every document.
inline constexpr std::string_view kDeclarationLine = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// Where the saved form of an unsaved text goes in what putElement saved (see
// DocumentOutput::leaveTextHoles).
struct TextHole {
    std::size_t at;
    const std::string* text;
    TextForm form;
};

// The bytes of a document as they are made, handed to `write` in pieces of about a fixed buffer's
// size, whole pages but the last (see kWritePageSize): what does not fill a page stays behind.
// After a failed write the rest of the document is dropped: the saving goes on without cost, and
// finish() tells the failure.
class DocumentOutput final {
public:
    explicit DocumentOutput(const ChunkWriter& write);
    DocumentOutput(const DocumentOutput&) = delete;
    DocumentOutput& operator=(const DocumentOutput&) = delete;
    ~DocumentOutput();

    void put(char c) {
        if (used_ == kSaverBufferSize) {
            flush();
        }
        buffer_[used_++] = c;
    }
    void put(std::string_view bytes) {
        const std::size_t size = bytes.size();
        if (size <= kShortSize && kShortSize <= kSaverBufferSize - used_) {
            putShort(bytes.data(), size);
            return;
        }
        if (bytes.size() <= kSaverBufferSize - used_) {
            std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
            used_ += bytes.size();
        } else {
            putAcross(bytes);
        }
    }
    // Room for `size` bytes, at most kMostReserved, at the end of what the buffer holds; it is
    // handed over first when they do not fit. commit() tells where the bytes written there end.
    char* reserve(std::size_t size) {
        if (size > kSaverBufferSize - used_) {
            flush();
        }
        return buffer_.get() + used_;
    }
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }
    // A line break and the indent of `level`, four spaces each.
    void putIndent(int level) {
        const std::size_t spaces = static_cast<std::size_t>(level) * 4;
        // The common indents are copied whole, as one piece of fixed size, and only the part that
        // counts is kept.
        if (spaces < kLineAndSpaces.size() && kLineAndSpaces.size() <= kSaverBufferSize - used_) {
            std::memcpy(buffer_.get() + used_, kLineAndSpaces.data(), kLineAndSpaces.size());
            used_ += 1 + spaces;
        } else {
            putLongIndent(spaces);
        }
    }
    // The element with its attributes and children, its own indent not included.
    void putElement(const XmlElement& element, int level);
    // Hands over what the buffer holds; false when any write failed.
    bool finish();
    // From now on putElement leaves the elements' unsaved texts out, noting in `holes` where
    // each goes: the saved form of an element with holes, to be filled with other texts.
    void leaveTextHoles(std::vector<TextHole>& holes) { holes_ = &holes; }

private:
    static constexpr std::string_view kLineAndSpaces = "\n                                ";

    void putLongIndent(std::size_t spaces);
    // Copies `size` bytes, at least a word's, as the word at their start and the word at their
    // end, which overlap when there are fewer than two words.
    template <class Word>
    static void copyHeadAndTail(char* to, const char* from, std::size_t size) {
        Word head;
        Word tail;
        std::memcpy(&head, from, sizeof(Word));
        std::memcpy(&tail, from + size - sizeof(Word), sizeof(Word));
        std::memcpy(to, &head, sizeof(Word));
        std::memcpy(to + size - sizeof(Word), &tail, sizeof(Word));
    }
    // Most pieces are short: they are copied by two moves that overlap, not by a call. An empty
    // one may have no data at all.
    static constexpr std::size_t kShortSize = 64;
    template <std::size_t Size> struct Bytes { char bytes[Size]; };
    void putShort(const char* data, std::size_t size) {
        char* to = buffer_.get() + used_;
        if (size > 32) {
            copyHeadAndTail<Bytes<32>>(to, data, size);
        } else if (size > 16) {
            copyHeadAndTail<Bytes<16>>(to, data, size);
        } else if (size >= 8) {
            copyHeadAndTail<std::uint64_t>(to, data, size);
        } else if (size >= 4) {
            copyHeadAndTail<std::uint32_t>(to, data, size);
        } else if (size > 0) {
            to[0] = data[0];
            to[size / 2] = data[size / 2];
            to[size - 1] = data[size - 1];
        }
        used_ += size;
    }
    // Hands over the whole pages the buffer holds, or with `all` everything.
    void flush(bool all = false);
    // Bytes that fill the buffer: it is handed over as often as they need.
    void putAcross(std::string_view bytes);

    const ChunkWriter& write_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    // The bytes handed to the writer so far.
    std::size_t handedOver_ = 0;
    bool ok_ = true;
    std::vector<TextHole>* holes_ = nullptr;
};

// Puts the saved form of the UTF-8 text `utf8` in `form` (see saveUtf8Text) straight into the
// document's buffer. A text whose saved form might not fit in one reserve() goes in pieces of
// savedPieceLength(form) bytes of the text, each taking a quarter of the buffer at most.
void putSavedUtf8Text(DocumentOutput& out, std::string_view utf8, TextForm form);

constexpr std::size_t savedPieceLength(TextForm form) {
    return (kSaverBufferSize / 4 - mostWrittenBytes(0, form)) / mostSavedBytesPerUtf8Byte(form);
}

} // namespace qv
