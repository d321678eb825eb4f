#include "legacy/CodePageGuess.h"

#include "platform/Host.h"
#include "platform/WideText.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <uchardet/uchardet.h>
#include <wx/string.h>

namespace qv {

namespace {

// Fewer bytes above 7F than this are too little to tell code pages apart: a single "ï" in
// Western text reads to the detector like DOS Central European.
constexpr std::size_t kFewestHighBytes = 8;

// The detector's names for the charsets of Windows code pages, and the code page each is read
// in. ISO-8859-1 is the Western code page without its additions in 80-9F, and ISO-8859-7 the
// Greek one, whose letters stand where code page 1253 has them.
struct DetectedCharset {
    std::string_view name;
    unsigned codePage;
};
constexpr DetectedCharset kCharsets[] = {
    {"WINDOWS-1250", 1250}, {"WINDOWS-1251", 1251}, {"WINDOWS-1252", 1252}, {"ISO-8859-1", 1252},
    {"ISO-8859-15", 1252},  {"WINDOWS-1253", 1253}, {"ISO-8859-7", 1253},   {"WINDOWS-1254", 1254},
    {"WINDOWS-1255", 1255}, {"WINDOWS-1256", 1256}, {"WINDOWS-1257", 1257}, {"WINDOWS-1258", 1258},
    {"TIS-620", 874},       {"SHIFT_JIS", 932},     {"GB18030", 936},       {"EUC-KR", 949},
    {"UHC", 949},           {"BIG5", 950},          {"IBM866", 866},
};

bool enoughHighBytes(const char* data, std::size_t length) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < length && count < kFewestHighBytes; ++i) {
        count += static_cast<unsigned char>(data[i]) > 0x7F ? 1 : 0;
    }
    return count >= kFewestHighBytes;
}

std::optional<unsigned> detectedCodePage(const char* data, std::size_t length) {
    const std::unique_ptr<uchardet, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), data, length) != 0) {
        return std::nullopt;
    }
    uchardet_data_end(detector.get());
    const std::string_view name = uchardet_get_charset(detector.get());
    for (const DetectedCharset& charset : kCharsets) {
        if (charset.name == name) {
            return charset.codePage;
        }
    }
    return std::nullopt;
}

// Whether the code page reads every byte as a character that is no control but a line break
// or a tab.
bool readsAsText(const char* data, std::size_t length, unsigned codePage) {
    if (!isKnownCodePage(codePage)) {
        return false;
    }
    wxString text;
    appendDecodedBytes(data, length, codePage, text);
    // Unit by unit, which is cheaper than by character: neither a control nor U+FFFD is half of
    // a UTF-16 pair.
    const wchar_t* units = text.wc_str();
    return std::none_of(units, units + text.length(), [](wchar_t unit) {
        const auto value = static_cast<std::uint32_t>(unit);
        // Most of a script is printable ASCII: one comparison passes it.
        if (value - 0x20 < 0x7F - 0x20) {
            return false;
        }
        const bool control = (value < 0x20 && value != '\t' && value != '\r' && value != '\n') ||
                             (value >= 0x7F && value <= 0x9F);
        return control || value == kReplacementCharacter;
    });
}

} // namespace

std::optional<unsigned> guessCodePage(const char* data, std::size_t length) {
    // A window of the file may end within a character: the sample ends with its last line.
    for (std::size_t end = length; end > 0; --end) {
        if (data[end - 1] == '\n' || data[end - 1] == '\r') {
            length = end;
            break;
        }
    }
    if (!enoughHighBytes(data, length)) {
        return std::nullopt;
    }
    const std::optional<unsigned> codePage = detectedCodePage(data, length);
    if (!codePage || !readsAsText(data, length, *codePage)) {
        return std::nullopt;
    }
    return codePage;
}

} // namespace qv
