// The [Path normaliser on a host of its own (drives C: and D: over private folders, the
// current folder D:\Work). The text is built from path pieces chosen by the input, so drive
// letters, separators, dots, wildcards and lists turn up often.
//
// Checked: the host's current folder is the same afterwards; the folder is never empty and ends
// in a separator unless it is the special folder; the mask starts with ";" only after an empty
// list item; and a result
// whose folder is a plain absolute folder and whose mask a plain wildcard mask is stable: the
// two joined again normalise to the same folder and mask.
#include "FuzzSupport.h"
#include "legacy/AsciiCase.h"
#include "legacy/PathSection.h"

#include <wx/translation.h>

namespace qv::fuzz {
namespace {

const wchar_t* const kPieces[] = {
    L"C:",
    L"D:",
    L"Q:",
    L"c:",
    L"\\",
    L"/",
    L"\\\\",
    L".",
    L"..",
    L"*",
    L"?",
    L"*.txt",
    L";",
    L"Data",
    L"Work",
    L"Sub",
    L"notes.txt",
    L"x",
    L" ",
    L"\r\n",
    L"Local Hard Drives",
    L"local hard drives",
    L"\\\\server\\share",
    L"\xE9",
    L"\x0416",
    L"\xD800",
    L"\x1F600",
    L":",
    L"%",
    L"\0",
};

wxString pathText(InputReader& input) {
    wxString text;
    while (!input.empty()) {
        const std::uint8_t choice = input.byte();
        constexpr std::size_t kCount = sizeof kPieces / sizeof kPieces[0];
        if (choice < kCount * 6) {
            const wchar_t* piece = kPieces[choice % kCount];
            // The NUL piece is one character, not an empty text.
            text += *piece == L'\0' ? wxString(L'\0', 1) : wxString(piece);
        } else {
            text += static_cast<wchar_t>(input.u16());
        }
    }
    return text;
}

bool isAsciiLetter(wxUniChar::value_type c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isSpecialFolder(const wxString& folder) {
    return sameIgnoringAsciiCase(folder, wxGetTranslation("Local Hard Drives"));
}

// A drive letter, a colon and a backslash. "\:" is taken as a drive too (two characters, the
// second a colon), one without a letter: it becomes "\:\", which a second pass reads as a
// folder on the current drive.
bool isPlainAbsoluteFolder(const wxString& folder) {
    return folder.length() >= 3 && isAsciiLetter(folder[0].GetValue()) && folder[1] == ':' &&
           folder[2] == '\\' && folder.Last() == '\\' &&
           folder.find_first_of(L";*?/") == wxString::npos;
}

bool isPlainWildcardMask(const wxString& mask) {
    return mask.find_first_of(L"*?") != wxString::npos &&
           mask.find_first_of(L";\\/") == wxString::npos;
}

} // namespace
} // namespace qv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    using namespace qv::fuzz;
    FuzzEnvironment& environment = FuzzEnvironment::get();
    InputReader input(data, size);
    EmulatedDrives host = environment.makeHost(1252);

    const wxString text = pathText(input);
    wxString folder = text;
    wxString mask = "left over";
    normalizePathBlock(folder, mask, host);

    QV_FUZZ_CHECK(host.currentFolder() == "D:\\Work");
    QV_FUZZ_CHECK(!folder.empty());
    QV_FUZZ_CHECK(folder.Last() == '\\' || folder.Last() == '/' || isSpecialFolder(folder));
    // Only one ";" is taken off: "C:\Data;;;*.h" keeps an empty first mask.
    QV_FUZZ_CHECK(!mask.StartsWith(";") || text.Contains(";;"));

    if (isPlainAbsoluteFolder(folder) && isPlainWildcardMask(mask)) {
        wxString again = folder + mask;
        wxString againMask;
        normalizePathBlock(again, againMask, host);
        QV_FUZZ_CHECK(again == folder);
        QV_FUZZ_CHECK(againMask == mask);
    }
    return 0;
}
