// The options block parser. Half of the inputs are raw text; the other half are setting lines
// made from the input (any key, in any letter case, with numbers of any size, texts and dates),
// and the parsed options must then hold exactly the values written, clamped as documented, and
// the findings must tell exactly the values not read as written and the clamps.
#include "FuzzSupport.h"
#include "ModelCompare.h"
#include "legacy/OptionsSection.h"
#include "legacy/ReadFindings.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <type_traits>
#include <variant>

namespace qv::fuzz {
namespace {

// Tells which end of a date range a setting gives. An upper bound is expected 24 hours after the
// date written, a lower bound at the date itself.
enum class DateBound { Lower, Upper };

using Field = std::variant<bool& (*)(ScriptOptions&), std::int32_t& (*)(ScriptOptions&),
                           std::uint32_t& (*)(ScriptOptions&), std::int64_t& (*)(ScriptOptions&),
                           wxString& (*)(ScriptOptions&), wxDateTime& (*)(ScriptOptions&)>;

// Ties a key to the option it sets. The return type of the accessor held in field also decides
// which kind of value settingLine writes after the key; bound matters for dates alone.
struct Setting {
    const char* key;
    Field field;
    DateBound bound = DateBound::Lower;
};

// The cast turns the lambda into a plain function pointer, so it lands in the Field alternative of
// exactly that type. A type that differs from the member's does not compile, since the reference
// could not bind. The member may be a nested one, such as filter.reverse.
#define QV_FIELD(type, member)                                                                     \
    static_cast<type& (*)(ScriptOptions&)>([](ScriptOptions& o) -> type& { return o.member; })

// An input byte modulo the table's length picks the entry, so adding, removing or moving entries
// changes what stored inputs mean.
const Setting kSettings[] = {
    {"Search_subdir", QV_FIELD(bool, searchSubdir)},
    {"Prompt_flag", QV_FIELD(std::int32_t, promptFlag)},
    {"Max Display Chars", QV_FIELD(std::int32_t, maxDisplayChars)},
    {"Line Prefix", QV_FIELD(wxString, linePrefix)},
    {"Binary Prefix", QV_FIELD(wxString, binaryPrefix)},
    {"Replace Processing", QV_FIELD(std::int32_t, replaceProcessing)},
    {"Output_File", QV_FIELD(wxString, outputFile)},
    {"Append to output file", QV_FIELD(bool, appendToOutputFile)},
    {"Output Encoding", QV_FIELD(std::int32_t, outputEncoding)},
    {"Show Hits on one line", QV_FIELD(bool, showHitsOnOneLine)},
    {"Show_Files", QV_FIELD(bool, showFiles)},
    {"Backup Path", QV_FIELD(wxString, backupPath)},
    {"Before Hit", QV_FIELD(wxString, beforeHit)},
    {"After Hit", QV_FIELD(wxString, afterHit)},
    {"Max Reg Expr", QV_FIELD(std::int32_t, maxRegExpr)},
    {"Write to Backup Dir", QV_FIELD(bool, writeToBackupDir)},
    {"Unzip Dir", QV_FIELD(wxString, unzipDir)},
    {"Show Files Without Hits", QV_FIELD(bool, showFilesWithoutHits)},
    {"Display Replace String", QV_FIELD(bool, displayReplaceString)},
    {"Display File Stats", QV_FIELD(bool, displayFileStats)},
    {"Show File Date and Size", QV_FIELD(bool, showFileDateAndSize)},
    {"Show Progress Dialog", QV_FIELD(bool, showProgressDialog)},
    {"Count across files", QV_FIELD(bool, countAcrossFiles)},
    {"Process Binary Files", QV_FIELD(bool, processBinaryFiles)},
    {"Buffer Size", QV_FIELD(std::int32_t, bufferSize)},
    {"Num Buffers To Process", QV_FIELD(std::int32_t, numBuffersToProcess)},
    {"Reverse Filters", QV_FIELD(bool, filter.reverse)},
    {"Min Size Filter", QV_FIELD(std::int64_t, filter.minSize)},
    {"Max Size Filter", QV_FIELD(std::int64_t, filter.maxSize)},
    {"Min Date Filter", QV_FIELD(wxDateTime, filter.minDate), DateBound::Lower},
    {"Max Date Filter", QV_FIELD(wxDateTime, filter.maxDate), DateBound::Upper},
    {"Skip Files Mask", QV_FIELD(std::uint32_t, filter.skipFilesMask)},
    {"Ignore Attributes", QV_FIELD(std::uint32_t, filter.ignoreAttributes)},
    {"Keep file time stamp", QV_FIELD(bool, keepFileTimeStamp)},
    {"One hit", QV_FIELD(bool, oneHit)},
    {"Sort File Names", QV_FIELD(std::int32_t, sortFileNames)},
    {"Sort Ascending", QV_FIELD(bool, sortAscending)},
    {"Script Loop", QV_FIELD(std::int32_t, scriptLoop)},
};

#undef QV_FIELD

// A character for a text: mostly printable, with the troublesome ones well represented.
wchar_t textCharacter(InputReader& input) {
    // Next to separators and markup this holds lone surrogates, a noncharacter and 0x1F600, which
    // needs a wchar_t wider than 16 bits.
    static const wchar_t kSpecial[] = {L'\n',  L'\t',  L' ',   L'=',   L'\0',  L'&',   L'<',   L'%',
                                       0x00E9, 0x0416, 0x20AC, 0xD800, 0xDC00, 0xFFFE, 0x1F600};
    const std::uint8_t choice = input.byte();
    if (choice < 0x80) {
        // Control codes become letters: 0x00 gives "a", 0x1F (31 % 26 = 5) gives "f". A carriage
        // return therefore never comes out of this function.
        return choice < 0x20 ? L'a' + choice % 26 : static_cast<wchar_t>(choice);
    }
    return kSpecial[choice % (sizeof kSpecial / sizeof kSpecial[0])];
}

// A number as written in a script: blanks, a sign and up to 25 digits, with its exact value
// saturated far beyond 64 bits.
struct WrittenNumber {
    wxString text;
    bool negative = false;
    // Tells a written "0" from no digits at all; the magnitude is zero in both cases.
    bool hasDigits = false;
    unsigned __int128 magnitude = 0;
};

WrittenNumber writtenNumber(InputReader& input) {
    WrittenNumber number;
    const std::uint8_t shape = input.byte();
    // One byte shapes the front of the number: 0x0D gives one blank (13 % 3), a sign (bit 0x04)
    // and makes it a minus (bit 0x08).
    number.text.append(shape % 3, ' ');
    if (shape & 0x04) {
        number.negative = (shape & 0x08) != 0;
        number.text += number.negative ? '-' : '+';
    }
    const std::size_t digits = input.byte() % 26;
    number.hasDigits = digits > 0;
    constexpr unsigned __int128 kSaturated = static_cast<unsigned __int128>(1) << 100;
    for (std::size_t i = 0; i < digits; ++i) {
        const unsigned digit = input.byte() % 10;
        number.text += static_cast<wchar_t>('0' + digit);
        // A capped value times ten plus nine stays below 2^104, so the step cannot overflow 128
        // bits. The 25 digits possible here stay below 10^25 and so under the cap, which keeps the
        // magnitude exact.
        number.magnitude = std::min(number.magnitude * 10 + digit, kSaturated);
    }
    return number;
}

// Whether a signed target holds the number as written.
template <typename Target> bool fitsSigned(const WrittenNumber& number) {
    const auto largest = static_cast<unsigned __int128>(std::numeric_limits<Target>::max());
    // The negative side reaches one further: for 32 bits "-2147483648" fits and "2147483648" does
    // not. A number without digits never fits, although it is read as 0.
    return number.hasDigits && number.magnitude <= (number.negative ? largest + 1 : largest);
}

template <typename Target> Target clampedSigned(const WrittenNumber& number) {
    using Limits = std::numeric_limits<Target>;
    if (number.negative) {
        const auto lowest = static_cast<unsigned __int128>(Limits::max()) + 1;
        // The lowest value is returned directly, and smaller magnitudes are negated in 128 bits,
        // so no step overflows Target. Without digits the magnitude is 0 and so is the result.
        return number.magnitude >= lowest
                   ? Limits::min()
                   : static_cast<Target>(-static_cast<__int128>(number.magnitude));
    }
    return number.magnitude > static_cast<unsigned __int128>(Limits::max())
               ? Limits::max()
               : static_cast<Target>(number.magnitude);
}

std::uint32_t clampedUnsigned(const WrittenNumber& number) {
    // The limit is applied to the magnitude before the sign is looked at, so "5000000000" and
    // "-5000000000" both give 4294967295.
    if (number.magnitude > std::numeric_limits<std::uint32_t>::max()) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    const auto value = static_cast<std::uint32_t>(number.magnitude);
    // Unsigned subtraction wraps by definition: "-5" becomes 4294967291, and "-0" stays 0.
    return number.negative ? 0u - value : value;
}

// What a number not read as written was read as, and why.
std::string readAsNumber(const std::string& value, const WrittenNumber& number) {
    // These words are compared with the parser's finding character by character, so they have to
    // change together with the parser's.
    return value + (number.hasDigits
                        ? " (out of range)"
                        : " (no number right after the key and its one separator character)");
}

wxString writtenDate(InputReader& input) {
    const std::uint8_t shape = input.byte();
    // One input in eight writes "0" or nothing, the two forms that settingLine expects to set no
    // date and to raise no finding.
    if (shape < 0x20) {
        return shape % 2 == 0 ? wxString("0") : wxString();
    }
    const unsigned year = 1900 + input.u16() % 300;
    const unsigned month = 1 + input.byte() % 12;
    // Days stop at 28, so every month of every year has the day, and the date part alone is a real
    // date.
    const unsigned day = 1 + input.byte() % 28;
    wxString text = wxString::Format("%04u-%02u-%02u", year, month, day);
    // A trailing character other than a line feed, which would end the value before it.
    if (const wchar_t extra = textCharacter(input); shape > 0xF0 && extra != L'\n') {
        // The extra character is drawn from the input even when it is not used, so the bytes that
        // follow keep their meaning whatever the shape.
        text += extra;
    }
    return text;
}

// Writes one setting line for the setting and sets the expected value the same way; `readAs`
// gets what the value is read as when that is not what the line says.
wxString settingLine(InputReader& input, const Setting& setting, ScriptOptions& expected,
                     wxString& readAs) {
    wxString line;
    const std::uint8_t caseBits = input.byte();
    for (const char* c = setting.key; *c != '\0'; ++c) {
        // Bit n decides for the characters n, n + 8 and so on. With 0x01, "Before Hit" becomes
        // "before HIt", as the characters 0 and 8 change case.
        const bool flip = (caseBits >> ((c - setting.key) % 8)) & 1;
        const char lower = *c >= 'A' && *c <= 'Z' ? static_cast<char>(*c - 'A' + 'a') : *c;
        const char upper = *c >= 'a' && *c <= 'z' ? static_cast<char>(*c - 'a' + 'A') : *c;
        // For a blank or an underscore lower and upper are the same character, so a flip leaves it
        // alone.
        line += flip ? (*c == lower ? upper : lower) : *c;
    }
    static const wchar_t kSeparators[] = {L'=', L' ', L':', L'\t'};
    line += kSeparators[input.byte() % 4];

    // The lambda is compiled once for each accessor type, and the type it refers to picks the
    // branch. Each branch appends the value to the line and sets the same option in expected, so a
    // key written twice leaves the later value.
    std::visit(
        [&](auto field) {
            using Value = std::remove_reference_t<decltype(field(expected))>;
            if constexpr (std::is_same_v<Value, wxString>) {
                wxString text;
                for (std::size_t n = input.byte() % 12; n > 0; --n) {
                    text += textCharacter(input);
                }
                line += text;
                // The whole text is expected back, line feeds and NULs included. It cannot hold
                // the "\r\n" that ends a setting line, since textCharacter gives no carriage
                // return.
                field(expected) = text;
                // A text may begin with anything, but one that begins with a blank or "=" is
                // told.
                if (!text.empty() && (text[0] == ' ' || text[0] == '\t' || text[0] == '=')) {
                    readAs = "\"" + text +
                             "\" (the value begins right after the key and its one separator "
                             "character)";
                }
            } else if constexpr (std::is_same_v<Value, wxDateTime>) {
                const wxString text = writtenDate(input);
                line += text;
                wxDateTime parsed;
                wxString::const_iterator end;
                if (text.empty() || text == "0") {
                    // Leaves just the lambda; the line is still returned. The option keeps what an
                    // earlier line with the same key gave it.
                    return;
                }
                // The library's own parser is the measure, and the place where it stopped is not
                // looked at, so text after a readable date does not matter.
                if (parsed.ParseDate(text, &end) && parsed.IsValid()) {
                    field(expected) =
                        setting.bound == DateBound::Upper ? parsed + wxTimeSpan::Hours(24) : parsed;
                } else {
                    readAs = "no date";
                }
            } else {
                const WrittenNumber number = writtenNumber(input);
                line += number.text;
                if constexpr (std::is_same_v<Value, bool>) {
                    // Anything but zero is true, "-7" as well. A number too large for 32 bits is
                    // clamped and still not zero, so the flag comes out as written and only
                    // missing digits are told.
                    field(expected) = clampedSigned<std::int32_t>(number) != 0;
                    if (!number.hasDigits) {
                        readAs = readAsNumber("0", number);
                    }
                } else if constexpr (std::is_same_v<Value, std::uint32_t>) {
                    field(expected) = clampedUnsigned(number);
                    // A minus sign wraps the value around.
                    const bool fits = number.hasDigits &&
                                      number.magnitude <= std::numeric_limits<Value>::max() &&
                                      !(number.negative && number.magnitude != 0);
                    // "-1" is read as 4294967295 and told as out of range, while "-0" counts as
                    // written.
                    if (!fits) {
                        readAs = readAsNumber(std::to_string(field(expected)), number);
                    }
                } else {
                    field(expected) = clampedSigned<Value>(number);
                    if (!fitsSigned<Value>(number)) {
                        readAs = readAsNumber(std::to_string(field(expected)), number);
                    }
                }
            }
        },
        setting.field);
    return line;
}

void checkClamps(const ScriptOptions& options) {
    // These bounds are all that can be said of options read from arbitrary text, where the right
    // values are not known.
    QV_FUZZ_CHECK(options.bufferSize >= (options.numBuffersToProcess > 0 ? 1024 : 32768));
    QV_FUZZ_CHECK(options.maxRegExpr <= options.bufferSize / 2);
}

void checkSettingLines(InputReader& input) {
    ScriptOptions expected;
    ReadFindings expectedFindings;
    wxString text;
    const std::size_t count = input.byte() % 48;
    for (std::size_t i = 0; i < count; ++i) {
        const Setting& setting = kSettings[input.byte() % (sizeof kSettings / sizeof kSettings[0])];
        wxString readAs;
        const wxString line = settingLine(input, setting, expected, readAs);
        // An empty readAs means that the value was read as written, so the line adds no finding.
        if (!readAs.empty()) {
            // A finding shows the line up to its first line break.
            expectedFindings.add(FindingKind::ValueNotAsWritten,
                                 line.BeforeFirst('\n') + " read as " + readAs);
        }
        text += line + "\r\n";
    }
    // The clamps come after all lines, because the last value of each key counts. The buffer is
    // raised before the expression limit is derived from it: a size of 100 with two buffers
    // becomes 1024, and a Max Reg Expr of 600 is then lowered to 512. The two findings have to
    // follow in the same order.
    const std::int32_t minimum = expected.numBuffersToProcess > 0 ? 1024 : 32768;
    if (expected.bufferSize < minimum) {
        expected.bufferSize = minimum;
        expectedFindings.add(FindingKind::ValueNotAsWritten,
                             "Buffer Size raised to " + std::to_string(minimum));
    }
    if (expected.maxRegExpr > expected.bufferSize / 2) {
        expected.maxRegExpr = expected.bufferSize / 2;
        expectedFindings.add(FindingKind::ValueNotAsWritten,
                             "Max Reg Expr lowered to " + std::to_string(expected.maxRegExpr));
    }

    ScriptOptions parsed;
    ReadFindings findings;
    // With no lines the text is empty and the parser must return false, yet the options and
    // findings must still match the expected ones.
    QV_FUZZ_CHECK(parseOptionsText(parsed, &text, &findings) == !text.empty());
    QV_FUZZ_CHECK(sameOptions(parsed, expected));
    QV_FUZZ_CHECK(sameFindings(findings, expectedFindings));
}

void checkRawText(InputReader& input) {
    wxString text;
    while (!input.empty()) {
        const std::uint8_t kind = input.byte();
        // Bytes below 0xF0 stand for themselves, which keeps plain text easy to reach; the rest
        // introduce any code point up to 0x10FFFF, surrogates included.
        if (kind < 0xF0) {
            text += static_cast<wchar_t>(kind);
        } else {
            text += static_cast<wchar_t>(input.u32() % 0x110000);
        }
    }
    ScriptOptions options;
    const bool parsed = parseOptionsText(options, &text);
    // Checked even when the text could not be read, so the clamps must hold for options left
    // behind by a failed parse too.
    checkClamps(options);

    // The section gives options exactly when the text could be read, and the same ones.
    ReadFindings findings;
    const std::unique_ptr<ScriptOptions> section = readOptionsSection(text, findings);
    QV_FUZZ_CHECK(static_cast<bool>(section) == parsed);
    if (section) {
        QV_FUZZ_CHECK(sameOptions(*section, options));
    }
}

} // namespace
} // namespace qv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::fuzz::FuzzEnvironment::get();
    qv::fuzz::InputReader input(data, size);
    // The parity of the first byte picks the mode: even for raw text, odd for setting lines.
    if (input.byte() % 2 == 0) {
        qv::fuzz::checkRawText(input);
    } else {
        qv::fuzz::checkSettingLines(input);
    }
    return 0;
}
