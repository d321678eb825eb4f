#include "xmlout/DocumentSaver.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

namespace qv {

DocumentOutput::DocumentOutput(const ChunkWriter& write)
    : write_(write), buffer_(std::make_unique_for_overwrite<char[]>(kSaverBufferSize)) {}

DocumentOutput::~DocumentOutput() = default;

void DocumentOutput::putAcross(std::string_view bytes) {
    while (!bytes.empty()) {
        if (used_ == kSaverBufferSize) {
            flush();
        }
        const std::size_t length = std::min(bytes.size(), kSaverBufferSize - used_);
        std::memcpy(buffer_.get() + used_, bytes.data(), length);
        used_ += length;
        bytes.remove_prefix(length);
    }
}

void DocumentOutput::putLongIndent(std::size_t spaces) {
    if (spaces < kLineAndSpaces.size()) {
        put(kLineAndSpaces.substr(0, 1 + spaces));
        return;
    }
    put(kLineAndSpaces);
    for (std::size_t left = spaces - (kLineAndSpaces.size() - 1); left > 0;) {
        const std::size_t length = std::min(left, kLineAndSpaces.size() - 1);
        put(kLineAndSpaces.substr(1, length));
        left -= length;
    }
}

void DocumentOutput::putElement(const XmlElement& element, int level) {
    put('<');
    put(element.name->view());
    for (const XmlAttribute* attribute = element.firstAttribute(); attribute != nullptr;
         attribute = attribute == element.lastAttribute ? nullptr : attribute->next) {
        put(' ');
        put(attribute->name->view());
        put("=\"");
        put(attribute->value.view());
        put('"');
    }
    if (element.unsavedText != nullptr) {
        put('>');
        if (holes_ != nullptr) {
            holes_->push_back({handedOver_ + used_, element.unsavedText, element.unsavedForm});
        } else {
            putSavedUtf8Text(*this, *element.unsavedText, element.unsavedForm);
        }
    } else if (element.hasText()) {
        put('>');
        put(element.text.view());
    } else if (element.firstChild == nullptr) {
        put("/>");
        return;
    } else {
        put('>');
        for (const XmlElement* child = element.firstChild; child != nullptr;
             child = child->nextSibling) {
            putIndent(level + 1);
            putElement(*child, level + 1);
        }
        putIndent(level);
    }
    put("</");
    put(element.name->view());
    put('>');
}

bool DocumentOutput::finish() {
    flush(true);
    return ok_;
}

void DocumentOutput::flush(bool all) {
    const std::size_t piece = all ? used_ : used_ - used_ % kWritePageSize;
    if (ok_ && piece > 0) {
        ok_ = write_(buffer_.get(), piece);
    }
    handedOver_ += piece;
    used_ -= piece;
    std::memmove(buffer_.get(), buffer_.get() + piece, used_);
}

} // namespace qv
