#pragma once

#include "xmlout/XmlEscape.h"

#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>
#include <wx/string.h>

namespace qv {

// Bytes held by an XmlTree, as they are saved: UTF-8, escaped, not terminated.
struct XmlText {
    const char* data = nullptr;
    std::size_t length = 0;

    std::string_view view() const { return std::string_view(data, length); }
};

struct XmlAttribute {
    const XmlText* name = nullptr;
    XmlText value;
    XmlAttribute* next = nullptr;
};

// An element: its name, its attributes in the order they were added, and its children, which
// are either elements or one text node. Kept small, since a script may have millions of them.
struct XmlElement {
    const XmlText* name = nullptr;
    // The attributes form a ring: the last one's `next` is the first, so that one pointer
    // serves adding at the end and reading from the start.
    XmlAttribute* lastAttribute = nullptr;
    XmlElement* firstChild = nullptr;
    XmlElement* nextSibling = nullptr;
    // The text node; its data is never null when there is one, also when it is empty, so that
    // an element holding an empty text (saved as a start and an end tag) differs from one
    // without children (saved as an empty-element tag).
    XmlText text;
    // A UTF-8 text outside the tree, saved in `unsavedForm` as it is written: a text of any length
    // is never held a second time.
    const std::string* unsavedText = nullptr;
    TextForm unsavedForm = TextForm::AsIs;

    bool hasText() const { return text.data != nullptr || unsavedText != nullptr; }
    const XmlAttribute* firstAttribute() const {
        return lastAttribute == nullptr ? nullptr : lastAttribute->next;
    }
};

// Elements held in large blocks until they are saved: names, texts, elements and attributes are
// placed one after the other. The document writer holds one element of the root at a time (see
// clear()), so that a tree is as large as one element, not the whole document. Texts are held as
// the saver writes them: UTF-8 and escaped when they are added, so that saving is copying; search
// and replacement texts stay outside the tree (prependUnsavedTextElement). Names are stored once
// per tree and are never escaped.
class XmlTree {
public:
    // The blocks: the first one's size, doubled for each next block up to the largest size;
    // a text at least kOwnBlockSize long gets a block of its own, so the rest of the current
    // block is not given up for it.
    static constexpr std::size_t kFirstBlockSize = 16 * 1024;
    static constexpr std::size_t kLargestBlockSize = 1024 * 1024;
    static constexpr std::size_t kOwnBlockSize = 64 * 1024;

    explicit XmlTree(std::string_view rootName);
    XmlTree(const XmlTree&) = delete;
    XmlTree& operator=(const XmlTree&) = delete;
    ~XmlTree();

    // Takes every element but a new, empty root away, keeping the first block for what comes
    // next: a writer that holds one element at a time reuses one tree.
    void clear();

    XmlElement& root() { return *root_; }
    const XmlElement& root() const { return *root_; }

    // A new element in front of the children `parent` already has.
    XmlElement& prependElement(XmlElement& parent, std::string_view name);
    // A new element holding one text node (also when the text is empty), in front of the
    // children `parent` already has.
    void prependTextElement(XmlElement& parent, std::string_view name, const wxString& text,
                            TextForm form = TextForm::AsIs);
    // The same with a text of UTF-8 bytes an XML file can carry.
    void prependUtf8TextElement(XmlElement& parent, std::string_view name, std::string_view utf8);
    // A new element holding the UTF-8 text `utf8`, saved in `form` only when the tree is saved:
    // the text is not copied, and must live until then.
    void prependUnsavedTextElement(XmlElement& parent, std::string_view name,
                                   const std::string& utf8, TextForm form);
    // A new attribute behind those `element` already has; its value is UTF-8 bytes an XML file
    // can carry, and is escaped like a text and its double quotation marks too.
    void addAttribute(XmlElement& element, std::string_view name, std::string_view value);

private:
    char* allocate(std::size_t size, std::size_t alignment);
    template <class T> T& make() { return *new (allocate(sizeof(T), alignof(T))) T(); }
    XmlText copy(std::string_view bytes);
    // Places the saved form of a text that `encode` writes, in at most `mostBytes` bytes.
    template <class Encode> XmlText place(std::size_t mostBytes, const Encode& encode);
    XmlText encode(const wxString& text, TextForm form);
    XmlText escape(std::string_view bytes, bool attribute);
    const XmlText* name(std::string_view name);
    // Gives `element` its text node; an empty text still counts as one.
    static void setText(XmlElement& element, XmlText text);

    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;
    std::size_t left_ = 0;
    std::size_t nextBlockSize_;
    // Where a text too long for the rest of the current block is encoded before it is placed.
    std::unique_ptr<char[]> scratch_;
    std::size_t scratchSize_ = 0;
    // Names live outside the blocks, so that a cleared tree keeps them.
    struct StoredName {
        std::string bytes;
        XmlText text;
    };
    std::vector<std::unique_ptr<StoredName>> names_;
    // The name last found for each slot of a name's length and outer letters: most lookups end
    // here instead of going through every name.
    std::array<const StoredName*, 64> recentNames_{};
    XmlElement* root_;
};

} // namespace qv
