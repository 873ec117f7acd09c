// The query form of a batch entry, NAME_run('layout'): what a script needs to know of the
// plug-in's call, read from its argument table instead of written again in the script.
#pragma once

#include <iterator>
#include <string_view>

#include "gateway/arguments.h"
#include "gateway/batch.h"
#include "gateway/quantizer.h"
#include "lns/arithmetics.h"

inline constexpr const char* BATCH_LAYOUT_QUERY = "layout";

// The fields of the answer, one struct: arguments, the K names in call order (a 1 x K cell);
// converted, a 1 x K logical, true for each argument whose values the estimator converts to its
// arithmetic's values before the update and back after it; state_fields, the names of the
// StateVector elements in element order (a 1 x count cell); histories, the names of the
// histories in output order (a 1 x BATCH_HISTORY_COUNT cell); code_unit, the code of 1.0 in the
// codes of RegressorWork; arithmetics, a 1 x A struct array of the arithmetics the entry runs,
// each with its name and its parameters (a 1 x P struct array, ArithmeticParameterField);
// lanes, how many records the many-record form runs side by side in one operation.
enum BatchLayoutField : int {
    BATCH_LAYOUT_ARGUMENTS,
    BATCH_LAYOUT_CONVERTED,
    BATCH_LAYOUT_STATE_FIELDS,
    BATCH_LAYOUT_HISTORIES,
    BATCH_LAYOUT_CODE_UNIT,
    BATCH_LAYOUT_ARITHMETICS,
    BATCH_LAYOUT_LANES,
    BATCH_LAYOUT_FIELD_COUNT
};
inline constexpr const char* BATCH_LAYOUT_FIELD_NAMES[BATCH_LAYOUT_FIELD_COUNT] = {
    "arguments", "converted", "state_fields", "histories", "code_unit", "arithmetics", "lanes"};

// The histories of BatchHistory by name, in output order.
inline constexpr const char* BATCH_HISTORY_NAMES[BATCH_HISTORY_COUNT] = {
    "theta", "prior_error", "posterior_error", "noise_variance", "lambda", "sample_count", "codes", "raw"};

// A parameter: its name, kind (SETTING_KIND_NAMES), min, max and default as ArithmeticSetting
// numbers them (a choice by index from 0), and for a choice its names (a 1 x C cell, else empty).
enum ArithmeticParameterField : int {
    PARAMETER_NAME,
    PARAMETER_MIN,
    PARAMETER_MAX,
    PARAMETER_DEFAULT,
    PARAMETER_KIND,
    PARAMETER_CHOICES,
    PARAMETER_FIELD_COUNT
};
inline constexpr const char* ARITHMETIC_PARAMETER_FIELD_NAMES[PARAMETER_FIELD_COUNT] = {"name", "min", "max",
                                                                                         "default", "kind", "choices"};
inline constexpr const char* SETTING_KIND_NAMES[] = {"integer", "choice", "logical"};  // SettingKind order
// An arithmetic: its name, its parameters and its presets (a 1 x S struct array of PresetField,
// empty for an arithmetic without presets).
enum ArithmeticField : int {
    ARITHMETIC_NAME,
    ARITHMETIC_PARAMETERS_FIELD,
    ARITHMETIC_PRESETS_FIELD,
    ARITHMETIC_FIELD_COUNT
};
inline constexpr const char* ARITHMETIC_FIELD_NAMES[ARITHMETIC_FIELD_COUNT] = {"name", "parameters", "presets"};
// A preset: the name 'arithmetic' takes for it, and the values it sets as a 1 x 4 cell of
// name-value pairs ({'exponent_bits', 5, 'fraction_bits', 10} for half).
enum PresetField : int { PRESET_NAME, PRESET_SETTINGS, PRESET_FIELD_COUNT };
inline constexpr const char* PRESET_FIELD_NAMES[PRESET_FIELD_COUNT] = {"name", "settings"};

struct ArithmeticDescription {
    const char* name;  // as scripts write it
    int parameter_count;
    const ListedParameter* parameters;  // parameter_count of them
    const BatchPresets* presets;        // null for none
};
inline constexpr int LAYOUT_ARITHMETIC_COUNT = ARITHMETIC_COUNT;

// The arithmetic a (0 .. LAYOUT_ARITHMETIC_COUNT - 1) as the query reports it, from the one list
// of the arithmetics the batch entries run (lns/arithmetics.h).
constexpr ArithmeticDescription layout_arithmetic(int a) noexcept
{
    const auto i = static_cast<std::size_t>(a);
    const BatchPresets* presets = nullptr;
    for (const BatchPresets& family : BATCH_PRESETS) {
        if (std::string_view(family.arithmetic) == ARITHMETIC_NAMES[i]) {
            presets = &family;
        }
    }
    return {ARITHMETIC_NAMES[i], ARITHMETIC_OWN_PARAMETERS[i],
            ARITHMETIC_PARAMETERS.data() + ARITHMETIC_FIRST_PARAMETER[i], presets};
}

// The name of StateVector element k of a plug-in (0-based, below layout.state_count).
inline const char* layout_state_field_name(const PluginLayout& layout, int k) noexcept
{
    return k < STATE_COMMON_FIELDS ? state_field_name(k) : layout.estimator_field_names[estimator_field_index(k)];
}

// The row of the whole argument at a 1-based position, null when the table has none.
constexpr const ArgumentRow* argument_row(const PluginLayout& layout, int position) noexcept
{
    for (int r = 0; r < layout.row_count; ++r) {
        if (layout.rows[r].position == position && layout.rows[r].block < 0) {
            return &layout.rows[r];
        }
    }
    return nullptr;
}

// A whole argument (not a block of RegressorWork) whose row carries words and which the step
// reads as the caller left it: its values run as the words their conversion gives, so a NaN in
// it runs as the number of that word. Arrays that the step writes before it reads them (words
// written, or refilled in doubles before they are converted) never convert the caller's values.
constexpr bool batch_argument_is_converted(const BatchSpec& entry, int position) noexcept
{
    const ArgumentRow* row = argument_row(*entry.plugin->layout, position);
    return row != nullptr && row->carries == Carries::words &&
           !(entry.steps->refilled != nullptr && entry.steps->refilled(position));
}
