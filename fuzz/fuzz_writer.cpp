// The XML script writer on records filled from the input: texts made of any code units (lone
// surrogates, characters XML cannot carry, "&amp;" runs, line breaks), any numbers, dates and
// flags. The document is written by the document writer into memory (the file it goes to is the
// file output's business, tested on its own), then read back with expat, whose cost stays linear
// in the document: it must be well-formed and hold exactly the elements and attributes the
// records call for, in their order, each text as it went in after the documented substitutions,
// and nothing else.
#include "FuzzSupport.h"
#include "support/TestUtf8.h"
#include "xmlout/DocumentSaver.h"
#include "xmlout/ScriptWriter.h"
#include "xmlout/XmlTree.h"

#include <charconv>
#include <expat.h>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::fuzz {
namespace {

// Long runs per document, so a document stays a few megabytes at most.
std::size_t longRunsLeft = 0;

// The tree that holds the document takes its memory in blocks that double from a first size up
// to a largest one, gives a long text a block of its own, and encodes a text that does not fit
// into a scratch buffer first; the saver hands on its buffer whenever it is full. Half of the
// long runs land within a few units of one of those sizes, the others anywhere up to a quarter of
// the largest block.
std::size_t runLength(InputReader& input) {
    static const std::size_t kEdges[] = {XmlTree::kFirstBlockSize, 2 * XmlTree::kFirstBlockSize,
                                         XmlTree::kOwnBlockSize, kSaverBufferSize,
                                         XmlTree::kLargestBlockSize / 4};
    const std::uint8_t shape = input.byte();
    if (shape < 0x80) {
        return kEdges[shape % std::size(kEdges)] - 4 + input.byte() % 9;
    }
    return input.u32() % (XmlTree::kLargestBlockSize / 4 + 1);
}

wxString text(InputReader& input) {
    static const char32_t kUnits[] = {'&',    '<',     '>',     '"',      '\'',    '\r',   '\n',
                                      '\t',   ';',     '#',     0x00,     0x01,    0x08,   0x0B,
                                      0x0C,   0x1F,    0x7F,    0x85,     0xE9,    0x20AC, 0xD7FF,
                                      0xD800, 0xDBFF,  0xDC00,  0xDFFF,   0xE000,  0xFFFD, 0xFFFE,
                                      0xFFFF, 0x10000, 0x1F600, 0x10FFFF, 0x110000};
    static const char* const kRuns[] = {"&amp;", "&amp;amp;", "&#13;", "]]>", "&lt;", "amp;"};
    wxString result;
    for (std::size_t n = input.byte() % 24; n > 0 && !input.empty(); --n) {
        const std::uint8_t choice = input.byte();
        if (choice < 0x60) {
            result += static_cast<wchar_t>(0x20 + choice);
        } else if (choice < 0xE0) {
            result += wxUniChar(static_cast<wxUint32>(kUnits[choice % std::size(kUnits)]));
        } else if (choice < 0xF0) {
            result += kRuns[choice % std::size(kRuns)];
        } else if (choice < 0xFF || longRunsLeft == 0) {
            result += wxUniChar(input.u32() % 0x110000);
        } else {
            // A run of a letter, saved as it is, or of a unit the saved form escapes or encodes
            // in several bytes, so the saved text is several times longer than the run.
            --longRunsLeft;
            const std::size_t length = runLength(input);
            const std::uint8_t unit = input.byte();
            const char32_t c = unit < 0x80 ? static_cast<char32_t>('a' + unit % 26)
                                           : kUnits[unit % std::size(kUnits)];
            result.Append(wxUniChar(static_cast<wxUint32>(c)), length);
        }
    }
    return result;
}

std::int32_t number(InputReader& input) {
    const std::uint8_t shape = input.byte();
    if (shape < 0x80) {
        return static_cast<std::int32_t>(shape % 8) - 2; // the small values defaults sit among
    }
    return static_cast<std::int32_t>(input.u32());
}

std::int64_t size(InputReader& input) {
    const std::uint8_t shape = input.byte();
    if (shape < 0x80) {
        return shape % 3 == 0 ? 0 : shape;
    }
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(input.u32()) << 32 | input.u32());
}

// An invalid date, or a day between the years 1 and 9999, at any hour.
wxDateTime date(InputReader& input) {
    if (input.byte() < 0x80) {
        return wxDateTime();
    }
    constexpr std::int64_t kDay = 86400000;
    constexpr std::int64_t kFirstDay = -719162; // 0001-01-01, counted from 1970-01-01
    constexpr std::int64_t kDays = 3652059;     // up to 9999-12-31
    const std::int64_t day = kFirstDay + static_cast<std::int64_t>(input.u32() % kDays);
    return wxDateTime(wxLongLong(day * kDay + static_cast<std::int64_t>(input.u32() % kDay)));
}

std::string decimal(std::int64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}

// A size as "%lf" prints it: the value as a double, six decimals.
std::string sizeText(std::int64_t value) {
    char digits[400];
    const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<double>(value),
                                      std::chars_format::fixed, 6);
    return std::string(digits, result.ptr);
}

std::string utf8(const wxString& value) {
    const wxScopedCharBuffer bytes = value.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

// The character at `i` of `units`, a surrogate pair counting as one; moves `i` past it.
QV_FUZZ_NO_COVERAGE char32_t nextCodePoint(std::wstring_view units, std::size_t& i) {
    const auto c = static_cast<char32_t>(units[i++]);
    if (c >= 0xD800 && c <= 0xDBFF && i < units.size() && units[i] >= 0xDC00 &&
        units[i] <= 0xDFFF) {
        return 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(units[i++]) - 0xDC00);
    }
    return c;
}

std::wstring_view unitsOf(const wxString& value) {
    return std::wstring_view(value.wc_str(), value.length());
}

QV_FUZZ_NO_COVERAGE bool xmlCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// A search or replacement text of the model as the decoders make it: UTF-8 in which a surrogate
// without its partner keeps its three-byte form; a unit beyond U+10FFFF, which no decoder gives,
// is U+FFFD.
QV_FUZZ_NO_COVERAGE std::string modelText(const wxString& value) {
    const std::wstring_view units = unitsOf(value);
    std::string result;
    for (std::size_t i = 0; i < units.size();) {
        const char32_t c = nextCodePoint(units, i);
        test::appendTestUtf8(result, c > 0x10FFFF ? 0xFFFD : c);
    }
    return result;
}

// The characters of such a text.
QV_FUZZ_NO_COVERAGE std::u32string codePointsOf(const std::string& utf8) {
    std::u32string characters;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        characters += c;
        i += length;
    }
    return characters;
}

// A search or replacement text as it reads back, in UTF-8: "&", CR, LF and what XML cannot
// carry become "&#<decimal>;".
QV_FUZZ_NO_COVERAGE std::string searchTextRead(const std::string& value) {
    std::string result;
    result.reserve(value.size());
    for (const char32_t c : codePointsOf(value)) {
        if (c == '&' || c == '\r' || c == '\n' || !xmlCharacter(c)) {
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, std::uint32_t{c}).ptr;
            result += "&#";
            result.append(digits, end);
            result += ';';
        } else {
            test::appendTestUtf8(result, c);
        }
    }
    return result;
}

// Any other text as it reads back, in UTF-8: what XML cannot carry becomes U+FFFD, an "&amp;"
// that was written as it stood reads as "&", and a parser turns CR LF and lone CRs into LFs.
QV_FUZZ_NO_COVERAGE std::string otherTextRead(const wxString& value) {
    const std::wstring_view units = unitsOf(value);
    std::u32string characters;
    characters.reserve(units.size());
    for (std::size_t i = 0; i < units.size();) {
        const char32_t c = nextCodePoint(units, i);
        characters += xmlCharacter(c) ? c : 0xFFFD;
    }
    std::string result;
    result.reserve(characters.size());
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        if (c == '&' && characters.compare(i + 1, 4, U"amp;") == 0) {
            i += 4;
        }
        if (c == '\r') {
            result += '\n';
            if (i + 1 < characters.size() && characters[i + 1] == '\n') {
                ++i;
            }
        } else {
            test::appendTestUtf8(result, c);
        }
    }
    return result;
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// An element as read back or as expected: its attributes in their order, and either child
// elements or one text.
struct Element {
    std::string name;
    Attributes attributes;
    std::vector<Element> children;
    // The character data: of a text element its text, of any other element the line breaks and
    // indentation between its children.
    std::string text;
    bool isText = false;
};

Element textElement(const char* name, std::string text) {
    Element element{name, {}, {}, std::move(text), true};
    return element;
}

// The document read with expat, which joins the pieces of a text in linear time.
class DocumentReader {
public:
    // The root element, or none when the document is not well-formed.
    static std::optional<Element> read(const std::string& bytes) {
        DocumentReader reader;
        XML_Parser parser = XML_ParserCreate("UTF-8");
        XML_SetUserData(parser, &reader);
        XML_SetElementHandler(parser, start, end);
        XML_SetCharacterDataHandler(parser, characters);
        const bool parsed = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()),
                                      XML_TRUE) == XML_STATUS_OK;
        XML_ParserFree(parser);
        if (!parsed || !reader.open_.empty()) {
            return std::nullopt;
        }
        return std::move(reader.root_);
    }

private:
    static void start(void* data, const XML_Char* name, const XML_Char** attributes) {
        auto& reader = *static_cast<DocumentReader*>(data);
        Element* element = &reader.root_;
        if (!reader.open_.empty()) {
            element = &reader.open_.back()->children.emplace_back();
        }
        element->name = name;
        for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
            element->attributes.emplace_back(a[0], a[1]);
        }
        reader.open_.push_back(element);
    }

    static void end(void* data, const XML_Char*) {
        static_cast<DocumentReader*>(data)->open_.pop_back();
    }

    static void characters(void* data, const XML_Char* text, int length) {
        auto& reader = *static_cast<DocumentReader*>(data);
        reader.open_.back()->text.append(text, static_cast<std::size_t>(length));
    }

    Element root_;
    // The elements whose end tag has not come yet; only the last one gets children, so the
    // pointers to the others stay valid.
    std::vector<Element*> open_;
};

bool onlyLayout(const std::string& text) {
    return text.find_first_not_of("\n ") == std::string::npos;
}

// The element read back holds exactly what is expected and nothing else.
void checkElement(const Element& read, const Element& expected) {
    QV_FUZZ_CHECK(read.name == expected.name);
    QV_FUZZ_CHECK(read.attributes == expected.attributes);
    QV_FUZZ_CHECK(read.children.size() == expected.children.size());
    if (expected.isText) {
        QV_FUZZ_CHECK(read.text == expected.text);
    } else {
        QV_FUZZ_CHECK(onlyLayout(read.text));
    }
    for (std::size_t i = 0; i < expected.children.size(); ++i) {
        checkElement(read.children[i], expected.children[i]);
    }
}

void addIf(Attributes& attributes, bool condition, const char* name, std::string value) {
    if (condition) {
        attributes.emplace_back(name, std::move(value));
    }
}

// A setting away from its default: a flag as "1" or "0", a number in decimal.
void addFlagIf(Attributes& attributes, bool value, bool defaultValue, const char* name) {
    addIf(attributes, value != defaultValue, name, value ? "1" : "0");
}

void addNumberIf(Attributes& attributes, std::int32_t value, std::int32_t defaultValue,
                 const char* name) {
    addIf(attributes, value != defaultValue, name, decimal(value));
}

Element expressionElement(const Expression& expression) {
    Element element{"kt_qv_info", {}, {}, {}, false};
    if (!expression.comment.empty()) {
        element.children.push_back(textElement("comment", otherTextRead(expression.comment)));
    }
    element.children.push_back(textElement("search_string", searchTextRead(expression.searchText)));
    element.children.push_back(
        textElement("replace_string", searchTextRead(expression.replaceText)));
    Attributes& a = element.attributes;
    addIf(a, !expression.caseSensitive, "case_sensitive", "0");
    addIf(a, expression.wholeWord, "whole_word", "1");
    addIf(a, expression.regularExpression, "regular_expression", "1");
    addIf(a, expression.ignoreWhitespace, "ignore_whitespace", "1");
    addIf(a, expression.htmlMode, "html_mode", "1");
    addIf(a, expression.ignored, "ignored", "1");
    addIf(a, expression.repeatCount > 1, "repeat", decimal(expression.repeatCount));
    addIf(a, expression.operation > 0, "operation", decimal(expression.operation));
    return element;
}

// The date of the local calendar day holding `date`.
std::string dayText(const wxDateTime& date) {
    return utf8(date.Format("%Y-%m-%d"));
}

Element fileListElement(const FileListEntry& entry) {
    Element element{"kt_file_list_info", {}, {}, {}, false};
    const FilterSettings& filter = entry.filter;
    const FilterSettings defaults;
    if (filter.minDate.IsValid() || filter.maxDate.IsValid() ||
        filter.ignoreAttributes != defaults.ignoreAttributes ||
        filter.minSize != defaults.minSize || filter.maxSize != defaults.maxSize) {
        Element filterElement{"filter", {}, {}, {}, false};
        std::vector<Element>& limits = filterElement.children;
        if (filter.maxSize != defaults.maxSize) {
            limits.push_back(textElement("max_size", sizeText(filter.maxSize)));
        }
        if (filter.minSize != defaults.minSize) {
            limits.push_back(textElement("min_size", sizeText(filter.minSize)));
        }
        if (filter.maxDate.IsValid()) {
            // The stored value is the first instant after the last day let through.
            limits.push_back(
                textElement("max_date", dayText(filter.maxDate - wxTimeSpan::Hours(24))));
        }
        if (filter.minDate.IsValid()) {
            limits.push_back(textElement("min_date", dayText(filter.minDate)));
        }
        Attributes& a = filterElement.attributes;
        addFlagIf(a, filter.reverse, defaults.reverse, "reverse");
        addIf(a, filter.skipFilesMask != defaults.skipFilesMask, "skip_files_mask",
              decimal(static_cast<std::int32_t>(filter.skipFilesMask)));
        addIf(a, filter.ignoreAttributes != defaults.ignoreAttributes, "ignore_attributes",
              decimal(static_cast<std::int32_t>(filter.ignoreAttributes)));
        element.children.push_back(std::move(filterElement));
    }
    element.children.push_back(textElement("mask", otherTextRead(entry.fileMask)));
    element.children.push_back(textElement("path", otherTextRead(entry.folderPath)));
    Attributes& a = element.attributes;
    addIf(a, entry.searchSubdir, "search_subdir", "1");
    addIf(a, entry.searchArchives, "search_archives", "1");
    addIf(a, entry.sortFileNames >= 0, "sort_file_names", decimal(entry.sortFileNames));
    addIf(a, entry.sortFileNames >= 0 && entry.sortAscending, "sort_ascending", "1");
    addIf(a, entry.ignored, "ignored", "1");
    return element;
}

Element optionsElement(const ScriptOptions& options) {
    const ScriptOptions defaults;
    Element element{"kt_qv_options", {}, {}, {}, false};
    const auto text = [&](bool written, const char* name, const wxString& value) {
        if (written) {
            element.children.push_back(textElement(name, otherTextRead(value)));
        }
    };
    const bool outputFile = !options.outputFile.empty();
    const bool backupPath = !options.backupPath.empty();
    text(backupPath, "backup_path", options.backupPath);
    text(outputFile, "output_file", options.outputFile);
    text(options.binaryPrefix != defaults.binaryPrefix, "binary_prefix", options.binaryPrefix);
    text(options.linePrefix != defaults.linePrefix, "line_prefix", options.linePrefix);
    text(options.afterHit != defaults.afterHit, "after_hit", options.afterHit);
    text(options.beforeHit != defaults.beforeHit, "before_hit", options.beforeHit);

    Attributes& a = element.attributes;
    if (outputFile) {
        addFlagIf(a, options.appendToOutputFile, defaults.appendToOutputFile,
                  "append_to_output_file");
        addNumberIf(a, options.outputEncoding, defaults.outputEncoding, "output_encoding");
    }
    if (backupPath) {
        addFlagIf(a, options.writeToBackupDir, defaults.writeToBackupDir, "write_to_backup_dir");
    }
    addFlagIf(a, options.showFiles, defaults.showFiles, "show_files");
    addFlagIf(a, options.showFilesWithoutHits, defaults.showFilesWithoutHits,
              "show_files_without_hits");
    addFlagIf(a, options.displayReplaceString, defaults.displayReplaceString,
              "display_replace_string");
    addFlagIf(a, options.displayFileStats, defaults.displayFileStats, "display_file_stats");
    addFlagIf(a, options.showFileDateAndSize, defaults.showFileDateAndSize,
              "show_file_date_and_size");
    addFlagIf(a, options.showProgressDialog, defaults.showProgressDialog, "show_progress_dialog");
    addFlagIf(a, options.processBinaryFiles, defaults.processBinaryFiles, "process_binary_files");
    addFlagIf(a, options.oneHit, defaults.oneHit, "one_hit");
    addFlagIf(a, options.keepFileTimeStamp, defaults.keepFileTimeStamp, "keep_file_time_stamp");
    addFlagIf(a, options.showHitsOnOneLine, defaults.showHitsOnOneLine, "show_hits_on_one_line");
    addNumberIf(a, options.maxDisplayChars, defaults.maxDisplayChars, "max_display_chars");
    addNumberIf(a, options.maxRegExpr, defaults.maxRegExpr, "max_reg_expr");
    addNumberIf(a, options.bufferSize, defaults.bufferSize, "buffer_size");
    addNumberIf(a, options.numBuffersToProcess, defaults.numBuffersToProcess,
                "num_buffers_to_process");
    addNumberIf(a, options.promptFlag, defaults.promptFlag, "prompt_flag");
    addNumberIf(a, options.replaceProcessing, defaults.replaceProcessing, "replace_processing");
    return element;
}

std::unique_ptr<Expression> makeExpression(InputReader& input) {
    auto expression = std::make_unique<Expression>();
    expression->searchText = modelText(text(input));
    expression->replaceText = modelText(text(input));
    expression->comment = text(input);
    const std::uint8_t flags = input.byte();
    expression->caseSensitive = (flags & 1) != 0;
    expression->wholeWord = (flags & 2) != 0;
    expression->regularExpression = (flags & 4) != 0;
    expression->ignoreWhitespace = (flags & 8) != 0;
    expression->htmlMode = (flags & 16) != 0;
    expression->ignored = (flags & 32) != 0;
    expression->repeatCount = number(input);
    expression->operation = number(input);
    return expression;
}

FileListEntry makeEntry(InputReader& input) {
    FilterSettings filter;
    filter.minDate = date(input);
    filter.maxDate = date(input);
    filter.minSize = size(input);
    filter.maxSize = size(input);
    const std::uint8_t flags = input.byte();
    filter.reverse = (flags & 1) != 0;
    filter.skipFilesMask = (flags & 2) != 0 ? input.u32() : 0;
    if ((flags & 4) != 0) {
        filter.ignoreAttributes = input.u32();
    }
    const wxString folder = text(input);
    const wxString mask = text(input);
    FileListEntry entry(filter, folder, mask, (flags & 8) != 0, number(input), (flags & 16) != 0);
    entry.searchArchives = (flags & 32) != 0;
    entry.ignored = (flags & 64) != 0;
    return entry;
}

std::unique_ptr<ScriptOptions> makeOptions(InputReader& input) {
    auto options = std::make_unique<ScriptOptions>();
    const std::uint8_t texts = input.byte();
    const auto maybeText = [&](int bit, wxString& field) {
        if (texts & (1 << bit)) {
            field = text(input);
        }
    };
    maybeText(0, options->beforeHit);
    maybeText(1, options->afterHit);
    maybeText(2, options->linePrefix);
    maybeText(3, options->binaryPrefix);
    maybeText(4, options->outputFile);
    maybeText(5, options->backupPath);
    const std::uint16_t flags = input.u16();
    options->showFiles = (flags & 1) != 0;
    options->showFilesWithoutHits = (flags & 2) != 0;
    options->displayReplaceString = (flags & 4) != 0;
    options->displayFileStats = (flags & 8) != 0;
    options->showFileDateAndSize = (flags & 16) != 0;
    options->showProgressDialog = (flags & 32) != 0;
    options->processBinaryFiles = (flags & 64) != 0;
    options->oneHit = (flags & 128) != 0;
    options->keepFileTimeStamp = (flags & 256) != 0;
    options->showHitsOnOneLine = (flags & 512) != 0;
    options->appendToOutputFile = (flags & 1024) != 0;
    options->writeToBackupDir = (flags & 2048) != 0;
    options->maxDisplayChars = number(input);
    options->maxRegExpr = number(input);
    options->bufferSize = number(input);
    options->numBuffersToProcess = number(input);
    options->promptFlag = number(input);
    options->replaceProcessing = number(input);
    options->outputEncoding = number(input);
    return options;
}

} // namespace
} // namespace qv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    using namespace qv::fuzz;
    FuzzEnvironment::get();
    InputReader input(data, size);
    longRunsLeft = 2;

    const std::uint8_t shape = input.byte();
    std::unique_ptr<ScriptOptions> options = shape & 0x80 ? makeOptions(input) : nullptr;
    ExpressionList expressions;
    for (std::size_t n = shape % 8; n > 0; --n) {
        expressions.push_back(makeExpression(input));
    }
    FileList fileList;
    for (std::size_t n = (shape >> 3) % 4; n > 0; --n) {
        fileList.push_back(makeEntry(input));
    }

    std::string bytes;
    const ContentWriter keep = [&bytes](const char* piece, std::size_t length) {
        bytes.append(piece, length);
        return true;
    };
    {
        ScriptDocumentWriter document(keep);
        if (options) {
            document.addOptions(*options);
        }
        for (const auto& expression : expressions) {
            document.addExpression(*expression);
        }
        QV_FUZZ_CHECK(document.finish(fileList));
    }

    Element expected{"kt_qv_script", {}, {}, {}, false};
    if (options) {
        expected.children.push_back(optionsElement(*options));
    }
    for (const auto& expression : expressions) {
        expected.children.push_back(expressionElement(*expression));
    }
    for (const FileListEntry& entry : fileList) {
        expected.children.push_back(fileListElement(entry));
    }
    const std::optional<Element> read = DocumentReader::read(bytes);
    QV_FUZZ_CHECK(read.has_value());
    checkElement(*read, expected);
    return 0;
}
