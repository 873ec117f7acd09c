// The arguments of a plug-in call: the positions every plug-in shares, and the table in which
// each plug-in lists its own arguments, what they carry and how many elements they need. The
// same table drives the conversions of a step, the element checks of a call and their messages.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>

#include "gateway/plugin.h"
#include "gateway/state.h"

struct CallCheckContext;

// 1-based positions of the arguments that come first in every plug-in's call.
enum CommonArg : int {
    ARG_U_NEW = 1,
    ARG_Y_NEW,
    ARG_W_NEW,
    ARG_PRIOR_ERROR,
    ARG_POSTERIOR_ERROR,
    ARG_U_PREV,
    ARG_Y_PREV,
    ARG_W_PREV,
    ARG_E_PREV,
    ARG_U_LINE,
    ARG_Y_LINE,
    ARG_W_LINE,
    ARG_E_LINE,
    COMMON_ARG_COUNT = ARG_E_LINE
};

inline constexpr const char* COMMON_ARG_NAMES[COMMON_ARG_COUNT] = {
    "u_new",  "y_new",  "w_new",  "prior_error", "posterior_error", "u_prev", "y_prev",
    "w_prev", "e_prev", "u_line", "y_line",      "w_line",          "e_line"};

constexpr const char* common_arg_name(int position) noexcept { return COMMON_ARG_NAMES[position - 1]; }

// The array at a 1-based argument position of a call's data pointers.
inline double* arg(double* const* data, int position) noexcept { return data[position - 1]; }

// What an argument carries through a step.
enum class Carries : std::uint8_t {
    values,         // doubles, read and written as doubles
    words,          // LNS words while the estimator runs: converted to words before it, back after it
    words_written,  // LNS words that the step writes and leaves as words
    state_vector,   // the StateVector, unpacked and packed by the common step
    regressor_work  // RegressorWork: the common blocks, then the estimator's own
};

// How many elements an argument needs, from the StateVector fields.
enum class Extent : std::uint8_t {
    scalar,         // 1
    y_channels,     // y_channels
    n,              // N = regressor_length
    square,         // N * N
    packed_factor,  // N(N - 1)/2
    state_vector,   // the plug-in's StateVector elements
    work_blocks     // the plug-in's RegressorWork blocks of N
};

// One row of a plug-in's table: an argument of its own (positions 14 and up), or the common
// prior_error and posterior_error, whose use differs between the plug-ins. A row with block >= 0
// stands for that block of RegressorWork (N elements) and takes part in the conversions only.
struct ArgumentRow {
    int position;
    const char* name;
    Carries carries;
    Extent extent;
    int block = -1;
};

// A plug-in's call as the gateway sees it: the table, where its StateVector and RegressorWork
// are, the names of its own StateVector elements, and the smallest N its estimator works with.
struct PluginLayout {
    const ArgumentRow* rows;
    int row_count;
    int array_count;                           // K
    int state_arg, state_count;                // the StateVector and its elements, 22 .. 25
    const char* const* estimator_field_names;  // elements 22 .. state_count - 1
    int work_arg, work_blocks;
    int residual_arg;                          // whose first y_channels elements go into e_line; 0: none
    std::int32_t min_regressor_length;
    const char* min_regressor_reason;          // why, for the message
    // Checks of the plug-in's own fields beyond the table (null: none); f passed the common checks.
    bool (*check_fields)(const CallCheckContext& c, const StateFields& f);
};

// Elements that an argument of extent e needs under the fields f.
constexpr std::int64_t extent_elements(const PluginLayout& layout, Extent e, const StateFields& f) noexcept
{
    const std::int64_t n = f.regressor_length;
    switch (e) {
    case Extent::scalar:
        return 1;
    case Extent::y_channels:
        return f.y_channels;
    case Extent::n:
        return n;
    case Extent::square:
        return n * n;
    case Extent::packed_factor:
        return n * (n - 1) / 2;
    case Extent::state_vector:
        return layout.state_count;
    case Extent::work_blocks:
        return layout.work_blocks * n;
    }
    return 0;
}

// How an extent reads in a message: "needs <text> = <elements>" (a scalar: "needs 1").
constexpr const char* extent_text(Extent e) noexcept
{
    switch (e) {
    case Extent::scalar:
        return "a scalar";
    case Extent::y_channels:
        return "y_channels";
    case Extent::n:
        return "N = regressor_length";
    case Extent::square:
        return "N * N";
    case Extent::packed_factor:
        return "N(N-1)/2";
    case Extent::state_vector:
        return "the StateVector elements";
    case Extent::work_blocks:
        return "blocks of N";
    }
    return "";
}

// The K names in argument order: the common ones, then those of the table's rows.
template <int K>
constexpr std::array<const char*, K> argument_names(const ArgumentRow* rows, int row_count)
{
    std::array<const char*, K> names{};
    for (int k = 0; k < COMMON_ARG_COUNT; ++k) {
        names[k] = COMMON_ARG_NAMES[k];
    }
    for (int r = 0; r < row_count; ++r) {
        if (rows[r].block < 0 && rows[r].position > COMMON_ARG_COUNT) {
            names[rows[r].position - 1] = rows[r].name;
        }
    }
    return names;
}

// Every position from 14 to K named by exactly one row, no row outside 1 .. K, and the rows of
// common positions under their common names.
template <int K>
constexpr bool table_is_complete(const ArgumentRow* rows, int row_count)
{
    for (int p = COMMON_ARG_COUNT + 1; p <= K; ++p) {
        int named = 0;
        for (int r = 0; r < row_count; ++r) {
            named += rows[r].block < 0 && rows[r].position == p ? 1 : 0;
        }
        if (named != 1) {
            return false;
        }
    }
    for (int r = 0; r < row_count; ++r) {
        const ArgumentRow& row = rows[r];
        if (row.position < 1 || row.position > K) {
            return false;
        }
        if (row.block < 0 && row.position <= COMMON_ARG_COUNT &&
            std::string_view(row.name) != common_arg_name(row.position)) {
            return false;
        }
    }
    return true;
}

// The row of the table that bears a name, found while compiling: the drivers bind the arrays
// of their cores by name with it, and a name that the table lacks does not compile.
template <std::size_t R>
consteval int row_named(const ArgumentRow (&rows)[R], std::string_view name)
{
    for (std::size_t r = 0; r < R; ++r) {
        if (name == rows[r].name) {
            return static_cast<int>(r);
        }
    }
    throw "no row of the table bears this name";
}

// Calls convert(array, count) for every argument (or RegressorWork block) of the table rows
// that carries words, in table order: the same list for the conversion to words and back.
// The table is a template argument so that the walk compiles to the plain list of calls.
template <const auto& rows, class Convert>
void for_each_word_array(const PluginLayout& layout, double* const* data, const StateFields& f, Convert convert)
{
    [&]<std::size_t... r>(std::index_sequence<r...>) {
        (
            [&] {
                constexpr ArgumentRow row = rows[r];
                if constexpr (row.carries == Carries::words) {
                    double* a = arg(data, row.position);
                    if constexpr (row.block >= 0) {
                        a += static_cast<std::int64_t>(row.block) * f.regressor_length;
                    }
                    convert(a, extent_elements(layout, row.extent, f));
                }
            }(),
            ...);
    }(std::make_index_sequence<std::size(rows)>{});
}
