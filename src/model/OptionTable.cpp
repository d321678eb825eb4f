#include "model/OptionTable.h"

#include <string>

namespace qv {

namespace {

constexpr char lowerLetter(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `key` begins with `start`, in any letter case.
constexpr bool beginsWith(std::string_view key, std::string_view start) {
    if (key.size() < start.size()) {
        return false;
    }
    for (std::size_t i = 0; i < start.size(); ++i) {
        if (lowerLetter(key[i]) != lowerLetter(start[i])) {
            return false;
        }
    }
    return true;
}

// A reader that matches keys in table order reads each line as the key it begins with.
constexpr bool noKeyStartsAnother() {
    for (const Option& option : kOptionTable) {
        for (const Option& other : kOptionTable) {
            if (&option != &other && beginsWith(other.key, option.key)) {
                return false;
            }
        }
    }
    return true;
}

// The kind of each setting is the type of its field.
constexpr bool kindFitsField(const Option& option) {
    switch (option.kind) {
    case OptionKind::Text:
        return std::holds_alternative<wxString ScriptOptions::*>(option.field);
    case OptionKind::Flag:
        return std::holds_alternative<bool ScriptOptions::*>(option.field) ||
               std::holds_alternative<bool FilterSettings::*>(option.field);
    case OptionKind::Number:
        return std::holds_alternative<std::int32_t ScriptOptions::*>(option.field);
    case OptionKind::Mask:
        return std::holds_alternative<std::uint32_t FilterSettings::*>(option.field);
    case OptionKind::Size:
        return std::holds_alternative<std::int64_t FilterSettings::*>(option.field);
    case OptionKind::FirstDay:
    case OptionKind::LastDay:
        return std::holds_alternative<wxDateTime FilterSettings::*>(option.field);
    }
    return false;
}

template <typename Value, typename Owner> constexpr bool ownedByFilter(Value Owner::*) {
    return std::is_same_v<Owner, FilterSettings>;
}

// The filter's fields are the filter settings; the writers of the options element and of the
// warnings take only texts, flags and numbers of the record's own; only the options element
// has settings written along with others.
constexpr bool placeFitsField(const Option& option) {
    const bool ofFilter =
        std::visit([](auto member) { return ownedByFilter(member); }, option.field);
    const bool ownTextFlagOrNumber = option.kind == OptionKind::Text ||
                                     option.kind == OptionKind::Flag ||
                                     option.kind == OptionKind::Number;
    if (option.writtenWith != nullptr && option.place != OptionPlace::Options) {
        return false;
    }
    switch (option.place) {
    case OptionPlace::Options:
    case OptionPlace::None:
        return !ofFilter && ownTextFlagOrNumber &&
               option.xmlName.empty() == (option.place == OptionPlace::None);
    case OptionPlace::FileList:
        return !ofFilter && !option.xmlName.empty();
    case OptionPlace::Filter:
        return ofFilter && !option.xmlName.empty();
    }
    return false;
}

constexpr bool everyRowFits() {
    for (const Option& option : kOptionTable) {
        if (option.key.empty() || !kindFitsField(option) || !placeFitsField(option)) {
            return false;
        }
    }
    return true;
}

static_assert(noKeyStartsAnother(), "a key is the start of another");
static_assert(everyRowFits(), "a setting's kind or place does not fit its field");

bool sameValue(const wxDateTime& value, const wxDateTime& other) {
    return value.IsValid() == other.IsValid() && (!value.IsValid() || value == other);
}

template <typename Value> bool sameValue(const Value& value, const Value& other) {
    return value == other;
}

wxString keyText(const Option& option) {
    return wxString::FromAscii(option.key.data(), option.key.size());
}

void addListed(wxString& list, const wxString& item) {
    list += list.empty() ? item : ", " + item;
}

} // namespace

bool atDefault(const ScriptOptions& options, const OptionField& field) {
    return std::visit(
        [&options](auto member) {
            return sameValue(valueOf(options, member), valueOf(ScriptOptions::defaults(), member));
        },
        field);
}

wxString fileListSettingsIn(const ScriptOptions& options) {
    wxString keys;
    for (const Option& option : kOptionTable) {
        if ((option.place == OptionPlace::FileList || option.place == OptionPlace::Filter) &&
            !atDefault(options, option.field)) {
            addListed(keys, keyText(option));
        }
    }
    return keys;
}

wxString settingsWithoutPlace(const ScriptOptions& options) {
    wxString settings;
    for (const Option& option : kOptionTable) {
        if (option.place != OptionPlace::None || atDefault(options, option.field)) {
            continue;
        }
        // The table keeps these to texts, flags and numbers of the record's own.
        wxString value;
        if (option.kind == OptionKind::Text) {
            value = options.*std::get<wxString ScriptOptions::*>(option.field);
        } else if (option.kind == OptionKind::Flag) {
            value = options.*std::get<bool ScriptOptions::*>(option.field) ? "1" : "0";
        } else {
            value = std::to_string(options.*std::get<std::int32_t ScriptOptions::*>(option.field));
        }
        addListed(settings, keyText(option) + "=" + value);
    }
    return settings;
}

} // namespace qv
