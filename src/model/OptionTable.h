#pragma once

#include "model/ScriptOptions.h"

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <variant>
#include <wx/string.h>

namespace qv {

// How a setting's value is read from its line.
enum class OptionKind {
    Text,     // the rest of the line, as it stands
    Flag,     // a number: 0 is off, any other is on
    Number,   // a signed 32-bit number
    Mask,     // an unsigned 32-bit number (the XML script writes it signed)
    Size,     // a signed 64-bit number
    FirstDay, // a date: the first day a filter lets through
    LastDay,  // a date: the last day a filter lets through, kept as the day after it
};

// Where the XML script carries a setting.
enum class OptionPlace {
    Options,  // the options element: texts as child elements, flags and numbers as attributes
    FileList, // an attribute of every file-list entry
    Filter,   // the filter element of every file-list entry
    None,     // nowhere: a warning names the setting when it is not at its default
};

// The field of ScriptOptions that holds a setting: one of the record's own, or one of its
// filter's.
using OptionField =
    std::variant<wxString ScriptOptions::*, bool ScriptOptions::*, std::int32_t ScriptOptions::*,
                 bool FilterSettings::*, std::int64_t FilterSettings::*,
                 std::uint32_t FilterSettings::*, wxDateTime FilterSettings::*>;

// One setting of a script. Its default is the value its field holds in
// ScriptOptions::defaults().
struct Option {
    // As an [Options] block writes it; read in any letter case.
    std::string_view key;
    OptionKind kind;
    OptionField field;
    OptionPlace place;
    // The name of its element or attribute; empty for a setting without place.
    std::string_view xmlName = {};
    // The text setting without which this one means nothing: it is written only along with it.
    wxString ScriptOptions::*writtenWith = nullptr;
};

// Every setting, in the order the XML script writes those of the options element, then in the
// order the warnings name the file-list and filter settings and those without place. No key is
// the start of another, in any letter case, so the order does not change what a line is read as.
inline constexpr Option kOptionTable[] = {
    {"Before Hit", OptionKind::Text, &ScriptOptions::beforeHit, OptionPlace::Options, "before_hit"},
    {"After Hit", OptionKind::Text, &ScriptOptions::afterHit, OptionPlace::Options, "after_hit"},
    {"Line Prefix", OptionKind::Text, &ScriptOptions::linePrefix, OptionPlace::Options,
     "line_prefix"},
    {"Binary Prefix", OptionKind::Text, &ScriptOptions::binaryPrefix, OptionPlace::Options,
     "binary_prefix"},
    {"Output_File", OptionKind::Text, &ScriptOptions::outputFile, OptionPlace::Options,
     "output_file"},
    {"Append to output file", OptionKind::Flag, &ScriptOptions::appendToOutputFile,
     OptionPlace::Options, "append_to_output_file", &ScriptOptions::outputFile},
    {"Output Encoding", OptionKind::Number, &ScriptOptions::outputEncoding, OptionPlace::Options,
     "output_encoding", &ScriptOptions::outputFile},
    {"Backup Path", OptionKind::Text, &ScriptOptions::backupPath, OptionPlace::Options,
     "backup_path"},
    {"Write to Backup Dir", OptionKind::Flag, &ScriptOptions::writeToBackupDir,
     OptionPlace::Options, "write_to_backup_dir", &ScriptOptions::backupPath},
    {"Show_Files", OptionKind::Flag, &ScriptOptions::showFiles, OptionPlace::Options, "show_files"},
    {"Show Files Without Hits", OptionKind::Flag, &ScriptOptions::showFilesWithoutHits,
     OptionPlace::Options, "show_files_without_hits"},
    {"Display Replace String", OptionKind::Flag, &ScriptOptions::displayReplaceString,
     OptionPlace::Options, "display_replace_string"},
    {"Display File Stats", OptionKind::Flag, &ScriptOptions::displayFileStats, OptionPlace::Options,
     "display_file_stats"},
    {"Show File Date and Size", OptionKind::Flag, &ScriptOptions::showFileDateAndSize,
     OptionPlace::Options, "show_file_date_and_size"},
    {"Show Progress Dialog", OptionKind::Flag, &ScriptOptions::showProgressDialog,
     OptionPlace::Options, "show_progress_dialog"},
    {"Process Binary Files", OptionKind::Flag, &ScriptOptions::processBinaryFiles,
     OptionPlace::Options, "process_binary_files"},
    {"One hit", OptionKind::Flag, &ScriptOptions::oneHit, OptionPlace::Options, "one_hit"},
    {"Keep file time stamp", OptionKind::Flag, &ScriptOptions::keepFileTimeStamp,
     OptionPlace::Options, "keep_file_time_stamp"},
    {"Show Hits on one line", OptionKind::Flag, &ScriptOptions::showHitsOnOneLine,
     OptionPlace::Options, "show_hits_on_one_line"},
    {"Max Display Chars", OptionKind::Number, &ScriptOptions::maxDisplayChars, OptionPlace::Options,
     "max_display_chars"},
    {"Max Reg Expr", OptionKind::Number, &ScriptOptions::maxRegExpr, OptionPlace::Options,
     "max_reg_expr"},
    {"Buffer Size", OptionKind::Number, &ScriptOptions::bufferSize, OptionPlace::Options,
     "buffer_size"},
    {"Num Buffers To Process", OptionKind::Number, &ScriptOptions::numBuffersToProcess,
     OptionPlace::Options, "num_buffers_to_process"},
    {"Prompt_flag", OptionKind::Number, &ScriptOptions::promptFlag, OptionPlace::Options,
     "prompt_flag"},
    {"Replace Processing", OptionKind::Number, &ScriptOptions::replaceProcessing,
     OptionPlace::Options, "replace_processing"},

    {"Search_subdir", OptionKind::Flag, &ScriptOptions::searchSubdir, OptionPlace::FileList,
     "search_subdir"},
    {"Reverse Filters", OptionKind::Flag, &FilterSettings::reverse, OptionPlace::Filter, "reverse"},
    {"Min Size Filter", OptionKind::Size, &FilterSettings::minSize, OptionPlace::Filter,
     "min_size"},
    {"Max Size Filter", OptionKind::Size, &FilterSettings::maxSize, OptionPlace::Filter,
     "max_size"},
    {"Min Date Filter", OptionKind::FirstDay, &FilterSettings::minDate, OptionPlace::Filter,
     "min_date"},
    {"Max Date Filter", OptionKind::LastDay, &FilterSettings::maxDate, OptionPlace::Filter,
     "max_date"},
    {"Skip Files Mask", OptionKind::Mask, &FilterSettings::skipFilesMask, OptionPlace::Filter,
     "skip_files_mask"},
    {"Ignore Attributes", OptionKind::Mask, &FilterSettings::ignoreAttributes, OptionPlace::Filter,
     "ignore_attributes"},
    {"Sort File Names", OptionKind::Number, &ScriptOptions::sortFileNames, OptionPlace::FileList,
     "sort_file_names"},
    {"Sort Ascending", OptionKind::Flag, &ScriptOptions::sortAscending, OptionPlace::FileList,
     "sort_ascending"},

    {"Script Loop", OptionKind::Number, &ScriptOptions::scriptLoop, OptionPlace::None},
    {"Unzip Dir", OptionKind::Text, &ScriptOptions::unzipDir, OptionPlace::None},
    {"Count across files", OptionKind::Flag, &ScriptOptions::countAcrossFiles, OptionPlace::None},
};

// The value that `member` names in `options`.
template <typename Record, typename Value, typename Owner>
auto& valueOf(Record& options, Value Owner::*member) {
    if constexpr (std::is_same_v<Owner, FilterSettings>) {
        return options.filter.*member;
    } else {
        return options.*member;
    }
}

// Calls `visit` with the value of `field` in `options`, and gives back what it gives.
template <typename Record, typename Visit>
decltype(auto) visitField(Record& options, const OptionField& field, Visit&& visit) {
    return std::visit(
        [&](auto member) -> decltype(auto) { return visit(valueOf(options, member)); }, field);
}

// The setting that `member` holds; known when the program is built.
template <typename Member> consteval const Option& optionOf(Member member) {
    for (const Option& option : kOptionTable) {
        // No get_if: g++ cannot evaluate its null test at build time under the sanitizers.
        if (std::holds_alternative<Member>(option.field) &&
            std::get<Member>(option.field) == member) {
            return option;
        }
    }
    throw "no setting has this field";
}

// Whether `options` holds the setting in `field` at its default.
bool atDefault(const ScriptOptions& options, const OptionField& field);

// The keys of the file-list and filter settings that `options` holds at other than their
// defaults: "Min Size Filter, Sort File Names". Empty when there is none.
wxString fileListSettingsIn(const ScriptOptions& options);

// The settings without place that `options` holds at other than their defaults, each with its
// value: "Script Loop=3, Unzip Dir=C:\Temp". Empty when there is none.
wxString settingsWithoutPlace(const ScriptOptions& options);

} // namespace qv
