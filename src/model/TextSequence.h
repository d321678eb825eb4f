#pragma once

#include <cstddef>
#include <memory>
#include <vector>
#include <wx/string.h>

namespace qv {

// Texts kept one after another as UTF-8 in a few large blocks, and read back in order: a script
// may list millions of short folders and masks, which as wide strings of their own would take
// some thirty times their size. Each text comes back exactly as it was added, a surrogate without
// its partner included.
class TextSequence {
public:
    void push_back(const wxString& text);
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // Reads the texts from the first on.
    class Reader {
    public:
        explicit Reader(const TextSequence& texts) : texts_(&texts) {}
        // The next text; only as many calls as the sequence has texts.
        wxString next();

    private:
        unsigned char nextByte();

        const TextSequence* texts_;
        std::size_t block_ = 0;
        std::size_t at_ = 0;
    };

    bool operator==(const TextSequence& other) const;

private:
    struct Block {
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };

    void put(unsigned char byte);

    std::vector<Block> blocks_;
    std::size_t count_ = 0;
};

} // namespace qv
