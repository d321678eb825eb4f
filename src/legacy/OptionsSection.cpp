#include "legacy/OptionsSection.h"

#include "legacy/AsciiCase.h"
#include "legacy/DecimalNumber.h"
#include "legacy/LegacyScriptReader.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <wx/datetime.h>

namespace qv {

namespace {

// The block's text, and where its last CR stands: a value that no CR follows ends at an LF,
// and knowing that spares a search to the end of the text for each of those values.
struct Text : std::wstring_view {
    std::size_t lastCarriageReturn = npos;
};

// Each value reader takes the text and the start of the value, stores the value and returns
// where the scan goes on; none of them moves past the end of the text.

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

// The value ends at the first CR of the rest of the text, so a value written with LFs in it
// keeps them; only where no CR follows does a value end at an LF.
std::size_t readTextValue(Text text, std::size_t value, wxString& field) {
    const bool carriageReturnFollows =
        text.lastCarriageReturn != Text::npos && text.lastCarriageReturn >= value;
    const std::size_t end = text.find(carriageReturnFollows ? L'\r' : L'\n', value);
    if (end == Text::npos) {
        field = wxString(text.data() + value, text.size() - value);
        return text.size();
    }
    field = wxString(text.data() + value, end - value);
    return stepOverOneLineFeed(text, end + 1);
}

std::size_t readSignedValue(Text text, std::size_t value, std::int32_t& field) {
    const auto number = scanNumber(text, value);
    field = number.toSigned32();
    return afterNumber(text, offsetOf(text, number.end));
}

std::size_t readUnsignedValue(Text text, std::size_t value, std::uint32_t& field) {
    const auto number = scanNumber(text, value);
    field = number.toUnsigned32();
    return afterNumber(text, offsetOf(text, number.end));
}

std::size_t readFlagValue(Text text, std::size_t value, bool& field) {
    const auto number = scanNumber(text, value);
    field = number.toSigned32() != 0;
    return afterNumber(text, offsetOf(text, number.end));
}

std::size_t readSizeValue(Text text, std::size_t value, std::int64_t& field) {
    field = scanNumber(text, value).toSigned64();
    const std::size_t run = text.find_first_not_of(L"01234567890-+", value);
    return afterNumber(text, run == Text::npos ? text.size() : run);
}

enum class DateBound { Lower, Upper };

std::size_t readDateValue(Text text, std::size_t value, wxDateTime& field, DateBound bound) {
    std::size_t end = text.find_first_of(L"\r\n", value);
    if (end == Text::npos) {
        end = text.size();
    }
    const wxString date(text.data() + value, end - value);
    wxDateTime parsed;
    wxString::const_iterator parsedEnd;
    if (!date.empty() && date != "0" && parsed.ParseDate(date, &parsedEnd) && parsed.IsValid()) {
        field = bound == DateBound::Upper ? parsed + wxTimeSpan::Hours(24) : parsed;
    }
    if (end < text.size() && text[end] == L'\r') {
        ++end;
    }
    return stepOverOneLineFeed(text, end);
}

struct OptionKey {
    std::string_view key;
    std::size_t (*read)(Text text, std::size_t value, ScriptOptions& options);
};

// The keys in the order the scan tries them; none is a prefix of another.
const OptionKey kOptionKeys[] = {
    {"Search_subdir",
     [](Text t, std::size_t v, ScriptOptions& o) { return readFlagValue(t, v, o.searchSubdir); }},
    {"Prompt_flag",
     [](Text t, std::size_t v, ScriptOptions& o) { return readSignedValue(t, v, o.promptFlag); }},
    {"Max Display Chars",
     [](Text t, std::size_t v, ScriptOptions& o) {
         return readSignedValue(t, v, o.maxDisplayChars);
     }},
    {"Line Prefix",
     [](Text t, std::size_t v, ScriptOptions& o) { return readTextValue(t, v, o.linePrefix); }},
    {"Binary Prefix",
     [](Text t, std::size_t v, ScriptOptions& o) { return readTextValue(t, v, o.binaryPrefix); }},
    {"Replace Processing",
     [](Text t, std::size_t v, ScriptOptions& o) {
         return readSignedValue(t, v, o.replaceProcessing);
     }},
    {"Output_File",
     [](Text t, std::size_t v, ScriptOptions& o) { return readTextValue(t, v, o.outputFile); }},
    {"Append to output file",
     [](Text t, std::size_t v, ScriptOptions& o) {
         return readFlagValue(t, v, o.appendToOutputFile);
     }},
    {"Output Encoding", [](Text t, std::size_t v,
                           ScriptOptions& o) { return readSignedValue(t, v, o.outputEncoding); }},
    {"Show Hits on one line",
     [](Text t, std::size_t v, ScriptOptions& o) {
         return readFlagValue(t, v, o.showHitsOnOneLine);
     }},
    {"Show_Files",
     [](Text t, std::size_t v, ScriptOptions& o) { return readFlagValue(t, v, o.showFiles); }},
    {"Backup Path",
     [](Text t, std::size_t v, ScriptOptions& o) { return readTextValue(t, v, o.backupPath); }},
    {"Before Hit",
     [](Text t, std::size_t v, ScriptOptions& o) { return readTextValue(t, v, o.beforeHit); }},
    {"After Hit",
     [](Text t, std::size_t v, ScriptOptions& o) { return readTextValue(t, v, o.afterHit); }},
    {"Max Reg Expr",
     [](Text t, std::size_t v, ScriptOptions& o) { return readSignedValue(t, v, o.maxRegExpr); }},
    {"Write to Backup Dir",
     [](Text t, std::size_t v, ScriptOptions& o) {
         return readFlagValue(t, v, o.writeToBackupDir);
     }},
    {"Unzip Dir",
     [](Text t, std::size_t v, ScriptOptions& o) { return readTextValue(t, v, o.unzipDir); }},
    {"Show Files Without Hits",
     [](Text t, std::size_t v, ScriptOptions& o) {
         return readFlagValue(t, v, o.showFilesWithoutHits);
     }},
    {"Display Replace String",
     [](Text t, std::size_t v, ScriptOptions& o) {
         return readFlagValue(t, v, o.displayReplaceString);
     }},
    {"Display File Stats",
     [](Text t, std::size_t v, ScriptOptions& o) {
         return readFlagValue(t, v, o.displayFileStats);
     }},
    {"Show File Date and Size",
     [](Text t, std::size_t v, ScriptOptions& o) {
         return readFlagValue(t, v, o.showFileDateAndSize);
     }},
    {"Show Progress Dialog",
     [](Text t, std::size_t v, ScriptOptions& o) {
         return readFlagValue(t, v, o.showProgressDialog);
     }},
    {"Count across files",
     [](Text t, std::size_t v, ScriptOptions& o) {
         return readFlagValue(t, v, o.countAcrossFiles);
     }},
    {"Process Binary Files",
     [](Text t, std::size_t v, ScriptOptions& o) {
         return readFlagValue(t, v, o.processBinaryFiles);
     }},
    {"Buffer Size",
     [](Text t, std::size_t v, ScriptOptions& o) { return readSignedValue(t, v, o.bufferSize); }},
    {"Num Buffers To Process",
     [](Text t, std::size_t v, ScriptOptions& o) {
         return readSignedValue(t, v, o.numBuffersToProcess);
     }},
    {"Reverse Filters",
     [](Text t, std::size_t v, ScriptOptions& o) { return readFlagValue(t, v, o.filter.reverse); }},
    {"Min Size Filter",
     [](Text t, std::size_t v, ScriptOptions& o) { return readSizeValue(t, v, o.filter.minSize); }},
    {"Max Size Filter",
     [](Text t, std::size_t v, ScriptOptions& o) { return readSizeValue(t, v, o.filter.maxSize); }},
    {"Min Date Filter",
     [](Text t, std::size_t v, ScriptOptions& o) {
         return readDateValue(t, v, o.filter.minDate, DateBound::Lower);
     }},
    {"Max Date Filter",
     [](Text t, std::size_t v, ScriptOptions& o) {
         return readDateValue(t, v, o.filter.maxDate, DateBound::Upper);
     }},
    {"Skip Files Mask",
     [](Text t, std::size_t v, ScriptOptions& o) {
         return readUnsignedValue(t, v, o.filter.skipFilesMask);
     }},
    {"Ignore Attributes",
     [](Text t, std::size_t v, ScriptOptions& o) {
         return readUnsignedValue(t, v, o.filter.ignoreAttributes);
     }},
    {"Keep file time stamp",
     [](Text t, std::size_t v, ScriptOptions& o) {
         return readFlagValue(t, v, o.keepFileTimeStamp);
     }},
    {"One hit",
     [](Text t, std::size_t v, ScriptOptions& o) { return readFlagValue(t, v, o.oneHit); }},
    {"Sort File Names", [](Text t, std::size_t v,
                           ScriptOptions& o) { return readSignedValue(t, v, o.sortFileNames); }},
    {"Sort Ascending",
     [](Text t, std::size_t v, ScriptOptions& o) { return readFlagValue(t, v, o.sortAscending); }},
    {"Script Loop",
     [](Text t, std::size_t v, ScriptOptions& o) { return readSignedValue(t, v, o.scriptLoop); }},
};

const OptionKey* matchKey(Text text, std::size_t at) {
    for (const OptionKey& candidate : kOptionKeys) {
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

void clampBuffers(ScriptOptions& options) {
    const std::int32_t minimum = options.numBuffersToProcess > 0 ? 1024 : 32768;
    options.bufferSize = std::max(options.bufferSize, minimum);
    options.maxRegExpr = std::min(options.maxRegExpr, options.bufferSize / 2);
}

} // namespace

bool parseOptionsText(ScriptOptions& options, const wxString* text) {
    std::size_t position = 0;
    if (text != nullptr) {
        const std::wstring content = text->ToStdWstring();
        const Text view{std::wstring_view(content), content.rfind(L'\r')};
        for (;;) {
            if (const OptionKey* key = matchKey(view, position)) {
                // A key that ends the text has no separator: its value is empty.
                const std::size_t value = std::min(position + key->key.size() + 1, view.size());
                position = key->read(view, value, options);
                continue;
            }
            const std::size_t lineFeed = view.find(L'\n', position);
            if (lineFeed == Text::npos) {
                break;
            }
            position = lineFeed + 1;
        }
    }
    clampBuffers(options);
    return position != 0;
}

void applyOptionsSection(LegacyScriptReader& reader, const wxString& text) {
    reader.options.reset();
    reader.searchSubdir = 2;
    auto options = std::make_unique<ScriptOptions>();
    if (!parseOptionsText(*options, &text)) {
        return;
    }
    reader.searchSubdir = options->searchSubdir ? 1 : 0;
    reader.scriptLoop = options->scriptLoop;
    reader.options = std::move(options);
}

} // namespace qv
