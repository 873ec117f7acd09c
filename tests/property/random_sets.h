// Random valid array sets of the three plug-ins, and one call through the gateway and our MEX layer.
//
// The sizes follow the argument tables of the plug-ins, written here on their own so that a
// check that asks for more than a valid call needs shows up as a rejected set.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "array_set.h"
#include "gateway/batch.h"
#include "gateway/plugin.h"

enum class Plugin { a, b, c };
inline constexpr Plugin ALL_PLUGINS[] = {Plugin::a, Plugin::b, Plugin::c};

const PluginSpec& plugin_spec(Plugin p);
const BatchSpec& batch_spec(Plugin p);  // the plug-in's batch entry
const char* plugin_name(Plugin p);
int state_vector_arg(Plugin p);  // 1-based argument position of the StateVector

// A valid first call: any layout, differencing, lags (also unequal interleaved ones), more
// regressor entries than assembled, longer lines, any start positions, the estimator's modes
// and periods, arrays longer than needed or of other shapes, and arrays beyond K.
ArraySet random_valid_set(Plugin p, std::mt19937_64& rng);

// The StateVector and sizes of a set, for failure messages.
std::string describe_set(Plugin p, const ArraySet& set);

// Through gateway_copy_and_step with as many outputs as inputs; outputs keep the input shapes.
HarnessResult gateway_call(const PluginSpec& entry, const ArraySet& inputs);

// [arrays..., histories...] = estim_x_run(T, set..., u, y, w) through the batch entry and our
// MEX layer, with every history requested and signals of `samples` samples drawn from `seed`.
// outputs: the K arrays, then the 8 histories.
HarnessResult gateway_batch_call(Plugin p, const ArraySet& set, int samples, unsigned seed);

// Every value of every array compared as bits (NaN payloads and signed zeros included).
bool same_bits(const ArraySet& x, const ArraySet& y);
