// Checks of a call before any output exists, so that a step never reads or writes outside
// the arrays it is given. Each failing check writes one message naming the argument.
#pragma once

#include <cstdint>

#include "gateway/arguments.h"
#include "gateway/plugin.h"
#include "gateway/state.h"

struct CallCheckContext {
    const char* const* arg_names;  // names of arguments 1 .. K
    const double* const* data;     // data[k]: argument k + 1
    const std::int64_t* counts;    // counts[k]: its number of elements
    CheckMessage* message;
};

// Writes "argument <arg> (<name>) " followed by the formatted text; returns false. The host puts
// the plug-in's name in front of the error.
bool check_fail(const CallCheckContext& c, int arg, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// Argument arg (1-based) must hold at least `needed` elements; `why` names what sets the need.
bool check_elements(const CallCheckContext& c, int arg, std::int64_t needed, const char* why);

// The StateVector at argument state_arg: at least `count` elements, none NaN or outside the
// 32-bit range. Fills f as unpack_state would. estimator_names names elements 22 .. count - 1
// in messages ("element 22 (factor_length) ...").
bool check_state_vector(const CallCheckContext& c, int state_arg, int count, StateFields& f,
                        const char* const* estimator_names);

// The common fields (channels, lines, positions, lags, dead time, N against the regressor
// extent) and the element counts of arguments 1 .. 3, 6 .. 13 and RegressorWork. Each refusal
// names the access it prevents: a line read or written outside its array, or a regressor
// entry beyond N.
bool check_common_fields(const CallCheckContext& c, const StateFields& f, const PluginLayout& layout);

// The whole check of a call of a plug-in with this layout: the StateVector, the common fields,
// the smallest N, the plug-in's own fields, then every row of its table.
bool check_plugin_call(const PluginLayout& layout, const char* const* arg_names, const double* const* data,
                       const std::int64_t* counts, CheckMessage& message);
