/*
 * Writes an element tree as XML bytes by walking it depth first. The walk puts small pieces into
 * one fixed buffer, which goes to the caller's writer each time it is full and once more at the
 * end. A failed write does not stop the walk; it only shows in the final result.
 */
#include "reference/DocumentSaver.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

namespace qv::reference {

namespace {

// The document's bytes go through one buffer, handed to the writer whenever it is full.
class Output {
public:
    explicit Output(const ChunkWriter& write)
        : write_(write), buffer_(std::make_unique_for_overwrite<char[]>(kSaverBufferSize)) {}

    void put(char c) {
        if (used_ == kSaverBufferSize) {
            flush();
        }
        buffer_[used_++] = c;
    }

    // Splits a piece that does not fit: with 65530 bytes used, a piece of 10 puts 6 in the buffer,
    // flushes it and starts the next round with the other 4.
    void put(std::string_view bytes) {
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

    // After a failed write the rest of the document is dropped.
    bool finish() {
        flush();
        return ok_;
    }

private:
    // The count goes back to zero even after a failure. Otherwise the buffer would stay full, and
    // the copying loop above would never get any further.
    void flush() {
        if (ok_ && used_ > 0) {
            ok_ = write_(buffer_.get(), used_);
        }
        used_ = 0;
    }

    // Held by reference, so the writer must outlive this object.
    const ChunkWriter& write_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool ok_ = true;
};

// Begins a new line and indents it by four spaces a level, so level 2 gives a line feed and 8
// spaces.
void putIndent(Output& out, int level) {
    static constexpr std::string_view kSpaces = "                                ";
    out.put('\n');
    for (std::size_t left = static_cast<std::size_t>(level) * 4; left > 0;) {
        const std::size_t length = std::min(left, kSpaces.size());
        out.put(kSpaces.substr(0, length));
        left -= length;
    }
}

void putElement(Output& out, const XmlElement& element, int level) {
    out.put('<');
    out.put(element.name->view());
    // The list ends at lastAttribute, whatever that attribute's next pointer holds.
    for (const XmlAttribute* attribute = element.firstAttribute(); attribute != nullptr;
         attribute = attribute == element.lastAttribute ? nullptr : attribute->next) {
        out.put(' ');
        out.put(attribute->name->view());
        out.put("=\"");
        out.put(attribute->value.view());
        out.put('"');
    }
    // Text takes precedence: an element with text is written on one line, and children it may also
    // have are left out.
    if (element.hasText()) {
        out.put('>');
        out.put(element.text.view());
    } else if (element.firstChild == nullptr) {
        out.put("/>");
        return;
    } else {
        out.put('>');
        for (const XmlElement* child = element.firstChild; child != nullptr;
             child = child->nextSibling) {
            putIndent(out, level + 1);
            putElement(out, *child, level + 1);
        }
        putIndent(out, level);
    }
    out.put("</");
    out.put(element.name->view());
    out.put('>');
}

} // namespace

bool renderDocument(const XmlElement& root, const ChunkWriter& write) {
    Output out(write);
    out.put("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    putElement(out, root, 0);
    out.put('\n');
    return out.finish();
}

std::string renderDocument(const XmlElement& root) {
    std::string bytes;
    // This writer cannot report failure, so the result is ignored.
    renderDocument(root, [&bytes](const char* data, std::size_t length) {
        bytes.append(data, length);
        return true;
    });
    return bytes;
}

} // namespace qv::reference
