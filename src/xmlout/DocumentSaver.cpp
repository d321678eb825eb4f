#include "xmlout/DocumentSaver.h"

namespace qv {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool isHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

char32_t unitAt(const wxString& text, std::size_t index) {
    return static_cast<char32_t>(text[index].GetValue());
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool ampersandIsEscaped(const wxString& text, std::size_t afterAmpersand) {
    static const char32_t kAmp[] = {'a', 'm', 'p', ';'};
    if (afterAmpersand + 4 > text.length()) {
        return false;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (unitAt(text, afterAmpersand + i) != kAmp[i]) {
            return false;
        }
    }
    return true;
}

void appendEscaped(std::string& out, const wxString& text, bool attribute) {
    for (std::size_t i = 0; i < text.length();) {
        const char32_t c = nextCodePoint(text, i);
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += ampersandIsEscaped(text, i) ? "&" : "&amp;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        default:
            appendUtf8(out, isXmlCharacter(c) ? c : kReplacementCharacter);
        }
    }
}

// Names are fixed ASCII labels and go out unescaped; the check only keeps the bytes UTF-8.
void appendName(std::string& out, const wxString& name) {
    for (std::size_t i = 0; i < name.length();) {
        const char32_t c = nextCodePoint(name, i);
        appendUtf8(out, isXmlCharacter(c) ? c : kReplacementCharacter);
    }
}

void appendIndent(std::string& out, int level) {
    out += '\n';
    out.append(static_cast<std::size_t>(level) * 4, ' ');
}

// The writers build only element and text nodes: every child that is no element is text.
void renderElement(std::string& out, const wxXmlNode& element, int level) {
    out += '<';
    appendName(out, element.GetName());
    for (const wxXmlAttribute* attribute = element.GetAttributes(); attribute != nullptr;
         attribute = attribute->GetNext()) {
        out += ' ';
        appendName(out, attribute->GetName());
        out += "=\"";
        appendEscaped(out, attribute->GetValue(), true);
        out += '"';
    }
    const wxXmlNode* child = element.GetChildren();
    if (child == nullptr) {
        out += "/>";
        return;
    }
    out += '>';
    bool lastWasElement = false;
    for (; child != nullptr; child = child->GetNext()) {
        lastWasElement = child->GetType() == wxXML_ELEMENT_NODE;
        if (lastWasElement) {
            appendIndent(out, level + 1);
            renderElement(out, *child, level + 1);
        } else {
            appendEscaped(out, child->GetContent(), false);
        }
    }
    if (lastWasElement) {
        appendIndent(out, level);
    }
    out += "</";
    appendName(out, element.GetName());
    out += '>';
}

} // namespace

char32_t nextCodePoint(const wxString& text, std::size_t& index) {
    const char32_t c = unitAt(text, index++);
    if (isHighSurrogate(c) && index < text.length() && isLowSurrogate(unitAt(text, index))) {
        return 0x10000 + ((c - 0xD800) << 10) + (unitAt(text, index++) - 0xDC00);
    }
    return c;
}

bool isXmlCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

std::string renderDocument(const wxXmlNode& root) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    renderElement(out, root, 0);
    out += '\n';
    return out;
}

} // namespace qv
