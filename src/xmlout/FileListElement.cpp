#include "xmlout/ElementWriters.h"
#include "xmlout/ScriptWriter.h"
#include "xmlout/XmlTree.h"

namespace qv {

namespace {

constexpr std::uint32_t kDefaultIgnoreAttributes = 55;

// The masks are stored unsigned and written as signed 32-bit numbers: 4294967295 gives "-1".
wxString maskText(std::uint32_t mask) {
    return decimalText(static_cast<std::int32_t>(mask));
}

} // namespace

bool writeFilterElement(const FilterSettings& filter, wxXmlNode& fileListElement) {
    // reverse and skip_files_mask alone restrict nothing, so they do not make a filter.
    if (!filter.minDate.IsValid() && !filter.maxDate.IsValid() &&
        filter.ignoreAttributes == kDefaultIgnoreAttributes && filter.minSize == 0 &&
        filter.maxSize == 0) {
        return true;
    }
    wxXmlNode& element = *prependElement(fileListElement, wxS("filter"));
    if (filter.minDate.IsValid()) {
        prependTextElement(element, wxS("min_date"), dateText(filter.minDate));
    }
    if (filter.maxDate.IsValid()) {
        // The stored value is the first instant after the last day let through.
        const wxDateTime lastDay = filter.maxDate.Subtract(wxTimeSpan::Milliseconds(86400000));
        prependTextElement(element, wxS("max_date"), dateText(lastDay));
    }
    if (filter.minSize != 0) {
        prependTextElement(element, wxS("min_size"), sizeText(filter.minSize));
    }
    if (filter.maxSize != 0) {
        prependTextElement(element, wxS("max_size"), sizeText(filter.maxSize));
    }
    if (filter.reverse) {
        element.AddAttribute(wxS("reverse"), wxS("1"));
    }
    if (filter.skipFilesMask != 0) {
        element.AddAttribute(wxS("skip_files_mask"), maskText(filter.skipFilesMask));
    }
    if (filter.ignoreAttributes != kDefaultIgnoreAttributes) {
        element.AddAttribute(wxS("ignore_attributes"), maskText(filter.ignoreAttributes));
    }
    return true;
}

bool writeFileListElement(const FileListEntry& entry, wxXmlNode& parent) {
    wxXmlNode& element = *prependElement(parent, wxS("kt_file_list_info"));
    prependTextElement(element, makeElementName(wxS("Path")), entry.folderPath);
    prependTextElement(element, makeElementName(wxS("Mask")), entry.fileMask);
    writeFilterElement(entry.filter, element);

    if (entry.searchSubdir) {
        element.AddAttribute(makeElementName(wxS("Search_subdir")), wxS("1"));
    }
    if (entry.searchArchives) {
        element.AddAttribute(makeElementName(wxS("Search Archives")), wxS("1"));
    }
    // A negative sort mode means unsorted, and then the direction means nothing either.
    if (entry.sortFileNames >= 0) {
        element.AddAttribute(makeElementName(wxS("Sort File Names")),
                             decimalText(entry.sortFileNames));
        if (entry.sortAscending) {
            element.AddAttribute(makeElementName(wxS("Sort Ascending")), wxS("1"));
        }
    }
    if (entry.ignored) {
        element.AddAttribute(wxS("ignored"), wxS("1"));
    }
    return true;
}

} // namespace qv
