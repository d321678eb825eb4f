#include "xmlout/DocumentSaver.h"

#include <algorithm>
#include <array>
#include <memory>

namespace qv {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr std::size_t kBufferSize = 64 * 1024;

bool isHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

enum class Context { Name, Text, Attribute };

// The ASCII characters written as they are: every character XML can carry, less those the
// context escapes.
constexpr std::array<bool, 128> plainAsciiTable(Context context) {
    std::array<bool, 128> table{};
    for (char32_t c = 0; c < 128; ++c) {
        table[c] = c == '\t' || c == '\n' || c == '\r' || c >= 0x20;
    }
    if (context != Context::Name) {
        table['<'] = table['>'] = table['&'] = false;
    }
    if (context == Context::Attribute) {
        table['"'] = false;
    }
    return table;
}

constexpr std::array<bool, 128> kPlainInName = plainAsciiTable(Context::Name);
constexpr std::array<bool, 128> kPlainInText = plainAsciiTable(Context::Text);
constexpr std::array<bool, 128> kPlainInAttribute = plainAsciiTable(Context::Attribute);

// The document's bytes go through one buffer, handed to the writer whenever it is full.
class Output {
public:
    explicit Output(const ChunkWriter& write)
        : write_(write), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

    void put(char c) {
        if (used_ == kBufferSize) {
            flush();
        }
        buffer_[used_++] = c;
    }

    void put(std::string_view bytes) {
        for (const char c : bytes) {
            put(c);
        }
    }

    // Copies the units of `text` from `index` on, one byte each, as long as `plain` lets them
    // through as they are; returns the index of the first that needs more care.
    std::size_t putPlain(std::wstring_view text, std::size_t index,
                         const std::array<bool, 128>& plain) {
        while (index < text.size()) {
            if (used_ == kBufferSize) {
                flush();
            }
            const std::size_t end = std::min(text.size(), index + (kBufferSize - used_));
            char* out = buffer_.get() + used_;
            std::size_t at = index;
            for (; at < end; ++at) {
                const auto unit = static_cast<char32_t>(text[at]);
                if (unit >= 128 || !plain[unit]) {
                    break;
                }
                *out++ = static_cast<char>(unit);
            }
            used_ += at - index;
            index = at;
            if (at < end) {
                break;
            }
        }
        return index;
    }

    void putUtf8(char32_t c) {
        if (kBufferSize - used_ < 4) {
            flush();
        }
        char* out = buffer_.get() + used_;
        if (c < 0x80) {
            out[0] = static_cast<char>(c);
            used_ += 1;
        } else if (c < 0x800) {
            out[0] = static_cast<char>(0xC0 | (c >> 6));
            out[1] = static_cast<char>(0x80 | (c & 0x3F));
            used_ += 2;
        } else if (c < 0x10000) {
            out[0] = static_cast<char>(0xE0 | (c >> 12));
            out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[2] = static_cast<char>(0x80 | (c & 0x3F));
            used_ += 3;
        } else {
            out[0] = static_cast<char>(0xF0 | (c >> 18));
            out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[3] = static_cast<char>(0x80 | (c & 0x3F));
            used_ += 4;
        }
    }

    // After a failed write the rest of the document is dropped.
    bool finish() {
        flush();
        return ok_;
    }

private:
    void flush() {
        if (ok_ && used_ > 0) {
            ok_ = write_(buffer_.get(), used_);
        }
        used_ = 0;
    }

    const ChunkWriter& write_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool ok_ = true;
};

bool ampersandIsEscaped(std::wstring_view text, std::size_t afterAmpersand) {
    return afterAmpersand + 4 <= text.size() &&
           std::wstring_view(text.data() + afterAmpersand, 4) == L"amp;";
}

void putText(Output& out, const wxString& value, Context context) {
    const std::wstring_view text = unitsOf(value);
    const std::array<bool, 128>& plain = context == Context::Name        ? kPlainInName
                                         : context == Context::Attribute ? kPlainInAttribute
                                                                         : kPlainInText;
    std::size_t i = 0;
    while (i < text.size()) {
        i = out.putPlain(text, i, plain);
        if (i == text.size()) {
            break;
        }
        const char32_t c = nextCodePoint(text, i);
        if (context == Context::Name) {
            out.putUtf8(isXmlCharacter(c) ? c : kReplacementCharacter);
            continue;
        }
        switch (c) {
        case '<':
            out.put("&lt;");
            break;
        case '>':
            out.put("&gt;");
            break;
        case '&':
            out.put(ampersandIsEscaped(text, i) ? "&" : "&amp;");
            break;
        case '"':
            out.put(context == Context::Attribute ? "&quot;" : "\"");
            break;
        default:
            out.putUtf8(isXmlCharacter(c) ? c : kReplacementCharacter);
        }
    }
}

void putIndent(Output& out, int level) {
    out.put('\n');
    for (int i = 0; i < level * 4; ++i) {
        out.put(' ');
    }
}

// The writers build only element and text nodes: every child that is no element is text.
void putElement(Output& out, const wxXmlNode& element, int level) {
    out.put('<');
    putText(out, element.GetName(), Context::Name);
    for (const wxXmlAttribute* attribute = element.GetAttributes(); attribute != nullptr;
         attribute = attribute->GetNext()) {
        out.put(' ');
        putText(out, attribute->GetName(), Context::Name);
        out.put("=\"");
        putText(out, attribute->GetValue(), Context::Attribute);
        out.put('"');
    }
    const wxXmlNode* child = element.GetChildren();
    if (child == nullptr) {
        out.put("/>");
        return;
    }
    out.put('>');
    bool lastWasElement = false;
    for (; child != nullptr; child = child->GetNext()) {
        lastWasElement = child->GetType() == wxXML_ELEMENT_NODE;
        if (lastWasElement) {
            putIndent(out, level + 1);
            putElement(out, *child, level + 1);
        } else {
            putText(out, child->GetContent(), Context::Text);
        }
    }
    if (lastWasElement) {
        putIndent(out, level);
    }
    out.put("</");
    putText(out, element.GetName(), Context::Name);
    out.put('>');
}

} // namespace

char32_t nextCodePoint(std::wstring_view text, std::size_t& index) {
    const auto c = static_cast<char32_t>(text[index++]);
    if (isHighSurrogate(c) && index < text.size() &&
        isLowSurrogate(static_cast<char32_t>(text[index]))) {
        return 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[index++]) - 0xDC00);
    }
    return c;
}

bool isXmlCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool renderDocument(const wxXmlNode& root, const ChunkWriter& write) {
    Output out(write);
    out.put("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    putElement(out, root, 0);
    out.put('\n');
    return out.finish();
}

std::string renderDocument(const wxXmlNode& root) {
    std::string bytes;
    renderDocument(root, [&bytes](const char* data, std::size_t length) {
        bytes.append(data, length);
        return true;
    });
    return bytes;
}

} // namespace qv
