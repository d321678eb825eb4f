#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>
#include <wx/string.h>

class WXDLLIMPEXP_FWD_BASE wxDateTime;

namespace qv::reference {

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

    bool hasText() const { return text.data != nullptr; }
    const XmlAttribute* firstAttribute() const {
        return lastAttribute == nullptr ? nullptr : lastAttribute->next;
    }
};

// How a wide text becomes the bytes of a text node. Both escape "<" and ">", and "&" unless
// "amp;" follows it.
enum class TextForm {
    // Every character as it is; the characters an XML file cannot carry become U+FFFD.
    AsIs,
    // Search and replacement texts: "&", CR, LF and the characters XML cannot carry become
    // "&#<decimal>;", in one pass so that the ampersands it inserts are not rewritten again;
    // saved, each of these is escaped once more ("&amp;#13;").
    CharacterReferences,
};

// A document tree held in large blocks: names, texts, elements and attributes are placed one
// after the other. Texts are held as the saver writes them: UTF-8 and escaped when they are
// added, so that saving is copying. A script of a million expressions costs little more than
// its texts, and the whole tree is released at once. Names are stored once per tree and are
// never escaped.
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
    std::vector<const XmlText*> names_;
    XmlElement* root_;
};

// Value formats, the same in every locale.
std::string decimalText(std::int64_t value);
// The size as a double with six decimals: 1024 gives "1024.000000".
std::string sizeText(std::int64_t size);
// The calendar day in local time as year-month-day: "2024-03-09".
std::string dateText(const wxDateTime& date);

} // namespace qv::reference
