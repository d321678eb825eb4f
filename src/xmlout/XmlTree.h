#pragma once

#include <cstdint>
#include <wx/datetime.h>
#include <wx/string.h>
#include <wx/xml/xml.h>

namespace qv {

// Building blocks of the element writers. New elements go in front of the parent's existing
// children; the parent owns them.
wxXmlNode* prependElement(wxXmlNode& parent, const wxString& name);
// An element holding one text node, also when the text is empty.
void prependTextElement(wxXmlNode& parent, const wxString& name, const wxString& text);

// Value formats, the same in every locale.
wxString decimalText(std::int64_t value);
// The size as a double with six decimals: 1024 gives "1024.000000".
wxString sizeText(std::int64_t size);
// The calendar day in local time as year-month-day: "2024-03-09".
wxString dateText(const wxDateTime& date);

} // namespace qv
