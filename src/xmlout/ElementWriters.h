#pragma once

#include "model/Expression.h"
#include "model/FileListEntry.h"
#include "model/FilterSettings.h"
#include "model/ScriptOptions.h"
#include "xmlout/ValueText.h"
#include "xmlout/XmlTree.h"

namespace qv {

// Each writer puts one new element of `tree` in front of the children `parent` already has, and
// the children of that element in front of one another, each last child first. The document
// writer makes one element of its root at a time and saves it before the next. Settings that hold
// their defaults are left out.

// kt_qv_options: text settings as child elements, flags and numbers as attributes.
void writeOptionsElement(const ScriptOptions& options, XmlTree& tree, XmlElement& parent);

// kt_qv_info for one expression; the search and replacement texts get their character
// references ("&", CR, LF and the characters XML cannot carry become "&#<decimal>;"). The tree
// refers to the expression's texts, which must live until it is saved.
void writeExpressionElement(const Expression& expression, XmlTree& tree, XmlElement& parent);

// kt_file_list_info for one folder and mask, with its filter when the filter restricts anything.
void writeFileListElement(const FileListEntry& entry, XmlTree& tree, XmlElement& parent);

// The filter child of a kt_file_list_info element, or nothing when the dates, sizes and ignored
// attributes all hold their defaults.
void writeFilterElement(const FilterSettings& filter, XmlTree& tree, XmlElement& fileListElement);

} // namespace qv
