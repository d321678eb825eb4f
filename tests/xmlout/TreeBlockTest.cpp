// The tree places its texts in blocks whose sizes follow a rule: a first block, doubled up to a
// largest size, a block of its own for a long text, and a scratch buffer for a text that does not
// fit into what is left of the current block. Texts on and around each of these sizes, added in
// several orders, must all come back byte for byte.
#include "XmlOutTest.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace qv {
namespace {

using test::renderDocument;

using test::kDeclaration;

constexpr std::size_t kFirstBlock = XmlTree::kFirstBlockSize;
constexpr std::size_t kLargestBlock = XmlTree::kLargestBlockSize;

// How a text enters the tree: each takes its own way to the block.
enum class Entry { Utf8Text, WideText, Attribute };

struct Text {
    Entry entry;
    std::string bytes; // UTF-8
    std::string saved; // as the document holds it
};

// A text of `size` bytes that the saver writes as it is, different for each `seed`.
Text plainText(Entry entry, std::size_t size, std::size_t seed) {
    std::string bytes(size, 'a');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>('a' + (i * 7 + seed) % 26);
    }
    return {entry, bytes, bytes};
}

// A text of `size` bytes with characters of several bytes and characters the saver escapes.
Text mixedText(Entry entry, std::size_t size, std::mt19937& random) {
    static const std::pair<std::string, std::string> pieces[] = {
        {"x", "x"},
        {"y", "y"},
        {"<", "&lt;"},
        {">", "&gt;"},
        {"&", "&amp;"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    Text text{entry, {}, {}};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    while (text.bytes.size() < size) {
        const auto& [piece, saved] = pieces[pick(random)];
        if (text.bytes.size() + piece.size() > size) {
            text.bytes += 'z';
            text.saved += 'z';
        } else {
            text.bytes += piece;
            text.saved += saved;
        }
    }
    return text;
}

void add(XmlTree& tree, const Text& text) {
    switch (text.entry) {
    case Entry::Utf8Text:
        tree.prependUtf8TextElement(tree.root(), "t", text.bytes);
        break;
    case Entry::WideText:
        tree.prependTextElement(tree.root(), "t", wxString::FromUTF8(text.bytes));
        break;
    case Entry::Attribute:
        tree.addAttribute(tree.prependElement(tree.root(), "a"), "v", text.bytes);
        break;
    }
}

// Adds the texts to a fresh tree in the given order and checks the saved document.
void expectComeBackWhole(const std::vector<Text>& texts) {
    XmlTree tree("r");
    for (const Text& text : texts) {
        add(tree, text);
    }
    // Prepended, so the last text comes first.
    std::string expected = kDeclaration + "<r>";
    for (auto text = texts.rbegin(); text != texts.rend(); ++text) {
        expected += text->entry == Entry::Attribute ? "\n    <a v=\"" + text->saved + "\"/>"
                                                    : "\n    <t>" + text->saved + "</t>";
    }
    expected += "\n</r>\n";
    // Compared as a whole, without printing megabytes when it differs.
    EXPECT_TRUE(renderDocument(tree.root()) == expected);
}

// Every size the tree's memory follows (the doubled blocks, and the size from which a text gets
// a block of its own), and the bytes on either side of it, in ascending order.
std::vector<std::size_t> boundarySizes() {
    std::vector<std::size_t> edges;
    for (std::size_t edge = kFirstBlock; edge < kLargestBlock; edge *= 2) {
        edges.push_back(edge);
    }
    edges.push_back(kLargestBlock);
    edges.push_back(XmlTree::kOwnBlockSize);
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<std::size_t> sizes;
    for (const std::size_t edge : edges) {
        for (std::size_t size = edge - 2; size <= edge + 2; ++size) {
            sizes.push_back(size);
        }
    }
    return sizes;
}

const Entry kEntries[] = {Entry::Utf8Text, Entry::WideText, Entry::Attribute};

TEST(TreeBlocks, EachBoundarySizeOnAFreshTree) {
    for (const Entry entry : kEntries) {
        for (const std::size_t size : boundarySizes()) {
            SCOPED_TRACE(size);
            expectComeBackWhole({plainText(entry, size, 0)});
            // The first text fills part of the first block, so the second one cannot fit.
            expectComeBackWhole({plainText(entry, 100, 1), plainText(entry, size, 2)});
        }
    }
}

TEST(TreeBlocks, BoundarySizesLargestFirstSmallestFirstAndInterleaved) {
    std::vector<std::size_t> sizes = boundarySizes();
    for (const Entry entry : kEntries) {
        std::vector<Text> descending;
        for (auto size = sizes.rbegin(); size != sizes.rend(); ++size) {
            descending.push_back(plainText(entry, *size, descending.size()));
        }
        expectComeBackWhole(descending);
        expectComeBackWhole(std::vector<Text>(descending.rbegin(), descending.rend()));

        std::vector<Text> interleaved;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            interleaved.push_back(plainText(entry, sizes[sizes.size() - 1 - i], i));
            interleaved.push_back(plainText(entry, i * 37, i));
        }
        expectComeBackWhole(interleaved);
    }
}

// A first text that ends the first block at every possible byte, then texts larger than what
// is left and larger than the next block.
TEST(TreeBlocks, TextsAfterTheFirstBlockEndsAtEveryByte) {
    for (std::size_t first = kFirstBlock - 300; first <= kFirstBlock; ++first) {
        SCOPED_TRACE(first);
        expectComeBackWhole({plainText(Entry::Utf8Text, first, 0),
                             plainText(Entry::Utf8Text, 2 * kFirstBlock + 1, 1),
                             plainText(Entry::WideText, 3, 2)});
    }
}

// A writer keeps one tree and clears it after each element: whatever the earlier elements left
// (blocks of every size, a grown scratch buffer), the next one comes back whole, in ascending and
// descending order of sizes.
TEST(TreeBlocks, ClearedTreeGivesWhatAFreshTreeGives) {
    const std::vector<std::size_t> sizes = boundarySizes();
    for (const bool descending : {false, true}) {
        XmlTree tree("r");
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const std::size_t size = sizes[descending ? sizes.size() - 1 - i : i];
            SCOPED_TRACE(size);
            for (const Entry entry : kEntries) {
                // Two texts, so the second may find the first block partly used.
                add(tree, plainText(entry, 100, i));
                add(tree, plainText(entry, size, i));
                XmlTree fresh("r");
                add(fresh, plainText(entry, 100, i));
                add(fresh, plainText(entry, size, i));
                EXPECT_TRUE(renderDocument(tree.root()) == renderDocument(fresh.root()));
                tree.clear();
                EXPECT_EQ(renderDocument(tree.root()), kDeclaration + "<r/>\n");
            }
        }
    }
}

TEST(TreeBlocks, SeededRandomSizesAndOrders) {
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::uniform_int_distribution<std::size_t> entryOf(0, std::size(kEntries) - 1);
        // Mostly short texts, as scripts have, with long ones of every size among them.
        std::uniform_int_distribution<std::size_t> shortSize(0, 300);
        std::uniform_int_distribution<std::size_t> longSize(0, kLargestBlock / 3);
        std::vector<Text> texts;
        for (int i = 0; i < 60; ++i) {
            const std::size_t size = i % 3 == 0 ? longSize(random) : shortSize(random);
            texts.push_back(mixedText(kEntries[entryOf(random)], size, random));
        }
        expectComeBackWhole(texts);
        std::shuffle(texts.begin(), texts.end(), random);
        expectComeBackWhole(texts);
    }
}

} // namespace
} // namespace qv
