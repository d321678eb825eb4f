// Decoding straight to UTF-8 and saving from UTF-8 against the wide way, on any bytes in any of
// the code pages the program reads: the UTF-8 text must be the wide text's UTF-8 form with as
// many U+FFFD, and its saved form in both forms the wide text's saved bytes, through the tree,
// through the writer that hands on pieces and straight into a document. The raw bytes, valid
// UTF-8 or not, are saved too: the three UTF-8 ways must agree on them. The checks of UTF-8 must
// agree with its decoding.
#include "FuzzSupport.h"
#include "platform/Host.h"
#include "platform/Utf8.h"
#include "xmlout/DocumentSaver.h"
#include "xmlout/XmlTree.h"

#include <string_view>

namespace qv::fuzz {
namespace {

const unsigned kCodePages[] = {kCodePageUtf8, 1252, 1250, 1251, 1253, 1255,
                               1258,          874,  932,  936,  949,  950};

// The UTF-8 form of a wide text: a UTF-16 pair is one character, any other unit its own.
QV_FUZZ_NO_COVERAGE std::string utf8Of(const wxString& text) {
    std::string bytes;
    const wchar_t* units = text.wc_str();
    const std::size_t length = text.length();
    for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<std::uint32_t>(units[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length &&
            static_cast<std::uint32_t>(units[i + 1]) >= 0xDC00 &&
            static_cast<std::uint32_t>(units[i + 1]) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint32_t>(units[++i]) - 0xDC00);
        }
        QV_FUZZ_CHECK(c <= 0x10FFFF);
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            bytes += static_cast<char>(0xC0 | (c >> 6));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += static_cast<char>(0xE0 | (c >> 12));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (c >> 18));
            bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

QV_FUZZ_NO_COVERAGE std::size_t replacementsIn(const wxString& text) {
    std::size_t count = 0;
    for (const wxUniChar c : text) {
        count += c == wxUniChar(0xFFFD) ? 1 : 0;
    }
    return count;
}

class Gathered : public XmlTextSink {
public:
    void put(std::string_view piece) override { bytes.append(piece); }
    std::string bytes;
};

std::string streamed(std::string_view utf8, TextForm form) {
    Gathered sink;
    writeSavedUtf8Text(utf8, form, sink);
    return sink.bytes;
}

std::string inTree(std::string_view utf8, TextForm form) {
    XmlTree tree("r");
    tree.prependUtf8TextElement(tree.root(), "t", utf8, form);
    return std::string(tree.root().firstChild->text.view());
}

// Saved straight into a document's buffer.
std::string inDocument(const std::string& utf8, TextForm form) {
    XmlTree tree("r");
    tree.prependUnsavedTextElement(tree.root(), "t", utf8, form);
    const std::string document = renderDocument(tree.root());
    const std::size_t from = document.find("<t>") + 3;
    return document.substr(from, document.rfind("</t>") - from);
}

std::string wideInTree(const wxString& text, TextForm form) {
    XmlTree tree("r");
    tree.prependTextElement(tree.root(), "t", text, form);
    return std::string(tree.root().firstChild->text.view());
}

} // namespace
} // namespace qv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    using namespace qv::fuzz;
    FuzzEnvironment::get();
    InputReader input(data, size);
    const unsigned codePage = kCodePages[input.byte() % std::size(kCodePages)];
    const std::string bytes = input.rest();

    wxString wide;
    appendDecodedBytes(bytes.data(), bytes.size(), codePage, wide);
    std::string utf8 = "kept";
    appendDecodedUtf8(bytes.data(), bytes.size(), codePage, utf8);
    QV_FUZZ_CHECK(std::string_view(utf8).substr(0, 4) == "kept");
    utf8.erase(0, 4);
    QV_FUZZ_CHECK(utf8 == utf8Of(wide));
    QV_FUZZ_CHECK(countReplacementCharacters(utf8) == replacementsIn(wide));
    if (codePage == kCodePageUtf8) {
        // The UTF-8 checks agree with the decoding: the well-formed start comes out as it is,
        // and U+FFFD stands where it ends; the text is well-formed when it all comes out so.
        const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t end = wellFormedUtf8End(raw, bytes.size());
        QV_FUZZ_CHECK(utf8.compare(0, end, bytes, 0, end) == 0);
        QV_FUZZ_CHECK(end == bytes.size() || utf8.compare(end, 3, "\xEF\xBF\xBD") == 0);
        Utf8Check check;
        check.add(bytes.data(), bytes.size() / 2);
        check.add(bytes.data() + bytes.size() / 2, bytes.size() - bytes.size() / 2);
        QV_FUZZ_CHECK(check.isWellFormed() == (utf8 == bytes));
        QV_FUZZ_CHECK((end == bytes.size()) == (utf8 == bytes));
    }

    for (const TextForm form : {TextForm::AsIs, TextForm::CharacterReferences}) {
        const std::string saved = wideInTree(wide, form);
        QV_FUZZ_CHECK(inTree(utf8, form) == saved);
        QV_FUZZ_CHECK(streamed(utf8, form) == saved);
        QV_FUZZ_CHECK(inDocument(utf8, form) == saved);
        const std::string savedBytes = inTree(bytes, form);
        QV_FUZZ_CHECK(streamed(bytes, form) == savedBytes);
        QV_FUZZ_CHECK(inDocument(bytes, form) == savedBytes);
    }
    return 0;
}
