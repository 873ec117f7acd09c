// The query form of a batch entry, NAME_run('layout'): what a script needs to know of the
// plug-in's call, read from its argument table instead of written again in the script.
#pragma once

#include "gateway/arguments.h"
#include "gateway/batch.h"

inline constexpr const char* BATCH_LAYOUT_QUERY = "layout";

// The fields of the answer, one struct: arguments, the K names in call order (a 1 x K cell);
// converted, a 1 x K logical, true for each argument whose values the estimator converts to its
// arithmetic's values before the update and back after it.
enum BatchLayoutField : int { BATCH_LAYOUT_ARGUMENTS, BATCH_LAYOUT_CONVERTED, BATCH_LAYOUT_FIELD_COUNT };
inline constexpr const char* BATCH_LAYOUT_FIELD_NAMES[BATCH_LAYOUT_FIELD_COUNT] = {"arguments", "converted"};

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
