#include "platform/Console.h"

namespace qv {

void appendControl(std::string& line, std::uint32_t c) {
    switch (c) {
    case '\t':
        line += "\\t";
        return;
    case '\n':
        line += "\\n";
        return;
    case '\r':
        line += "\\r";
        return;
    default:
        break;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    line += "\\x";
    line += kDigits[(c >> 4) & 0xF];
    line += kDigits[c & 0xF];
}

} // namespace qv
