// Decoding straight to UTF-8 and saving from UTF-8 against the wide way, on any bytes in any of
// the code pages the program reads: the UTF-8 text must be the wide text's UTF-8 form with as
// many U+FFFD, and its saved form in both forms the wide text's saved bytes, in one go, a piece
// at a time and straight into a document. The raw bytes, valid UTF-8 or not, are saved too:
// the three UTF-8 ways must agree on them. The checks of UTF-8 must agree with its decoding.
#include "FuzzSupport.h"
#include "platform/Host.h"
#include "platform/Utf8.h"
#include "support/SavedForms.h"
#include "support/TestUtf8.h"
#include "xmlout/XmlTree.h"

#include <string_view>

namespace qv::fuzz {
namespace {

const unsigned kCodePages[] = {kCodePageUtf8, 1252, 1250, 1251, 1253, 1255,
                               1258,          874,  932,  936,  949,  950};

QV_FUZZ_NO_COVERAGE std::size_t replacementsIn(const wxString& text) {
    std::size_t count = 0;
    for (const wxUniChar c : text) {
        count += c == wxUniChar(0xFFFD) ? 1 : 0;
    }
    return count;
}

// In pieces of a length the input chooses, as a long text goes into a document.
std::string inPieces(std::string_view utf8, TextForm form, std::size_t pieceLength) {
    return test::savedInPieces(utf8, form, pieceLength);
}

// Saved straight into a document's buffer.
std::string inDocument(const std::string& utf8, TextForm form) {
    XmlTree tree("r");
    tree.prependUnsavedTextElement(tree.root(), "t", utf8, form);
    const std::string document = test::renderDocument(tree.root());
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
    const std::size_t pieceLength = 1 + bytes.size() % 61;

    wxString wide;
    appendDecodedBytes(bytes.data(), bytes.size(), codePage, wide);
    std::string utf8 = "kept";
    appendDecodedUtf8(bytes.data(), bytes.size(), codePage, utf8);
    QV_FUZZ_CHECK(std::string_view(utf8).substr(0, 4) == "kept");
    utf8.erase(0, 4);
    for (const wxUniChar c : wide) {
        QV_FUZZ_CHECK(c.GetValue() <= 0x10FFFF);
    }
    QV_FUZZ_CHECK(utf8 == test::testUtf8OfUnits(wide));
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
        QV_FUZZ_CHECK(test::savedWhole(utf8, form) == saved);
        QV_FUZZ_CHECK(inPieces(utf8, form, pieceLength) == saved);
        QV_FUZZ_CHECK(inDocument(utf8, form) == saved);
        const std::string savedBytes = test::savedWhole(bytes, form);
        QV_FUZZ_CHECK(inPieces(bytes, form, pieceLength) == savedBytes);
        QV_FUZZ_CHECK(inDocument(bytes, form) == savedBytes);
    }
    return 0;
}
