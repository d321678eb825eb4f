#pragma once

#include "legacy/ByteSource.h"
#include "legacy/HeaderWords.h"
#include "legacy/LegacyScriptReader.h"
#include "legacy/ReadFindings.h"
#include "legacy/ScanWindow.h"
#include "legacy/SectionText.h"
#include "model/Expression.h"
#include "model/ScriptSink.h"
#include "platform/Host.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <wx/string.h>

namespace qv {

// One read of the sectioned form. Every section is handled from a window that holds it whole:
// a section or expression that a window cuts off is read again from its header in the next
// window, so the results never depend on where the windows fall.
class SectionScan {
public:
    SectionScan(LegacyScript& script, bool readUnmarkedUtf8, unsigned ansiCodePage,
                bool readGuessedCodePage, ByteSource& file, Host& host, ScriptSink& sink)
        : script_(script), readUnmarkedUtf8_(readUnmarkedUtf8), ansiCodePage_(ansiCodePage),
          readGuessedCodePage_(readGuessedCodePage), host_(host), window_(file), sink_(sink) {}

    void scanSections();
    // The code page the start of text without a mark reads like, when it reads like one.
    std::optional<unsigned> guessedCodePage() const { return guessedCodePage_; }
    // Whether the scan ended at the end marker, not at the end of the data.
    bool endMarkerSeen() const { return endMarkerSeen_; }
    // Whether the scan has read the whole file and found it well-formed UTF-8.
    bool fileFoundUtf8() const { return utf8Text_.value_or(false); }

private:
    // What the body scan does at a header word; the result is the next position to look at.
    struct BodySection {
        std::string_view word;
        std::size_t (SectionScan::*handle)(std::size_t header);
    };
    static const BodySection kBodySections[];

    bool binary() const { return script_.outcome == ReadOutcome::Binary; }
    void scanBody();
    std::size_t handleAt(std::size_t position);
    bool fileIsUtf8WithHighBytes();
    void noteHeader(std::size_t header, const ReadFindings& notes);
    void decode(const char* data, std::size_t length, wxString& target, ReadFindings& notes);
    void decode(const char* data, std::size_t length, std::string& target, ReadFindings& notes);
    void noteCommentReplacements(const SectionHeader& header, const wxString& comment,
                                 ReadFindings& notes) const;
    void noteReplacementCount(std::size_t count, ReadFindings& notes) const;

    // The leading part (LeadingSections.cpp).
    std::size_t readLeadingSections();
    std::size_t findLeadingHeader(std::size_t firstClosingBracket, std::size_t from,
                                  bool& foundHeader);
    void watchForHeaderWords();
    std::size_t readLeadingBlock(std::size_t header, bool isOptions);

    std::size_t handleSearch(std::size_t header);
    std::size_t handleReplace(std::size_t header);
    std::size_t handlePath(std::size_t header);
    std::size_t handleEndMarker(std::size_t header);
    std::size_t passOverOptions(std::size_t header);
    std::size_t passOverExpression(std::size_t header);
    std::size_t findBlockEnd(std::size_t start) const;
    bool cutBlockHoldsNul(std::size_t start);
    std::size_t finishBlock(std::size_t end);
    std::size_t skipBlock(std::size_t start);
    std::size_t restartPoint() const;
    std::size_t refill(std::size_t restart);
    std::size_t nextBracket(std::size_t from) const;
    void appendOpenExpression();

    LegacyScript& script_;
    bool readUnmarkedUtf8_;
    unsigned ansiCodePage_;
    bool readGuessedCodePage_;
    std::optional<unsigned> guessedCodePage_;
    Host& host_;
    ScanWindow window_;
    ScriptSink& sink_;
    unsigned codePage_ = 0;
    bool endMarkerSeen_ = false;
    std::size_t markLength_ = 0;
    std::optional<bool> utf8Text_;
    // The file offset of the last header whose findings are kept: a section read again from a
    // later window adds none.
    wxFileOffset notedUpTo_ = -1;
    // The expression whose [Search section has been read and which is not in the list yet,
    // with the window offset of its header.
    std::unique_ptr<Expression> open_;
    // The expression the sink left, filled again with the next one.
    std::unique_ptr<Expression> spare_;
    std::size_t openStart_ = kNoPosition;
    // The end of the block of the last section handled in this window.
    std::size_t lastHandledEnd_ = kNoPosition;
    // Whether the text the search for the leading header passed over holds a header word the
    // body scan would act on; without one, it would find nothing. The file offset up to which
    // the watch has seen the text.
    HeaderWordWatch watch_;
    wxFileOffset watchedUpTo_ = 0;
};

} // namespace qv
