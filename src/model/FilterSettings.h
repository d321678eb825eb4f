#pragma once

#include <cstdint>
#include <wx/datetime.h>

namespace qv {

// A day: what the reader adds to the last day a filter lets through, and the writer takes off
// (see maxDate).
inline const wxTimeSpan kOneDay = wxTimeSpan::Hours(24);

// File-selection limits of a script. A default-constructed wxDateTime is invalid and means
// "no date"; a size of 0 means "no limit".
struct FilterSettings {
    wxDateTime minDate;
    // The first instant after the last day let through: the reader stores the day after the
    // date it reads, the writer takes that day off again.
    wxDateTime maxDate;
    std::int64_t minSize = 0;
    std::int64_t maxSize = 0;
    bool reverse = false;
    std::uint32_t skipFilesMask = 0;
    std::uint32_t ignoreAttributes = 55;
};

} // namespace qv
