#include "legacy/OptionsSection.h"

#include "legacy/AsciiCase.h"
#include "legacy/DecimalNumber.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <wx/datetime.h>

namespace qv {

namespace {

// The block's text, and where its last CR stands: a value that no CR follows ends at an LF,
// and knowing that spares a search to the end of the text for each of those values.
struct Text : std::wstring_view {
    std::size_t lastCarriageReturn = npos;
};

// What a value was read as, when that is not what its line says, and the kind of finding that
// tells it: a value without digits read as 0, a number clamped or wrapped, digits followed by
// more than a remark, a date that does not parse or is relative to the day of the run, a text
// that begins with a blank. Empty when the value was read as written.
struct ValueNote {
    FindingKind kind = FindingKind::ValueNotAsWritten;
    wxString readAs;
};

// A value to read: the block's text, where the value starts, and the note a reader leaves.
struct ValueAt {
    Text text;
    std::size_t start;
    ValueNote& note;
};

// Each value reader takes the value, stores it in its field, leaves a note when it could not
// read it as written, and returns where the scan goes on; none moves past the end of the text.

std::size_t stepOverOneLineFeed(Text text, std::size_t at) {
    return at < text.size() && text[at] == L'\n' ? at + 1 : at;
}

// After the character at which a number's conversion stopped, and one LF behind it.
std::size_t afterNumber(Text text, std::size_t stop) {
    return stepOverOneLineFeed(text, std::min(stop + 1, text.size()));
}

DecimalNumber<wchar_t> scanNumber(Text text, std::size_t value) {
    return DecimalNumber<wchar_t>::scan(text.data() + value, text.data() + text.size());
}

std::size_t offsetOf(Text text, const wchar_t* at) {
    return static_cast<std::size_t>(at - text.data());
}

// A number counts as written when it has digits, fits, and its line goes on after them with at
// most a blank and a remark ("1,024" is read as 1, so it does not count).
template <typename Value>
void noteNumber(const ValueAt& value, const DecimalNumber<wchar_t>& number, bool fits,
                Value result) {
    const Text text = value.text;
    const std::size_t after = offsetOf(text, number.end);
    const bool lineGoesOn = after < text.size() && text[after] != L'\r' && text[after] != L'\n' &&
                            text[after] != L' ' && text[after] != L'\t';
    if (!number.hasDigits) {
        value.note.readAs = std::to_string(result) +
                            " (no number right after the key and its one separator character)";
    } else if (!fits) {
        value.note.readAs = std::to_string(result) + " (out of range)";
    } else if (lineGoesOn) {
        value.note.readAs =
            std::to_string(result) + " (the number ends at \"" + wxString(text[after]) + "\")";
    }
}

// "Before Hit = [": the blank is the separator, and the value is "= [". Such a value is kept,
// since a text may begin with anything, but not in silence.
void noteTextStart(const ValueAt& value, const wxString& field) {
    if (!field.empty() && (field[0] == ' ' || field[0] == '\t' || field[0] == '=')) {
        value.note.readAs = "\"" + shortenedText(field) +
                            "\" (the value begins right after the key and its one separator "
                            "character)";
    }
}

// The value ends at the first CR of the rest of the text, so a value written with LFs in it
// keeps them; only where no CR follows does a value end at an LF.
std::size_t readTextValue(const ValueAt& value, wxString& field) {
    const Text text = value.text;
    const bool carriageReturnFollows =
        text.lastCarriageReturn != Text::npos && text.lastCarriageReturn >= value.start;
    const std::size_t end = text.find(carriageReturnFollows ? L'\r' : L'\n', value.start);
    if (end == Text::npos) {
        field = wxString(text.data() + value.start, text.size() - value.start);
        noteTextStart(value, field);
        return text.size();
    }
    field = wxString(text.data() + value.start, end - value.start);
    noteTextStart(value, field);
    return stepOverOneLineFeed(text, end + 1);
}

std::size_t readSignedValue(const ValueAt& value, std::int32_t& field) {
    const auto number = scanNumber(value.text, value.start);
    field = number.toSigned32();
    noteNumber(value, number, number.fitsSigned32(), field);
    return afterNumber(value.text, offsetOf(value.text, number.end));
}

std::size_t readUnsignedValue(const ValueAt& value, std::uint32_t& field) {
    const auto number = scanNumber(value.text, value.start);
    field = number.toUnsigned32();
    noteNumber(value, number, number.fitsUnsigned32(), field);
    return afterNumber(value.text, offsetOf(value.text, number.end));
}

std::size_t readFlagValue(const ValueAt& value, bool& field) {
    const auto number = scanNumber(value.text, value.start);
    field = number.toSigned32() != 0;
    noteNumber(value, number, true, field ? 1 : 0);
    return afterNumber(value.text, offsetOf(value.text, number.end));
}

std::size_t readSizeValue(const ValueAt& value, std::int64_t& field) {
    const auto number = scanNumber(value.text, value.start);
    field = number.toSigned64();
    noteNumber(value, number, number.fitsSigned64(), field);
    const std::size_t run = value.text.find_first_not_of(L"01234567890-+", value.start);
    return afterNumber(value.text, run == Text::npos ? value.text.size() : run);
}

// "03.04.2024" may mean 3 April or 4 March: the first two numbers of the date are both months
// and differ, and the first is no year.
bool dayAndMonthMayBeSwapped(const wxString& date) {
    const auto isDigit = [&date](std::size_t at) { return date[at] >= '0' && date[at] <= '9'; };
    unsigned numbers[2] = {0, 0};
    std::size_t digits[2] = {0, 0};
    std::size_t found = 0;
    for (std::size_t at = 0; at < date.length() && found < 2;) {
        if (!isDigit(at)) {
            ++at;
            continue;
        }
        for (; at < date.length() && isDigit(at); ++at) {
            numbers[found] = numbers[found] * 10 + static_cast<unsigned>(date[at].GetValue() - '0');
            ++digits[found];
            if (digits[found] > 4) {
                return false;
            }
        }
        ++found;
    }
    return found == 2 && digits[0] <= 2 && numbers[0] >= 1 && numbers[0] <= 12 && numbers[1] >= 1 &&
           numbers[1] <= 12 && numbers[0] != numbers[1];
}

// "4 March 2024", whatever the locale.
wxString dayMonthYear(const wxDateTime& date) {
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    return std::to_string(date.GetDay()) + " " + kMonths[date.GetMonth()] + " " +
           std::to_string(date.GetYear());
}

// Whether the part of a date the parser read names the year `year` itself. The parser takes
// the rest from the day it runs: "today", "yesterday" and "tomorrow", a weekday ("Monday" of
// the current week), and a day and month without a year ("3 April", "03.04") in the current
// year. The year it gives is then the current one, which is no number of the text: the parser
// would have taken such a number for the year.
bool holdsYear(const wxString& parsed, int year) {
    for (std::size_t at = 0; at < parsed.length(); ++at) {
        long long number = -1;
        for (; at < parsed.length() && parsed[at] >= '0' && parsed[at] <= '9'; ++at) {
            const long long digit = parsed[at].GetValue() - '0';
            number = std::min((number < 0 ? 0 : number * 10) + digit, 1000000000LL);
        }
        if (number == year) {
            return true;
        }
    }
    return false;
}

std::size_t readDateValue(const ValueAt& value, wxDateTime& field, OptionKind kind) {
    const Text text = value.text;
    std::size_t end = text.find_first_of(L"\r\n", value.start);
    if (end == Text::npos) {
        end = text.size();
    }
    const wxString date(text.data() + value.start, end - value.start);
    // An empty value and "0" stand for no date.
    if (!date.empty() && date != "0") {
        wxDateTime parsed;
        wxString::const_iterator parsedEnd;
        if (parsed.ParseDate(date, &parsedEnd) && parsed.IsValid()) {
            if (!holdsYear(wxString(date.begin(), parsedEnd), parsed.GetYear())) {
                value.note = {FindingKind::RelativeDate, "no date"};
            } else {
                field = kind == OptionKind::LastDay ? parsed + kOneDay : parsed;
                if (parsed.GetYear() < 100) {
                    value.note = {FindingKind::TwoDigitYear, dayMonthYear(parsed)};
                } else if (dayAndMonthMayBeSwapped(date)) {
                    value.note = {FindingKind::AmbiguousDate, dayMonthYear(parsed)};
                }
            }
        } else {
            value.note.readAs = "no date";
        }
    }
    if (end < text.size() && text[end] == L'\r') {
        ++end;
    }
    return stepOverOneLineFeed(text, end);
}

// Reads the value into the setting's field, by the field's type.
std::size_t readSetting(const ValueAt& value, const Option& option, ScriptOptions& options) {
    return visitField(options, option.field, [&](auto& field) {
        using Field = std::remove_reference_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, wxString>) {
            return readTextValue(value, field);
        } else if constexpr (std::is_same_v<Field, bool>) {
            return readFlagValue(value, field);
        } else if constexpr (std::is_same_v<Field, std::int32_t>) {
            return readSignedValue(value, field);
        } else if constexpr (std::is_same_v<Field, std::uint32_t>) {
            return readUnsignedValue(value, field);
        } else if constexpr (std::is_same_v<Field, std::int64_t>) {
            return readSizeValue(value, field);
        } else {
            return readDateValue(value, field, option.kind);
        }
    });
}

const Option* matchKey(Text text, std::size_t at) {
    for (const Option& candidate : kOptionTable) {
        if (text.size() - at < candidate.key.size()) {
            continue;
        }
        bool same = true;
        for (std::size_t i = 0; same && i < candidate.key.size(); ++i) {
            same = lowerAscii(text[at + i]) == lowerAscii(static_cast<wchar_t>(candidate.key[i]));
        }
        if (same) {
            return &candidate;
        }
    }
    return nullptr;
}

// The line from `start` up to its line end.
wxString lineAt(Text text, std::size_t start) {
    std::size_t end = text.find_first_of(L"\r\n", start);
    if (end == Text::npos) {
        end = text.size();
    }
    return wxString(text.data() + start, end - start);
}

bool isBlankLine(Text text, std::size_t start) {
    for (std::size_t at = start; at < text.size() && text[at] != L'\r' && text[at] != L'\n'; ++at) {
        if (text[at] != L' ' && text[at] != L'\t') {
            return false;
        }
    }
    return true;
}

void clampBuffers(ScriptOptions& options, ReadFindings* findings) {
    const std::int32_t minimum = options.numBuffersToProcess > 0 ? 1024 : 32768;
    if (options.bufferSize < minimum) {
        options.bufferSize = minimum;
        if (findings != nullptr) {
            findings->add(FindingKind::ValueNotAsWritten,
                          "Buffer Size raised to " + std::to_string(minimum));
        }
    }
    if (options.maxRegExpr > options.bufferSize / 2) {
        options.maxRegExpr = options.bufferSize / 2;
        if (findings != nullptr) {
            findings->add(FindingKind::ValueNotAsWritten,
                          "Max Reg Expr lowered to " + std::to_string(options.maxRegExpr));
        }
    }
}

} // namespace

bool parseOptionsText(ScriptOptions& options, const wxString* text, ReadFindings* findings) {
    std::size_t position = 0;
    if (text != nullptr) {
        const std::wstring content = text->ToStdWstring();
        const Text view{std::wstring_view(content), content.rfind(L'\r')};
        for (;;) {
            if (const Option* key = matchKey(view, position)) {
                // A key that ends the text has no separator: its value is empty.
                const std::size_t value = std::min(position + key->key.size() + 1, view.size());
                ValueNote note;
                const std::size_t next = readSetting(ValueAt{view, value, note}, *key, options);
                if (findings != nullptr && !note.readAs.empty()) {
                    findings->add(note.kind, shortenedText(lineAt(view, position)) + " read as " +
                                                 note.readAs);
                }
                position = next;
                continue;
            }
            // Only a whole line counts: the scan also goes on after a value within its line.
            const bool lineStart =
                position == 0 || view[position - 1] == L'\n' || view[position - 1] == L'\r';
            if (findings != nullptr && lineStart && !isBlankLine(view, position)) {
                findings->add(FindingKind::UnknownOptionKey, lineAt(view, position));
            }
            const std::size_t lineFeed = view.find(L'\n', position);
            if (lineFeed == Text::npos) {
                break;
            }
            position = lineFeed + 1;
        }
    }
    clampBuffers(options, findings);
    return position != 0;
}

std::unique_ptr<ScriptOptions> readOptionsSection(const wxString& text, ReadFindings& findings) {
    auto options = std::make_unique<ScriptOptions>();
    if (!parseOptionsText(*options, &text, &findings)) {
        return nullptr;
    }
    return options;
}

} // namespace qv
