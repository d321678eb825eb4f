// The XML script writer on records filled from the input: texts made of any code units (lone
// surrogates, characters XML cannot carry, "&amp;" runs, line breaks), any numbers, dates and
// flags. The document is written with writeScriptDocument into a private folder, then loaded
// back from memory: it must be well-formed, have its elements in script order, and hold every
// text that went in after the documented substitutions.
#include "FuzzSupport.h"
#include "xmlout/ScriptWriter.h"

#include <charconv>
#include <map>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

namespace qv::fuzz {
namespace {

// The tree that holds the document takes its memory in blocks of 16 KB doubling up to 1 MB,
// gives a text of 64 KB or more a block of its own, and encodes a text that does not fit into a
// scratch buffer first. Half of the long runs land within a few units of one of those sizes (a
// run of letters is as long saved as it is in units), the others anywhere up to 256 KB.
std::size_t runLength(InputReader& input) {
    static const std::size_t kEdges[] = {16 * 1024, 32 * 1024, 64 * 1024, 128 * 1024, 256 * 1024};
    const std::uint8_t shape = input.byte();
    if (shape < 0x80) {
        return kEdges[shape % std::size(kEdges)] - 4 + input.byte() % 9;
    }
    return input.u32() % (256 * 1024 + 1);
}

wxString text(InputReader& input) {
    static const char32_t kUnits[] = {'&',    '<',     '>',     '"',      '\'',    '\r',   '\n',
                                      '\t',   ';',     '#',     0x00,     0x01,    0x08,   0x0B,
                                      0x0C,   0x1F,    0x7F,    0x85,     0xE9,    0x20AC, 0xD7FF,
                                      0xD800, 0xDBFF,  0xDC00,  0xDFFF,   0xE000,  0xFFFD, 0xFFFE,
                                      0xFFFF, 0x10000, 0x1F600, 0x10FFFF, 0x110000};
    static const char* const kRuns[] = {"&amp;", "&amp;amp;", "&#13;", "]]>", "&lt;", "amp;"};
    wxString result;
    bool hasLongRun = false;
    for (std::size_t n = input.byte() % 24; n > 0 && !input.empty(); --n) {
        const std::uint8_t choice = input.byte();
        if (choice < 0x60) {
            result += static_cast<wchar_t>(0x20 + choice);
        } else if (choice < 0xE0) {
            result += wxUniChar(static_cast<wxUint32>(kUnits[choice % std::size(kUnits)]));
        } else if (choice < 0xF0) {
            result += kRuns[choice % std::size(kRuns)];
        } else if (choice < 0xFF || hasLongRun) {
            result += wxUniChar(input.u32() % 0x110000);
        } else {
            // One long run per text, so a document stays a few megabytes at most. Its letter
            // is saved as it is: the parser that reads the document back joins the pieces of an
            // escaped text at a cost that grows with the square of their number.
            hasLongRun = true;
            const std::size_t length = runLength(input);
            result.Append(static_cast<wchar_t>('a' + input.byte() % 26), length);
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

wxString decimal(std::int64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return wxString::FromAscii(digits, static_cast<std::size_t>(result.ptr - digits));
}

char32_t nextCodePoint(const wxString& value, std::size_t& i) {
    const auto unit = [&](std::size_t at) { return static_cast<char32_t>(value[at].GetValue()); };
    const char32_t c = unit(i++);
    if (c >= 0xD800 && c <= 0xDBFF && i < value.length() && unit(i) >= 0xDC00 &&
        unit(i) <= 0xDFFF) {
        return 0x10000 + ((c - 0xD800) << 10) + (unit(i++) - 0xDC00);
    }
    return c;
}

bool xmlCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// A search or replacement text as it reads back: "&", CR, LF and what XML cannot carry become
// "&#<decimal>;".
wxString searchTextRead(const wxString& value) {
    wxString result;
    for (std::size_t i = 0; i < value.length();) {
        const char32_t c = nextCodePoint(value, i);
        if (c == '&' || c == '\r' || c == '\n' || !xmlCharacter(c)) {
            result += "&#" + decimal(c) + ";";
        } else {
            result += wxUniChar(static_cast<wxUint32>(c));
        }
    }
    return result;
}

// Any other text as it reads back: what XML cannot carry becomes U+FFFD, an "&amp;" that was
// written as it stood reads as "&", and the parser turns CR LF and lone CRs into LFs.
wxString otherTextRead(const wxString& value) {
    std::u32string characters;
    for (std::size_t i = 0; i < value.length();) {
        const char32_t c = nextCodePoint(value, i);
        characters += xmlCharacter(c) ? c : 0xFFFD;
    }
    std::u32string collapsed;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        collapsed += characters[i];
        if (characters[i] == '&' && characters.compare(i + 1, 4, U"amp;") == 0) {
            i += 4;
        }
    }
    wxString result;
    for (std::size_t i = 0; i < collapsed.size(); ++i) {
        if (collapsed[i] == '\r') {
            result += '\n';
            if (i + 1 < collapsed.size() && collapsed[i + 1] == '\n') {
                ++i;
            }
        } else {
            result += wxUniChar(static_cast<wxUint32>(collapsed[i]));
        }
    }
    return result;
}

std::vector<const wxXmlNode*> elementsOf(const wxXmlNode& parent) {
    std::vector<const wxXmlNode*> elements;
    for (const wxXmlNode* child = parent.GetChildren(); child != nullptr;
         child = child->GetNext()) {
        if (child->GetType() == wxXML_ELEMENT_NODE) {
            elements.push_back(child);
        }
    }
    return elements;
}

wxString textOf(const wxXmlNode& element) {
    wxString result;
    for (const wxXmlNode* child = element.GetChildren(); child != nullptr;
         child = child->GetNext()) {
        QV_FUZZ_CHECK(child->GetType() == wxXML_TEXT_NODE);
        result += child->GetContent();
    }
    return result;
}

std::map<wxString, wxString> attributesOf(const wxXmlNode& element) {
    std::map<wxString, wxString> attributes;
    for (const wxXmlAttribute* a = element.GetAttributes(); a != nullptr; a = a->GetNext()) {
        QV_FUZZ_CHECK(attributes.emplace(a->GetName(), a->GetValue()).second);
    }
    return attributes;
}

// The element's children must be these elements, in this order, each holding its text.
void checkTextChildren(const wxXmlNode& element,
                       const std::vector<std::pair<wxString, wxString>>& expected,
                       std::size_t firstChild = 0) {
    const std::vector<const wxXmlNode*> children = elementsOf(element);
    QV_FUZZ_CHECK(children.size() == firstChild + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QV_FUZZ_CHECK(children[firstChild + i]->GetName() == expected[i].first);
        QV_FUZZ_CHECK(textOf(*children[firstChild + i]) == expected[i].second);
    }
}

void checkExpression(const wxXmlNode& element, const Expression& expression) {
    QV_FUZZ_CHECK(element.GetName() == "kt_qv_info");
    std::vector<std::pair<wxString, wxString>> texts;
    if (!expression.comment.empty()) {
        texts.emplace_back("comment", otherTextRead(expression.comment));
    }
    texts.emplace_back("search_string", searchTextRead(expression.searchText));
    texts.emplace_back("replace_string", searchTextRead(expression.replaceText));
    checkTextChildren(element, texts);

    std::map<wxString, wxString> expected;
    const auto flag = [&](bool set, const char* name, const char* value) {
        if (set) {
            expected[name] = value;
        }
    };
    flag(!expression.caseSensitive, "case_sensitive", "0");
    flag(expression.wholeWord, "whole_word", "1");
    flag(expression.regularExpression, "regular_expression", "1");
    flag(expression.ignoreWhitespace, "ignore_whitespace", "1");
    flag(expression.htmlMode, "html_mode", "1");
    flag(expression.ignored, "ignored", "1");
    if (expression.repeatCount > 1) {
        expected["repeat"] = decimal(expression.repeatCount);
    }
    if (expression.operation > 0) {
        expected["operation"] = decimal(expression.operation);
    }
    QV_FUZZ_CHECK(attributesOf(element) == expected);
}

bool sizeReadsBack(const wxString& written, std::int64_t value) {
    const std::string bytes = written.ToStdString();
    double parsed = 0;
    const auto result = std::from_chars(bytes.data(), bytes.data() + bytes.size(), parsed);
    return result.ec == std::errc() && result.ptr == bytes.data() + bytes.size() &&
           parsed == static_cast<double>(value);
}

void checkFileList(const wxXmlNode& element, const FileListEntry& entry) {
    QV_FUZZ_CHECK(element.GetName() == "kt_file_list_info");
    const FilterSettings& filter = entry.filter;
    const bool hasFilter = filter.minDate.IsValid() || filter.maxDate.IsValid() ||
                           filter.ignoreAttributes != 55 || filter.minSize != 0 ||
                           filter.maxSize != 0;
    checkTextChildren(
        element,
        {{"mask", otherTextRead(entry.fileMask)}, {"path", otherTextRead(entry.folderPath)}},
        hasFilter ? 1 : 0);
    if (!hasFilter) {
        return;
    }
    const wxXmlNode& filterElement = *elementsOf(element).front();
    QV_FUZZ_CHECK(filterElement.GetName() == "filter");
    for (const wxXmlNode* child : elementsOf(filterElement)) {
        const wxString name = child->GetName();
        const wxString value = textOf(*child);
        if (name == "min_size") {
            QV_FUZZ_CHECK(filter.minSize != 0 && sizeReadsBack(value, filter.minSize));
        } else if (name == "max_size") {
            QV_FUZZ_CHECK(filter.maxSize != 0 && sizeReadsBack(value, filter.maxSize));
        } else if (name == "min_date") {
            QV_FUZZ_CHECK(value == filter.minDate.Format("%Y-%m-%d"));
        } else if (name == "max_date") {
            QV_FUZZ_CHECK(value == (filter.maxDate - wxTimeSpan::Day()).Format("%Y-%m-%d"));
        } else {
            fail("unknown filter child");
        }
    }
}

void checkOptions(const wxXmlNode& element, const ScriptOptions& options) {
    QV_FUZZ_CHECK(element.GetName() == "kt_qv_options");
    std::vector<std::pair<wxString, wxString>> texts;
    const auto text = [&](bool written, const char* name, const wxString& value) {
        if (written) {
            texts.emplace_back(name, otherTextRead(value));
        }
    };
    text(!options.backupPath.empty(), "backup_path", options.backupPath);
    text(!options.outputFile.empty(), "output_file", options.outputFile);
    text(options.binaryPrefix != ScriptOptions::defaultBinaryPrefix(), "binary_prefix",
         options.binaryPrefix);
    text(options.linePrefix != ScriptOptions::defaultLinePrefix(), "line_prefix",
         options.linePrefix);
    text(options.afterHit != ">", "after_hit", options.afterHit);
    text(options.beforeHit != "<", "before_hit", options.beforeHit);
    checkTextChildren(element, texts);

    const std::map<wxString, wxString> attributes = attributesOf(element);
    const auto numberAttribute = [&](const char* name, std::int32_t value, std::int32_t fallback) {
        const auto found = attributes.find(name);
        QV_FUZZ_CHECK(found == attributes.end() ? value == fallback
                                                : found->second == decimal(value));
    };
    numberAttribute("max_display_chars", options.maxDisplayChars, 512);
    numberAttribute("max_reg_expr", options.maxRegExpr, 300);
    numberAttribute("buffer_size", options.bufferSize, 102400);
    numberAttribute("num_buffers_to_process", options.numBuffersToProcess, 0);
    numberAttribute("prompt_flag", options.promptFlag, 0);
    numberAttribute("replace_processing", options.replaceProcessing, 0);
    if (!options.outputFile.empty()) {
        numberAttribute("output_encoding", options.outputEncoding, 1);
    }
}

std::unique_ptr<Expression> makeExpression(InputReader& input) {
    auto expression = std::make_unique<Expression>();
    expression->searchText = text(input);
    expression->replaceText = text(input);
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

std::unique_ptr<FileListEntry> makeEntry(InputReader& input) {
    FilterSettings filter;
    filter.minDate = date(input);
    filter.maxDate = date(input);
    filter.minSize = size(input);
    filter.maxSize = size(input);
    const std::uint8_t flags = input.byte();
    filter.reverse = (flags & 1) != 0;
    filter.skipFilesMask = (flags & 2) != 0 ? input.u32() : 0;
    filter.ignoreAttributes = (flags & 4) != 0 ? input.u32() : 55;
    const wxString folder = text(input);
    const wxString mask = text(input);
    auto entry = std::make_unique<FileListEntry>(filter, folder, mask, (flags & 8) != 0,
                                                 number(input), (flags & 16) != 0);
    entry->searchArchives = (flags & 32) != 0;
    entry->ignored = (flags & 64) != 0;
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
    FuzzEnvironment& environment = FuzzEnvironment::get();
    InputReader input(data, size);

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

    const std::string path = environment.folder() + "/script.qvk";
    QV_FUZZ_CHECK(
        writeScriptDocument(wxString::FromUTF8(path), expressions, fileList, options.get()));
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxXmlDocument document;
    QV_FUZZ_CHECK(document.Load(stream, "UTF-8", wxXMLDOC_KEEP_WHITESPACE_NODES));
    const wxXmlNode& root = *document.GetRoot();
    QV_FUZZ_CHECK(root.GetName() == "kt_qv_script" && root.GetAttributes() == nullptr);

    const std::vector<const wxXmlNode*> children = elementsOf(root);
    const std::size_t first = options ? 1 : 0;
    QV_FUZZ_CHECK(children.size() == first + expressions.size() + fileList.size());
    if (options) {
        checkOptions(*children[0], *options);
    }
    for (std::size_t i = 0; i < expressions.size(); ++i) {
        checkExpression(*children[first + i], *expressions[i]);
    }
    for (std::size_t i = 0; i < fileList.size(); ++i) {
        checkFileList(*children[first + expressions.size() + i], *fileList[i]);
    }
    return 0;
}
