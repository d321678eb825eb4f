#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>
#include <wx/string.h>

class WXDLLIMPEXP_FWD_BASE wxDateTime;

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

// Receives the saved form of a text a piece at a time.
class XmlTextSink {
public:
    virtual void put(std::string_view bytes) = 0;

protected:
    ~XmlTextSink() = default;
};

// The most bytes the saved form of a UTF-8 text can take for each of its bytes: an ampersand is
// "&amp;" as is, a control character "&amp;#31;" as a reference.
constexpr std::size_t mostSavedBytesPerUtf8Byte(TextForm form) {
    return form == TextForm::AsIs ? 5 : 9;
}

// Writes the saved form of the UTF-8 text `utf8` (as appendDecodedUtf8 gives it) in `form`: the
// bytes that the text as wide characters gives, each character an XML file cannot carry, a
// surrogate's three-byte form included, treated as in the wide text. Bytes that are no UTF-8,
// which appendDecodedUtf8 never gives, become U+FFFD, one for each maximal ill-formed sequence
// (a cut surrogate form counting as one). Runs that stay as they are reach `sink` as pieces of
// `utf8` itself and the rest is gathered in a small buffer, so a text of any length needs no
// second copy.
void writeSavedUtf8Text(std::string_view utf8, TextForm form, XmlTextSink& sink);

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
    // The same with any text of appendDecodedUtf8 in `form`: the bytes prependTextElement gives
    // for the text as wide characters (see writeSavedUtf8Text).
    void prependUtf8TextElement(XmlElement& parent, std::string_view name, std::string_view utf8,
                                TextForm form);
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
    XmlText encodeUtf8(std::string_view utf8, TextForm form);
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

// Value formats, the same in every locale.
std::string decimalText(std::int64_t value);
// The size as a double with six decimals: 1024 gives "1024.000000".
std::string sizeText(std::int64_t size);
// The calendar day in local time as year-month-day: "2024-03-09".
std::string dateText(const wxDateTime& date);

} // namespace qv
