#include "xmlout/XmlTree.h"

#include "platform/Utf8.h"
#include "platform/Utf8Blocks.h"
#include "xmlout/DocumentSaver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <wx/datetime.h>

namespace qv {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char kEmptyText[] = "";

bool isHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The code units of `text`, without a copy.
std::wstring_view unitsOf(const wxString& text) {
    return std::wstring_view(text.wc_str(), text.length());
}

// The character at `index`, a surrogate pair counting as one; moves `index` past it. A
// surrogate without its partner is returned as it is.
char32_t nextCodePoint(std::wstring_view text, std::size_t& index) {
    const auto c = static_cast<char32_t>(text[index++]);
    if (isHighSurrogate(c) && index < text.size() &&
        isLowSurrogate(static_cast<char32_t>(text[index]))) {
        return 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[index++]) - 0xDC00);
    }
    return c;
}

// Whether an XML 1.0 document can hold `c`.
bool isXmlCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The ASCII characters each form copies as they are: those an XML file can carry, less the
// ones the saved form escapes.
constexpr std::array<bool, 128> keptAsciiTable(TextForm form) {
    std::array<bool, 128> table{};
    for (char32_t c = 0x20; c < 128; ++c) {
        table[c] = true;
    }
    table['\t'] = true;
    table['<'] = table['>'] = table['&'] = false;
    if (form == TextForm::AsIs) {
        table['\r'] = table['\n'] = true;
    }
    return table;
}

constexpr std::array<bool, 128> kKeptAsIs = keptAsciiTable(TextForm::AsIs);
constexpr std::array<bool, 128> kKeptWithReferences = keptAsciiTable(TextForm::CharacterReferences);

// The most bytes one code unit can become: "&amp;" as is, "&amp;#4294967295;" as a reference.
constexpr std::size_t mostBytesPerUnit(TextForm form) {
    return form == TextForm::AsIs ? 5 : 17;
}
// "&quot;"
constexpr std::size_t kMostBytesPerByte = 6;

class ByteWriter {
public:
    explicit ByteWriter(char* out) : start_(out), out_(out) {}
    void put(std::string_view bytes) {
        std::memcpy(out_, bytes.data(), bytes.size());
        out_ += bytes.size();
    }
    void putAscii(const wchar_t* units, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) {
            out_[i] = static_cast<char>(units[i]);
        }
        out_ += length;
    }
    std::size_t count() const { return static_cast<std::size_t>(out_ - start_); }

private:
    char* start_;
    char* out_;
};

template <class Sink> void putUtf8(Sink& sink, char32_t c) {
    char bytes[4];
    sink.put(std::string_view(bytes, encodeUtf8(c, bytes)));
}

// "&#<decimal>;" as it is saved, its ampersand escaped.
template <class Sink> void putCharacterReference(Sink& sink, char32_t c) {
    switch (c) {
    case '\r':
        sink.put("&amp;#13;");
        return;
    case '\n':
        sink.put("&amp;#10;");
        return;
    case '&':
        sink.put("&amp;#38;");
        return;
    default:
        break;
    }
    char reference[24] = {'&', 'a', 'm', 'p', ';', '#'};
    const auto result = std::to_chars(reference + 6, reference + sizeof reference - 1,
                                      static_cast<std::uint32_t>(c));
    *result.ptr = ';';
    sink.put(std::string_view(reference, static_cast<std::size_t>(result.ptr + 1 - reference)));
}

// An ampersand is saved as it is when "amp;" follows it: the text is taken as escaped already.
template <class Text> bool isEscapedAmpersand(const Text& text, std::size_t afterAmpersand) {
    return afterAmpersand + 4 <= text.size() && text[afterAmpersand] == 'a' &&
           text[afterAmpersand + 1] == 'm' && text[afterAmpersand + 2] == 'p' &&
           text[afterAmpersand + 3] == ';';
}

// The saved form of `c`, a character a text does not keep as it is; `after` is where the text
// goes on after it.
template <class Sink, class Text>
void putEscaped(Sink& sink, char32_t c, TextForm form, const Text& text, std::size_t after) {
    if (c == '<') {
        sink.put("&lt;");
    } else if (c == '>') {
        sink.put("&gt;");
    } else if (form == TextForm::CharacterReferences &&
               (c == '&' || c == '\r' || c == '\n' || !isXmlCharacter(c))) {
        putCharacterReference(sink, c);
    } else if (c == '&') {
        sink.put(isEscapedAmpersand(text, after) ? "&" : "&amp;");
    } else {
        putUtf8(sink, isXmlCharacter(c) ? c : kReplacementCharacter);
    }
}

// Gathers what a sink is given, as one string.
struct StringSink {
    void put(std::string_view bytes) { text.append(bytes); }
    std::string text;
};

// The saved form of each ASCII character `form` does not keep, made once from putEscaped; the
// ampersand of the form that keeps escaped text is left out, as its form depends on what follows
// it.
const std::array<std::string, 128>& asciiEscapes(TextForm form) {
    static const auto tables = [] {
        std::array<std::array<std::string, 128>, 2> made;
        for (const TextForm each : {TextForm::AsIs, TextForm::CharacterReferences}) {
            const std::array<bool, 128>& kept =
                each == TextForm::AsIs ? kKeptAsIs : kKeptWithReferences;
            for (char32_t c = 0; c < 128; ++c) {
                if (!kept[c] && !(c == '&' && each == TextForm::AsIs)) {
                    StringSink saved;
                    putEscaped(saved, c, each, std::string_view(), 1);
                    made[each == TextForm::AsIs ? 0 : 1][c] = saved.text;
                }
            }
        }
        return made;
    }();
    return tables[form == TextForm::AsIs ? 0 : 1];
}

template <class Sink> void encodeUnits(std::wstring_view units, TextForm form, Sink& sink) {
    const std::array<bool, 128>& kept = form == TextForm::AsIs ? kKeptAsIs : kKeptWithReferences;
    const auto keeps = [&kept](wchar_t unit) {
        return static_cast<char32_t>(unit) < 128 && kept[static_cast<char32_t>(unit)];
    };
    for (std::size_t i = 0; i < units.size();) {
        // Most of a text is runs of ASCII that stand for themselves.
        const std::size_t runStart = i;
        while (i < units.size() && keeps(units[i])) {
            ++i;
        }
        sink.putAscii(units.data() + runStart, i - runStart);
        if (i == units.size()) {
            break;
        }
        const char32_t c = nextCodePoint(units, i);
        putEscaped(sink, c, form, units, i);
    }
}

constexpr std::uint64_t kEachByte = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = kEachByte * 0x80;
static_assert(std::endian::native == std::endian::little,
              "a word's first byte is taken to be its lowest");

// The high bit of each byte of `word` that is zero. Exact for the lowest such byte; a byte above
// it may be marked too.
constexpr std::uint64_t zeroBytes(std::uint64_t word) {
    return (word - kEachByte) & ~word & kHighBits;
}

// The high bit of each byte of `word` where a run both forms keep as it is must stop: a byte
// above 7F, a control character (TAB, CR and LF are looked at one by one), "<", ">" or "&".
// Exact for the lowest such byte.
constexpr std::uint64_t stopBytes(std::uint64_t word) {
    return (word & kHighBits) | ((word - kEachByte * 0x20) & ~word & kHighBits) |
           zeroBytes(word ^ (kEachByte * '<')) | zeroBytes(word ^ (kEachByte * '>')) |
           zeroBytes(word ^ (kEachByte * '&'));
}

// Where the run from `at` must stop, eight bytes at a time.
[[gnu::always_inline]] inline std::size_t plainRunEnd(const unsigned char* bytes, std::size_t at,
                                                      std::size_t length) {
    for (; at + 8 <= length; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        if (const std::uint64_t stops = stopBytes(word)) {
            return at + static_cast<std::size_t>(std::countr_zero(stops)) / 8;
        }
    }
    while (at < length && bytes[at] >= 0x20 && bytes[at] < 0x80 && bytes[at] != '<' &&
           bytes[at] != '>' && bytes[at] != '&') {
        ++at;
    }
    return at;
}

constexpr char32_t kIllFormed = 0xFFFFFFFF;

// The character of the sequence that starts with the byte above 7F at `at`, and in `size` its
// length. A surrogate's three-byte form gives the surrogate; any other ill-formed sequence gives
// kIllFormed, `size` being the length of its maximal ill-formed part.
char32_t sequenceAt(std::string_view text, std::size_t at, std::size_t& size) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t trailCount;
    char32_t c;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailCount = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailCount = 2;
        c = lead & 0x0F;
        if (lead == 0xE0) {
            low = 0xA0;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailCount = 3;
        c = lead & 0x07;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        size = 1;
        return kIllFormed;
    }
    std::size_t next = at + 1;
    std::size_t read = 0;
    for (; read < trailCount && next < text.size(); ++read, ++next) {
        const auto trail = static_cast<unsigned char>(text[next]);
        if (trail < low || trail > high) {
            break;
        }
        c = (c << 6) | (trail & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    size = next - at;
    return read == trailCount ? c : kIllFormed;
}

// The length of the sequence at `at` when it is a character of two bytes, or of three bytes
// between U+1000 and U+CFFF or U+E000 and U+EFFF: all of them characters an XML file carries, and
// most of the letters beyond ASCII. Zero for anything else.
[[gnu::always_inline]] inline std::size_t commonSequenceAt(const unsigned char* bytes,
                                                           std::size_t at, std::size_t length) {
    const unsigned lead = bytes[at];
    const auto isTrail = [&](std::size_t index) {
        return index < length && (bytes[index] & 0xC0) == 0x80;
    };
    if (lead >= 0xC2 && lead <= 0xDF) {
        return isTrail(at + 1) ? 2 : 0;
    }
    if (((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE) && isTrail(at + 1) && isTrail(at + 2)) {
        return 3;
    }
    return 0;
}

// encodeUnits for a UTF-8 text: the same bytes for the same characters. Runs of characters kept
// as they are go to the sink as pieces of the text.
template <class Sink> class Utf8TextSaver {
public:
    Utf8TextSaver(std::string_view text, TextForm form, Sink& sink)
        : text_(text), bytes_(reinterpret_cast<const unsigned char*>(text.data())), form_(form),
          kept_(form == TextForm::AsIs ? kKeptAsIs : kKeptWithReferences),
          escapes_(asciiEscapes(form)), sink_(sink) {}

    void save() {
        std::size_t at = 0;
#if defined(__SSE2__)
        while (text_.size() - at >= 16) {
            at = lookAtBlock(at);
        }
#endif
        while ((at = plainRunEnd(bytes_, at, text_.size())) < text_.size()) {
            at = lookAt(at);
        }
        sink_.put(text_.substr(runStart_));
    }

private:
#if defined(__SSE2__)
    // Looks at the bytes the block of 16 at `at` marks for a closer look, in order (one
    // character may take several); returns where the next block begins.
    std::size_t lookAtBlock(std::size_t at) {
        const Utf8Block block = scanUtf8Block(bytes_ + at, true);
        const std::size_t blockStart = at;
        for (unsigned misfits = block.misfits; misfits != 0;) {
            const auto offset = static_cast<unsigned>(std::countr_zero(misfits));
            at = lookAt(std::max(at, blockStart + lastStartUpTo(offset, block.trails)));
            const std::size_t done = at - blockStart;
            misfits = done >= 16 ? 0 : misfits & ~((1u << done) - 1);
        }
        return std::max(at, blockStart + wholeCharactersEnd(block.trails));
    }
#endif

    // Looks at the character at `at`: one kept as it is joins the run; any other ends it and
    // goes to the sink in its saved form. Returns where the text goes on.
    std::size_t lookAt(std::size_t at) {
        char32_t c = bytes_[at];
        std::size_t size = 1;
        if (c < 0x80) {
            if (kept_[c]) {
                return at + 1;
            }
            if (!escapes_[c].empty()) {
                endRun(at, 1);
                sink_.put(escapes_[c]);
                return at + 1;
            }
        } else if (const std::size_t common = commonSequenceAt(bytes_, at, text_.size())) {
            return at + common;
        } else {
            c = sequenceAt(text_, at, size);
            if (c != kIllFormed && isXmlCharacter(c)) {
                return at + size;
            }
        }
        endRun(at, size);
        if (c == kIllFormed) {
            putUtf8(sink_, kReplacementCharacter);
        } else {
            putEscaped(sink_, c, form_, text_, at + size);
        }
        return at + size;
    }

    // The run kept as it is ends before the `size` bytes at `at`, which are saved otherwise.
    void endRun(std::size_t at, std::size_t size) {
        sink_.put(text_.substr(runStart_, at - runStart_));
        runStart_ = at + size;
    }

    std::string_view text_;
    const unsigned char* bytes_;
    TextForm form_;
    const std::array<bool, 128>& kept_;
    const std::array<std::string, 128>& escapes_;
    Sink& sink_;
    std::size_t runStart_ = 0;
};

template <class Sink> void encodeUtf8Text(std::string_view text, TextForm form, Sink& sink) {
    Utf8TextSaver<Sink>(text, form, sink).save();
}

// Gathers small pieces into a buffer before they go to the caller's sink; long ones go as they
// are.
class GatheringSink {
public:
    explicit GatheringSink(XmlTextSink& sink) : sink_(sink) {}
    GatheringSink(const GatheringSink&) = delete;
    GatheringSink& operator=(const GatheringSink&) = delete;

    void put(std::string_view bytes) {
        if (bytes.size() >= kDirectSize) {
            flush();
            sink_.put(bytes);
            return;
        }
        if (bytes.size() > sizeof buffer_ - used_) {
            flush();
        }
        if (!bytes.empty()) {
            std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
            used_ += bytes.size();
        }
    }

    void flush() {
        if (used_ > 0) {
            sink_.put(std::string_view(buffer_, used_));
            used_ = 0;
        }
    }

private:
    static constexpr std::size_t kDirectSize = 512;
    XmlTextSink& sink_;
    char buffer_[8192];
    std::size_t used_ = 0;
};

// Attribute values escape the double quotation mark too.
template <class Sink> void escapeBytes(std::string_view bytes, bool attribute, Sink& sink) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t runStart = i;
        while (i < bytes.size() && bytes[i] != '<' && bytes[i] != '>' && bytes[i] != '&' &&
               (bytes[i] != '"' || !attribute)) {
            ++i;
        }
        sink.put(bytes.substr(runStart, i - runStart));
        if (i == bytes.size()) {
            break;
        }
        switch (bytes[i++]) {
        case '<':
            sink.put("&lt;");
            break;
        case '>':
            sink.put("&gt;");
            break;
        case '&':
            sink.put(isEscapedAmpersand(bytes, i) ? "&" : "&amp;");
            break;
        default:
            sink.put("&quot;");
            break;
        }
    }
}

// Decimal digits with a minus sign when negative, zero-padded to at least `width` characters
// sign included.
std::string paddedDecimal(std::int64_t value, std::size_t width) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    std::string text(digits, result.ptr);
    const std::size_t sign = value < 0 ? 1 : 0;
    if (text.size() < width) {
        text.insert(sign, width - text.size(), '0');
    }
    return text;
}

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
    const std::wstring_view units = unitsOf(text);
    return place(units.size() * mostBytesPerUnit(form),
                 [&](ByteWriter& writer) { encodeUnits(units, form, writer); });
}

XmlText XmlTree::encodeUtf8(std::string_view utf8, TextForm form) {
    return place(utf8.size() * mostSavedBytesPerUtf8Byte(form),
                 [&](ByteWriter& writer) { encodeUtf8Text(utf8, form, writer); });
}

XmlText XmlTree::escape(std::string_view bytes, bool attribute) {
    return place(bytes.size() * kMostBytesPerByte,
                 [&](ByteWriter& writer) { escapeBytes(bytes, attribute, writer); });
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

void XmlTree::prependUtf8TextElement(XmlElement& parent, std::string_view elementName,
                                     std::string_view utf8, TextForm form) {
    setText(prependElement(parent, elementName), encodeUtf8(utf8, form));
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

// Here, beside the encoder it instantiates, so that the document's buffer is its sink without a
// call through the interface for every piece.
void putSavedUtf8Text(DocumentOutput& out, std::string_view utf8, TextForm form) {
    encodeUtf8Text(utf8, form, out);
}

void writeSavedUtf8Text(std::string_view utf8, TextForm form, XmlTextSink& sink) {
    GatheringSink gathering(sink);
    encodeUtf8Text(utf8, form, gathering);
    gathering.flush();
}

std::string decimalText(std::int64_t value) {
    return paddedDecimal(value, 0);
}

std::string sizeText(std::int64_t size) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(size),
                                      std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

std::string dateText(const wxDateTime& date) {
    const wxDateTime::Tm tm = date.GetTm(wxDateTime::Local);
    return paddedDecimal(tm.year, 4) + "-" + paddedDecimal(tm.mon + 1, 2) + "-" +
           paddedDecimal(tm.mday, 2);
}

} // namespace qv
