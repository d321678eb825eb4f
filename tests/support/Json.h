#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::test {

// A JSON value as a test reads it back: strings are kept as UTF-8, numbers as they were written.
struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text; // Number, String
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;
    std::vector<std::string> memberOrder;

    bool isNull() const { return kind == Kind::Null; }
    // The member `name`; a test fails on a missing one through the null value it gets.
    const JsonValue& operator[](const std::string& name) const;
};

// Parses one JSON text (RFC 8259, strict: well-formed UTF-8, no trailing commas, nothing after
// the value but white space, no duplicate members); none when it is not one.
std::optional<JsonValue> parseJson(const std::string& text);

} // namespace qv::test
