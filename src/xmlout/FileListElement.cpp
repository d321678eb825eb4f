#include "model/OptionTable.h"
#include "xmlout/ElementWriters.h"
#include "xmlout/ScriptWriter.h"
#include "xmlout/XmlTree.h"

namespace qv {

namespace {

// The masks are stored unsigned and written as signed 32-bit numbers: 4294967295 gives "-1".
std::string maskText(std::uint32_t mask) {
    return decimalText(static_cast<std::int32_t>(mask));
}

// The name of a setting's element or attribute, found when the program is built.
template <typename Member> consteval std::string_view nameOf(Member member) {
    return optionOf(member).xmlName;
}

} // namespace

void writeFilterElement(const FilterSettings& filter, XmlTree& tree, XmlElement& fileListElement) {
    const FilterSettings& defaults = ScriptOptions::defaults().filter;
    // reverse and skip_files_mask alone restrict nothing, so they do not make a filter.
    if (!filter.minDate.IsValid() && !filter.maxDate.IsValid() &&
        filter.ignoreAttributes == defaults.ignoreAttributes &&
        filter.minSize == defaults.minSize && filter.maxSize == defaults.maxSize) {
        return;
    }
    XmlElement& element = tree.prependElement(fileListElement, "filter");
    if (filter.minDate.IsValid()) {
        tree.prependUtf8TextElement(element, nameOf(&FilterSettings::minDate),
                                    dateText(filter.minDate));
    }
    if (filter.maxDate.IsValid()) {
        // The stored value is the first instant after the last day let through.
        tree.prependUtf8TextElement(element, nameOf(&FilterSettings::maxDate),
                                    dateText(filter.maxDate.Subtract(kOneDay)));
    }
    if (filter.minSize != defaults.minSize) {
        tree.prependUtf8TextElement(element, nameOf(&FilterSettings::minSize),
                                    sizeText(filter.minSize));
    }
    if (filter.maxSize != defaults.maxSize) {
        tree.prependUtf8TextElement(element, nameOf(&FilterSettings::maxSize),
                                    sizeText(filter.maxSize));
    }
    if (filter.reverse != defaults.reverse) {
        tree.addAttribute(element, nameOf(&FilterSettings::reverse), "1");
    }
    if (filter.skipFilesMask != defaults.skipFilesMask) {
        tree.addAttribute(element, nameOf(&FilterSettings::skipFilesMask),
                          maskText(filter.skipFilesMask));
    }
    if (filter.ignoreAttributes != defaults.ignoreAttributes) {
        tree.addAttribute(element, nameOf(&FilterSettings::ignoreAttributes),
                          maskText(filter.ignoreAttributes));
    }
}

void writeFileListElement(const FileListEntry& entry, XmlTree& tree, XmlElement& parent) {
    XmlElement& element = tree.prependElement(parent, "kt_file_list_info");
    tree.prependTextElement(element, elementName("Path"), entry.folderPath);
    tree.prependTextElement(element, elementName("Mask"), entry.fileMask);
    writeFilterElement(entry.filter, tree, element);

    if (entry.searchSubdir) {
        tree.addAttribute(element, nameOf(&ScriptOptions::searchSubdir), "1");
    }
    if (entry.searchArchives) {
        tree.addAttribute(element, elementName("Search Archives"), "1");
    }
    // A negative sort mode means unsorted, and then the direction means nothing either.
    if (entry.sortFileNames >= 0) {
        tree.addAttribute(element, nameOf(&ScriptOptions::sortFileNames),
                          decimalText(entry.sortFileNames));
        if (entry.sortAscending) {
            tree.addAttribute(element, nameOf(&ScriptOptions::sortAscending), "1");
        }
    }
    if (entry.ignored) {
        tree.addAttribute(element, "ignored", "1");
    }
}

} // namespace qv
