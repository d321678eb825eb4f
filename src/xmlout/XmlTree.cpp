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
    char* position() const { return out_; }
    void moveTo(char* position) { out_ = position; }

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

// What the saver writes for an ASCII character: the character itself when the form keeps it, or
// else its escape. Sixteen bytes, so that one store writes any of them.
struct SavedAscii {
    char bytes[15];
    // Zero for the ampersand of the form that keeps escaped text: "&amp;" or "&", by what follows
    // it.
    unsigned char length;
};
static_assert(sizeof(SavedAscii) == 16);

using SavedAsciiTable = std::array<SavedAscii, 128>;

// Made once from putEscaped, so that the saved forms are written down in one place.
SavedAsciiTable makeSavedAsciiTable(TextForm form) {
    const std::array<bool, 128>& kept = form == TextForm::AsIs ? kKeptAsIs : kKeptWithReferences;
    SavedAsciiTable table{};
    for (char32_t c = 0; c < 128; ++c) {
        StringSink saved;
        if (kept[c]) {
            saved.text = static_cast<char>(c);
        } else {
            putEscaped(saved, c, form, std::string_view(), 1);
        }
        std::memcpy(table[c].bytes, saved.text.data(), saved.text.size());
        table[c].length = static_cast<unsigned char>(saved.text.size());
    }
    if (form == TextForm::AsIs) {
        table['&'].length = 0;
    }
    return table;
}

const SavedAsciiTable kSavedAsciiAsIs = makeSavedAsciiTable(TextForm::AsIs);
const SavedAsciiTable kSavedAsciiWithReferences =
    makeSavedAsciiTable(TextForm::CharacterReferences);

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

constexpr char32_t kIllFormed = 0xFFFFFFFF;

// The character of the sequence that starts with the byte above 7F at `at`, the text ending at
// `end`, and in `size` its length. A surrogate's three-byte form gives the surrogate; any other
// ill-formed sequence gives kIllFormed, `size` being the length of its maximal ill-formed part.
char32_t sequenceAt(const unsigned char* at, const unsigned char* end, std::size_t& size) {
    const unsigned char lead = *at;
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
    const unsigned char* next = at + 1;
    std::size_t read = 0;
    for (; read < trailCount && next < end; ++read, ++next) {
        if (*next < low || *next > high) {
            break;
        }
        c = (c << 6) | (*next & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    size = static_cast<std::size_t>(next - at);
    return read == trailCount ? c : kIllFormed;
}

// The length of the sequence at `at` when it is a character of two bytes, or of three bytes
// between U+1000 and U+CFFF or U+E000 and U+EFFF: all of them characters an XML file carries, and
// most of the letters beyond ASCII. Zero for anything else.
[[gnu::always_inline]] inline std::size_t commonSequenceAt(const unsigned char* at,
                                                           const unsigned char* end) {
    const unsigned lead = *at;
    const auto isTrail = [&](std::size_t index) {
        return index < static_cast<std::size_t>(end - at) && (at[index] & 0xC0) == 0x80;
    };
    if (lead >= 0xC2 && lead <= 0xDF) {
        return isTrail(1) ? 2 : 0;
    }
    if (((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE) && isTrail(1) && isTrail(2)) {
        return 3;
    }
    return 0;
}

// The length of the character at `at` when `form` keeps it as it is; zero when it is saved
// otherwise, or when the bytes there are no UTF-8.
std::size_t keptSizeAt(const unsigned char* at, const unsigned char* end,
                       const std::array<bool, 128>& keptAscii) {
    if (*at < 0x80) {
        return keptAscii[*at] ? 1 : 0;
    }
    if (const std::size_t common = commonSequenceAt(at, end)) {
        return common;
    }
    std::size_t size;
    const char32_t c = sequenceAt(at, end, size);
    return c != kIllFormed && isXmlCharacter(c) ? size : 0;
}

// The saver looks at a text in windows of one block of 16 bytes, and at its end in one window of
// up to three blocks, so that a short text is looked at in one go.
constexpr unsigned kNearEndBlocks = 3;
constexpr std::size_t kNearEndSize = 16 * kNearEndBlocks;
static_assert(kNearEndSize + 2 <= 64, "a window's masks and the trail bytes past it fit a word");

// Stores `Blocks` blocks of 16 bytes, of which fewer may count.
template <unsigned Blocks> void storeBlocks(char* out, const unsigned char* from) {
    std::memcpy(out, from, 16 * Blocks);
}

// The most bytes the saver writes for the characters that begin in `length` bytes of a text: the
// last one may take three more bytes, and the saver stores whole blocks where fewer bytes count.
constexpr std::size_t mostWrittenBytes(std::size_t length, TextForm form) {
    return (length + 3) * mostSavedBytesPerUtf8Byte(form) + kNearEndSize;
}

// encodeUnits for a UTF-8 text: the same bytes for the same characters. Every window of the text
// is stored whole where the saved form goes; only the characters the block scan marks are looked
// at one by one, and the output moves on by the bytes that count.
class Utf8TextSaver {
public:
    explicit Utf8TextSaver(TextForm form)
        : form_(form),
          savedAscii_(form == TextForm::AsIs ? kSavedAsciiAsIs : kSavedAsciiWithReferences),
          keptAscii_(form == TextForm::AsIs ? kKeptAsIs : kKeptWithReferences) {}

    // Writes to `out` the saved form of the characters of the text up to `end` that begin
    // from `at` (a character's start) up to before `limit`; `out` has room for
    // mostWrittenBytes(limit - at). Returns where the text goes on: `limit`, or up to three bytes
    // after it when a character that begins before it ends there. Moves `out` past what it wrote.
    [[gnu::always_inline]] const unsigned char* save(const unsigned char* at,
                                                     const unsigned char* limit,
                                                     const unsigned char* end, char*& out) const {
        // A window of one block stores 16 bytes from anywhere in it, so the text must go on 16
        // bytes past it; the last bytes, fewer than kNearEndSize, are saved in one window.
        while (limit - at > 16 && end - at >= static_cast<std::ptrdiff_t>(kNearEndSize)) {
            at = saveWindow<1>(at, 16, end, true, out);
        }
        if (at >= limit) {
            return at;
        }
        if (end - at >= static_cast<std::ptrdiff_t>(kNearEndSize)) {
            return saveWindow<1>(at, static_cast<unsigned>(limit - at), end, false, out);
        }
        return saveNearEnd(at, limit, end, out);
    }

    // The end of the run from `at` that the form keeps as it is.
    const unsigned char* keptRunEnd(const unsigned char* at, const unsigned char* end) const {
        while (end - at >= 16) {
            const Utf8Block block = scanUtf8Block(at, true);
            const std::size_t whole = wholeCharactersEnd(block.trails);
            std::size_t done = 0;
            for (unsigned misfits = block.misfits; misfits != 0;
                 misfits = done >= 16 ? 0 : misfits & (~0u << done)) {
                done =
                    std::max(done, lastStartUpTo(static_cast<unsigned>(std::countr_zero(misfits)),
                                                 block.trails));
                const std::size_t size = keptSizeAt(at + done, end, keptAscii_);
                if (size == 0) {
                    return at + done;
                }
                done += size;
            }
            at += std::max(done, whole);
        }
        for (std::size_t size; at < end && (size = keptSizeAt(at, end, keptAscii_)) != 0;) {
            at += size;
        }
        return at;
    }

private:
    // The start of the last character that begins at or before `offset` in a window whose
    // expected trail bytes are `trails`.
    static std::size_t lastStart(unsigned offset, std::uint64_t trails) {
        return static_cast<std::size_t>(
                   std::bit_width(~trails & ((std::uint64_t{2} << offset) - 1))) -
               1;
    }

    // Saves the characters that begin in the first `length` (1 to 16 * Blocks) bytes of the
    // window at `window`, whose text ends at `end`; 16 * Blocks bytes are stored from anywhere in
    // the window, so that many bytes after it must be there to read. When `textGoesOn`, a
    // character the window's end cuts is left to the next window; otherwise it is saved whole
    // here.
    template <unsigned Blocks>
    [[gnu::always_inline]] const unsigned char*
    saveWindow(const unsigned char* window, unsigned length, const unsigned char* end,
               bool textGoesOn, char*& out) const {
        Utf8Classes<std::uint64_t> classes;
        for (unsigned block = 0; block < Blocks && 16 * block < length; ++block) {
            classes.add(classifyUtf8Block(window + 16 * block, true), 16 * block);
        }
        const std::uint64_t trails = classes.expectedTrails();
        std::uint64_t misfits = classes.misfits() & ((std::uint64_t{2} << (length - 1)) - 1);
        std::size_t whole = length;
        if (trails >> length != 0) {
            if (textGoesOn) {
                whole = lastStart(length - 1, trails);
            } else {
                misfits |= std::uint64_t{1} << (length - 1);
            }
        }
        std::size_t done = 0;
        while (misfits != 0) {
            // Most misfits start a character: only one where a trail byte is expected lies inside
            // one.
            const auto offset = static_cast<unsigned>(std::countr_zero(misfits));
            const std::size_t start =
                ((trails >> offset) & 1) == 0 ? offset : std::max(done, lastStart(offset, trails));
            storeBlocks<Blocks>(out, window + done);
            out += start - done;
            done = static_cast<std::size_t>(saveCharacter(window + start, end, out) - window);
            if (done >= length) {
                return window + done;
            }
            // A lead whose sequence ended early may have made the scan take the next byte for one
            // of its trail bytes.
            misfits |= ((trails >> done) & 1) << done;
            misfits &= ~std::uint64_t{0} << done;
        }
        if (done < whole) {
            storeBlocks<Blocks>(out, window + done);
            out += whole - done;
            done = whole;
        }
        return window + done;
    }

    // The last bytes of a text, fewer than kNearEndSize, are saved in one window from a copy
    // padded with zeros, so that the blocks read from it lie in bounds.
    [[gnu::always_inline]] const unsigned char* saveNearEnd(const unsigned char* at,
                                                            const unsigned char* limit,
                                                            const unsigned char* end,
                                                            char*& out) const {
        alignas(16) unsigned char copy[2 * kNearEndSize] = {};
        const auto length = static_cast<std::size_t>(end - at);
        if (length >= 16) {
            std::memcpy(copy, at, 16);
            std::memcpy(copy + length - 16, at + length - 16, 16);
            if (length > 32) {
                std::memcpy(copy + 16, at + 16, 16);
            }
        } else if (length >= 8) {
            std::memcpy(copy, at, 8);
            std::memcpy(copy + length - 8, at + length - 8, 8);
        } else if (length >= 4) {
            std::memcpy(copy, at, 4);
            std::memcpy(copy + length - 4, at + length - 4, 4);
        } else {
            copy[0] = at[0];
            copy[length / 2] = at[length / 2];
            copy[length - 1] = at[length - 1];
        }
        const unsigned char* saved = saveWindow<kNearEndBlocks>(
            copy, static_cast<unsigned>(limit - at), copy + length, false, out);
        return at + (saved - copy);
    }

    // Saves the character at `at`, one the block scan marked; returns where the text goes on.
    const unsigned char* saveCharacter(const unsigned char* at, const unsigned char* end,
                                       char*& out) const {
        if (*at < 0x80) {
            const SavedAscii& saved = savedAscii_[*at];
            std::memcpy(out, &saved, sizeof saved);
            std::size_t length = saved.length;
            if (length == 0) {
                length = isEscapedAmpersand(std::string_view(reinterpret_cast<const char*>(at),
                                                             static_cast<std::size_t>(end - at)),
                                            1)
                             ? 1
                             : 5;
            }
            out += length;
            return at + 1;
        }
        std::size_t size = commonSequenceAt(at, end);
        if (size == 0) {
            const char32_t c = sequenceAt(at, end, size);
            if (c == kIllFormed || !isXmlCharacter(c)) {
                ByteWriter writer(out);
                if (c == kIllFormed) {
                    putUtf8(writer, kReplacementCharacter);
                } else {
                    putEscaped(writer, c, form_, std::string_view(), 0);
                }
                out += writer.count();
                return at + size;
            }
        }
        for (std::size_t i = 0; i < size; ++i) {
            out[i] = static_cast<char>(at[i]);
        }
        out += size;
        return at + size;
    }

    TextForm form_;
    const SavedAsciiTable& savedAscii_;
    const std::array<bool, 128>& keptAscii_;
};

const unsigned char* bytesOf(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// The saved form of a whole text into room for mostWrittenBytes(its length); returns its end.
[[gnu::always_inline]] inline char* saveWhole(std::string_view text, TextForm form, char* out) {
    Utf8TextSaver(form).save(bytesOf(text), bytesOf(text) + text.size(),
                             bytesOf(text) + text.size(), out);
    return out;
}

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
    return place(mostWrittenBytes(utf8.size(), form), [&](ByteWriter& writer) {
        writer.moveTo(saveWhole(utf8, form, writer.position()));
    });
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

void putSavedUtf8Text(DocumentOutput& out, std::string_view utf8, TextForm form) {
    const std::size_t most = mostWrittenBytes(utf8.size(), form);
    if (most <= kMostReserved) {
        out.commit(saveWhole(utf8, form, out.reserve(most)));
        return;
    }
    // A long text goes in pieces that take a quarter of the buffer at most.
    const std::size_t pieceLength =
        (kSaverBufferSize / 4 - mostWrittenBytes(0, form)) / mostSavedBytesPerUtf8Byte(form);
    const Utf8TextSaver saver(form);
    const unsigned char* const end = bytesOf(utf8) + utf8.size();
    for (const unsigned char* at = bytesOf(utf8); at < end;) {
        const unsigned char* limit = at + std::min(pieceLength, static_cast<std::size_t>(end - at));
        char* written = out.reserve(mostWrittenBytes(static_cast<std::size_t>(limit - at), form));
        at = saver.save(at, limit, end, written);
        out.commit(written);
    }
}

void writeSavedUtf8Text(std::string_view utf8, TextForm form, XmlTextSink& sink) {
    // Runs kept as they are of at least this many bytes go to the sink as they are; the rest is
    // gathered first.
    constexpr std::size_t kDirectSize = 512;
    char gathered[8192];
    std::size_t used = 0;
    const auto handOver = [&] {
        if (used > 0) {
            sink.put(std::string_view(gathered, used));
            used = 0;
        }
    };
    const Utf8TextSaver saver(form);
    const unsigned char* const end = bytesOf(utf8) + utf8.size();
    for (const unsigned char* at = bytesOf(utf8); at < end;) {
        const unsigned char* runEnd = saver.keptRunEnd(at, end);
        if (static_cast<std::size_t>(runEnd - at) >= kDirectSize) {
            handOver();
            sink.put(std::string_view(reinterpret_cast<const char*>(at),
                                      static_cast<std::size_t>(runEnd - at)));
            at = runEnd;
            continue;
        }
        // The short run and the character that ends it.
        const unsigned char* limit = runEnd == end ? end : runEnd + 1;
        if (mostWrittenBytes(static_cast<std::size_t>(limit - at), form) > sizeof gathered - used) {
            handOver();
        }
        char* out = gathered + used;
        at = saver.save(at, limit, end, out);
        used = static_cast<std::size_t>(out - gathered);
    }
    handOver();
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
