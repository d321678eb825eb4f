#pragma once

// The text of numbers and dates in a saved document, the same in every locale.

#include <cstdint>
#include <string>
#include <wx/defs.h>

class WXDLLIMPEXP_FWD_BASE wxDateTime;

namespace qv {

std::string decimalText(std::int64_t value);
// The size as a double with six decimals: 1024 gives "1024.000000".
std::string sizeText(std::int64_t size);
// The calendar day in local time as year-month-day: "2024-03-09".
std::string dateText(const wxDateTime& date);

} // namespace qv
