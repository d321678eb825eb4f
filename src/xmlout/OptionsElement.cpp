/*
 * Adds the options element for a script to the tree, walking the option table and writing just the
 * settings that differ from their defaults. Texts become child elements, flags and numbers become
 * attributes. With nothing changed the element is still added, empty.
 */
#include "model/OptionTable.h"
#include "xmlout/ElementWriters.h"
#include "xmlout/XmlTree.h"

namespace qv {

void writeOptionsElement(const ScriptOptions& options, XmlTree& tree, XmlElement& parent) {
    const ScriptOptions& defaults = ScriptOptions::defaults();
    XmlElement& element = tree.prependElement(parent, "kt_qv_options");
    for (const Option& option : kOptionTable) {
        // An option that names another in writtenWith also needs that other to differ from its
        // default: a changed value is left out while its partner is unchanged.
        if (option.place != OptionPlace::Options || atDefault(options, option.field) ||
            (option.writtenWith != nullptr &&
             options.*option.writtenWith == defaults.*option.writtenWith)) {
            continue;
        }
        // The table keeps this element to texts, flags and numbers of the record's own.
        if (option.kind == OptionKind::Text) {
            tree.prependTextElement(element, option.xmlName,
                                    options.*std::get<wxString ScriptOptions::*>(option.field));
        } else if (option.kind == OptionKind::Flag) {
            const bool on = options.*std::get<bool ScriptOptions::*>(option.field);
            tree.addAttribute(element, option.xmlName, on ? "1" : "0");
        } else {
            const std::int32_t number =
                options.*std::get<std::int32_t ScriptOptions::*>(option.field);
            tree.addAttribute(element, option.xmlName, decimalText(number));
        }
    }
}

} // namespace qv
