#include "driver/RunReport.h"

#include "driver/FileMessages.h"
#include "platform/Console.h"
#include "platform/FileNames.h"
#include "platform/FileOutput.h"
#include "platform/TextCodec.h"
#include "platform/WideText.h"

#include <cstdint>

namespace qv {

namespace {

// `bytes` as a JSON string; each byte that is no part of well-formed UTF-8 becomes U+FFFD.
// Returns whether every byte was.
bool appendJsonString(std::string& out, const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    bool wellFormed = true;
    out += '"';
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Sequence character = utf8SequenceAt(bytes, at);
        if (!character.wellFormed) {
            out += kReplacementUtf8.view();
            wellFormed = false;
            ++at;
            continue;
        }
        const char32_t c = character.codePoint;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (isShownEscaped(c)) {
            // The same characters a line on the terminal shows escaped, in JSON's escape.
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) {
                out += kHex[(c >> shift) & 0xF];
            }
        } else {
            out.append(bytes, at, character.length);
        }
        at += character.length;
    }
    out += '"';
    return wellFormed;
}

void appendHex(std::string& out, const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        out += kHex[value >> 4];
        out += kHex[value & 0xF];
    }
    out += '"';
}

// "name": "<path>", and "name_bytes": "<hex>" when the name is not UTF-8.
void appendPathMember(std::string& out, const char* name, const wxString& path) {
    out += '"';
    out += name;
    out += "\": ";
    const std::string bytes = fileNameBytes(path);
    if (!appendJsonString(out, bytes)) {
        out += ", \"";
        out += name;
        out += "_bytes\": ";
        appendHex(out, bytes);
    }
}

const char* resultName(const ConvertResult& result, bool dryRun) {
    if (result.converted()) {
        return dryRun ? "would be converted" : "converted";
    }
    // A file passed over does not count against the run.
    return result.passedOver() ? "skipped" : "not converted";
}

} // namespace

bool RunReport::create(const wxString& path, wxString& refused) {
    if (path.Lower().EndsWith(".qvk")) {
        refused = "its name ends in .qvk, as the outputs of a run do";
        return false;
    }
    FolderEntry entry;
    std::error_code error;
    // Every line of a report begins so: an earlier report is replaced, any other file kept.
    constexpr std::string_view kRecordStart = "{\"input\": ";
    if (!entryAt(path, entry, error) || !file_.create(entry, kRecordStart, error)) {
        refused = error.message();
        return false;
    }
    key_ = newFileKey(entry);
    return true;
}

std::string RunReport::reportLine(const wxString& inputPath, const ConvertResult& result,
                                  bool dryRun) {
    std::string line = "{";
    appendPathMember(line, "input", inputPath);
    line += ", ";
    if (result.converted()) {
        appendPathMember(line, "output", result.outputPath);
    } else {
        line += "\"output\": null";
    }
    line += ", \"result\": ";
    appendJsonString(line, resultName(result, dryRun));
    line += ", \"reason\": ";
    if (result.converted()) {
        line += "null";
    } else {
        // The paths of a reason are given as text; a byte that is no part of UTF-8 is U+FFFD.
        std::string reason;
        for (const MessagePiece& piece : reasonMessage(result, dryRun)) {
            reason += piece.isPath ? fileNameBytes(piece.text) : utf8Of(piece.text);
        }
        appendJsonString(line, reason);
    }
    line += ", \"encoding\": ";
    if (result.encoding.empty()) {
        line += "null";
    } else {
        appendJsonString(line, result.encoding);
    }
    line += ", \"warnings\": [";
    if (result.converted()) {
        const char* separator = "";
        for (const Finding& finding : result.findings.list()) {
            line += separator;
            line += "{\"kind\": ";
            appendJsonString(line, findingKindName(finding.kind));
            line += ", \"text\": ";
            appendJsonString(line, utf8Of(warningText(finding)));
            line += "}";
            separator = ", ";
        }
    }
    line += "]}";
    return line;
}

} // namespace qv
