#include "xmlout/XmlTree.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

constexpr char kEmptyText[] = "";

} // namespace

XmlTree::XmlTree(std::string_view rootName) : nextBlockSize_(kFirstBlockSize) {
    root_ = &make<XmlElement>();
    root_->name = name(rootName);
}

void XmlTree::clear() {
    const XmlText* rootName = root_->name;
    // The first block is a block of the first size: the root is the first thing placed.
    blocks_.resize(1);
    free_ = blocks_.front().get();
    left_ = kFirstBlockSize;
    nextBlockSize_ = std::min(kFirstBlockSize * 2, kLargestBlockSize);
    if (scratchSize_ > kLargestBlockSize) {
        scratch_.reset();
        scratchSize_ = 0;
    }
    root_ = &make<XmlElement>();
    root_->name = rootName;
}

// Elements and attributes hold nothing that needs destroying: the blocks go, and with them
// the whole tree.
XmlTree::~XmlTree() = default;

char* XmlTree::allocate(std::size_t size, std::size_t alignment) {
    if (size >= kOwnBlockSize) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        return blocks_.back().get();
    }
    // Alignments are powers of two: the padding is a mask, not a division.
    std::size_t padding = (0 - reinterpret_cast<std::uintptr_t>(free_)) & (alignment - 1);
    if (padding + size > left_) {
        // A request below the own-block size can still be larger than the next block while the
        // blocks are small, so the block grows to hold it. new[] aligns for every fundamental
        // type, so a fresh block needs no padding.
        const std::size_t blockSize = std::max(nextBlockSize_, size);
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
        free_ = blocks_.back().get();
        left_ = blockSize;
        nextBlockSize_ = std::min(nextBlockSize_ * 2, kLargestBlockSize);
        padding = 0;
    }
    char* place = free_ + padding;
    free_ = place + size;
    left_ -= padding + size;
    return place;
}

XmlText XmlTree::copy(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    char* place = allocate(bytes.size(), 1);
    std::memcpy(place, bytes.data(), bytes.size());
    return {place, bytes.size()};
}

template <class Encode> XmlText XmlTree::place(std::size_t mostBytes, const Encode& encode) {
    if (mostBytes == 0) {
        return {};
    }
    if (mostBytes <= left_) {
        // Straight into the current block, which keeps what the text did not use.
        ByteWriter writer(free_);
        encode(writer);
        const XmlText text{free_, writer.count()};
        free_ += text.length;
        left_ -= text.length;
        return text;
    }
    if (mostBytes > scratchSize_) {
        scratch_ = std::make_unique_for_overwrite<char[]>(mostBytes);
        scratchSize_ = mostBytes;
    }
    ByteWriter writer(scratch_.get());
    encode(writer);
    return copy(std::string_view(scratch_.get(), writer.count()));
}

XmlText XmlTree::encode(const wxString& text, TextForm form) {
    const std::wstring_view units(text.wc_str(), text.length());
    return place(units.size() * mostSavedBytesPerUnit(form),
                 [&](ByteWriter& writer) { putSavedUnits(units, form, writer); });
}

XmlText XmlTree::escape(std::string_view bytes, bool attribute) {
    return place(bytes.size() * kMostEscapedBytesPerByte,
                 [&](ByteWriter& writer) { putEscapedBytes(bytes, attribute, writer); });
}

const XmlText* XmlTree::name(std::string_view name) {
    // A document uses a few dozen names, most of them again and again.
    const std::size_t slot = name.empty()
                                 ? 0
                                 : (name.size() * 5 + static_cast<unsigned char>(name.front()) * 3 +
                                    static_cast<unsigned char>(name.back())) %
                                       recentNames_.size();
    if (const StoredName* recent = recentNames_[slot]; recent != nullptr && recent->bytes == name) {
        return &recent->text;
    }
    auto known = std::find_if(names_.begin(), names_.end(),
                              [name](const auto& stored) { return stored->bytes == name; });
    if (known == names_.end()) {
        auto stored = std::make_unique<StoredName>();
        stored->bytes = name;
        stored->text = {stored->bytes.data(), stored->bytes.size()};
        names_.push_back(std::move(stored));
        known = std::prev(names_.end());
    }
    recentNames_[slot] = known->get();
    return &(*known)->text;
}

void XmlTree::setText(XmlElement& element, XmlText text) {
    element.text = text;
    if (!element.hasText()) {
        element.text.data = kEmptyText;
    }
}

XmlElement& XmlTree::prependElement(XmlElement& parent, std::string_view elementName) {
    XmlElement& element = make<XmlElement>();
    element.name = name(elementName);
    element.nextSibling = parent.firstChild;
    parent.firstChild = &element;
    return element;
}

void XmlTree::prependTextElement(XmlElement& parent, std::string_view elementName,
                                 const wxString& text, TextForm form) {
    setText(prependElement(parent, elementName), encode(text, form));
}

void XmlTree::prependUtf8TextElement(XmlElement& parent, std::string_view elementName,
                                     std::string_view utf8) {
    setText(prependElement(parent, elementName), escape(utf8, false));
}

void XmlTree::prependUnsavedTextElement(XmlElement& parent, std::string_view elementName,
                                        const std::string& utf8, TextForm form) {
    XmlElement& element = prependElement(parent, elementName);
    element.unsavedText = &utf8;
    element.unsavedForm = form;
}

void XmlTree::addAttribute(XmlElement& element, std::string_view attributeName,
                           std::string_view value) {
    XmlAttribute& attribute = make<XmlAttribute>();
    attribute.name = name(attributeName);
    attribute.value = escape(value, true);
    if (element.lastAttribute == nullptr) {
        attribute.next = &attribute;
    } else {
        attribute.next = element.lastAttribute->next;
        element.lastAttribute->next = &attribute;
    }
    element.lastAttribute = &attribute;
}

} // namespace qv
