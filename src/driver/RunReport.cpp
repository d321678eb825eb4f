#include "driver/RunReport.h"

#include "driver/FileMessages.h"
#include "platform/FileNames.h"
#include "platform/FileOutput.h"
#include "platform/Utf8.h"
#include "platform/WideText.h"

#include <cstdint>

namespace qv {

namespace {

// The length of the well-formed UTF-8 sequence at `text[at]`, or 0 when the byte there starts
// none (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t utf8SequenceLength(const std::string& text, std::size_t at) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (byte(at) < 0x80) {
        return 1;
    }
    const Utf8Lead lead = utf8Lead(byte(at));
    const std::size_t length = 1 + static_cast<std::size_t>(lead.trailCount);
    if (lead.trailCount == 0 || at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if (next < (i == 1 ? lead.low : 0x80) || next > (i == 1 ? lead.high : 0xBF)) {
            return 0;
        }
    }
    return length;
}

// `bytes` as a JSON string; each byte that is no part of well-formed UTF-8 becomes U+FFFD.
// Returns whether every byte was.
bool appendJsonString(std::string& out, const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    bool wellFormed = true;
    out += '"';
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = utf8SequenceLength(bytes, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            wellFormed = false;
            ++at;
            continue;
        }
        const auto c = static_cast<unsigned char>(bytes[at]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out.append(bytes, at, length);
        }
        at += length;
    }
    out += '"';
    return wellFormed;
}

// UTF-8 of a text: a UTF-16 pair becomes its character, a lone surrogate U+FFFD.
std::string utf8Of(const wxString& text) {
    std::string bytes;
    forEachCodePoint(text, [&bytes](std::uint32_t c) { appendUtf8(bytes, c); });
    return bytes;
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

bool RunReport::create(const wxString& path,
                       const std::function<bool(const FileIdentity& identity)>& convertsFile,
                       wxString& refused) {
    if (path.Lower().EndsWith(".qvk")) {
        refused = "its name ends in .qvk, as the outputs of a run do";
        return false;
    }
    // By identity: another path or a hard link may name the same file.
    FolderEntry entry;
    std::error_code error;
    if (entryAt(path, entry, error)) {
        if (const auto identity = fileIdentity(entry); identity && convertsFile(*identity)) {
            refused = "it is a file this run converts";
            return false;
        }
    }
    error.clear();
    if (!file_.create(path, error)) {
        refused = error.message();
        return false;
    }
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
        for (const MessagePiece& piece : reasonMessage(result)) {
            reason += piece.isPath ? fileNameBytes(piece.text) : utf8Of(piece.text);
        }
        appendJsonString(line, reason);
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
