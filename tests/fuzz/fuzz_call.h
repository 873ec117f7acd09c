// One mexFunction call of a fuzz target through our MEX layer, with room for one output even
// when none is requested, as a host provides.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mex.h"
#include "mex_layer.h"

// ok: outputs filled (owned); otherwise error holds the text. foreign: what the call raised that
// is not a MEX error (empty if nothing). left_behind: a refused call left arrays alive.
struct Outcome {
    bool ok = false;
    std::string error, foreign;
    bool left_behind = false;
    std::vector<MexArrayPtr> outputs;
};

inline Outcome fuzz_call(int nlhs, const std::vector<const mxArray*>& inputs)
{
    Outcome out;
    std::vector<mxArray*> plhs(static_cast<std::size_t>(nlhs > 0 ? nlhs : 1), nullptr);
    const std::int64_t live_before = mex_layer_live_arrays();
    try {
        mexFunction(nlhs, plhs.data(), static_cast<int>(inputs.size()), const_cast<const mxArray**>(inputs.data()));
        out.ok = true;
    } catch (const MexError& e) {
        out.error = e.what();
    } catch (const std::exception& e) {
        out.foreign = e.what();
    }
    for (mxArray* a : plhs) {
        out.outputs.emplace_back(a);
    }
    // Every check runs before the first output exists: a rejected call leaves nothing behind.
    out.left_behind = !out.ok && mex_layer_live_arrays() != live_before;
    return out;
}
