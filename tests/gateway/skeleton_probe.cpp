// The skeleton test plug-in and the three-array gateway probe.
#include "skeleton_probe.h"

#include "gateway/call_check.h"
#include "gateway/step.h"

namespace {

// Entry k - 1 names argument k, so this order must match both the argument constants and the data
// indices used in probe_step.
constexpr const char* probe_names[PROBE_ARRAYS] = {
    "u_new",  "y_new",  "w_new",  "probe_out", "residual", "u_prev", "y_prev",      "w_prev",
    "e_prev", "u_line", "y_line", "w_line",    "e_line",   "theta",  "StateVector", "RegressorWork"};
// Names for the elements after the common fields: probe_a is element 22 and probe_b element 23,
// counted from 0.
constexpr const char* probe_field_names[PROBE_STATE_COUNT - STATE_COMMON_FIELDS] = {"probe_a", "probe_b"};

struct ProbeEstimator {
    double* probe_out;
    double* residual;
    double* theta;

    // The first ny entries of raw are read here, so a raw entry of 3.0 gives a residual of 0.5 *
    // 3.0 - 1 = 0.5.
    double* estimate(StateFields& f, const RegressorWork& w)
    {
        probe_out[0] = w.normalized[0];
        for (std::int32_t i = 0; i < f.y_channels; ++i) {
            residual[i] = 0.5 * w.raw[i] - 1.0;
        }
        return residual;
    }
    // Reads the position after the step has moved it, so theta shows the order of push and
    // callback.
    void after_push(const StateFields& f) { theta[0] = f.e_position; }
};

// The common part of a plug-in's layout; the probe checks its own arguments by hand.
constexpr PluginLayout probe_layout{nullptr, 0, PROBE_ARRAYS, PROBE_STATE_ARG, PROBE_STATE_COUNT, probe_field_names,
                                    PROBE_WORK_ARG, REGRESSOR_COMMON_BLOCKS, PROBE_RESIDUAL_ARG, 0, "", nullptr};

bool probe_check(const double* const* data, const std::int64_t* counts, CheckMessage& message)
{
    const CallCheckContext c{probe_names, data, counts, &message};
    // check_state_vector fills f, and the later checks take their sizes from it, so it must come
    // first. The && chain stops at the first failure, which leaves that failure's message in
    // place.
    StateFields f{};
    return check_state_vector(c, PROBE_STATE_ARG, PROBE_STATE_COUNT, f, probe_field_names) &&
           check_common_fields(c, f, probe_layout) &&
           check_elements(c, 4, 1, "one probe value") && check_elements(c, 14, 1, "one theta value") &&
           check_elements(c, PROBE_RESIDUAL_ARG, f.y_channels, "y_channels");  // written even when not pushed
}

void probe_step(double* const* data)
{
    const CommonArrays a = common_arrays(data, probe_layout);
    // Arguments count from 1 and data from 0: data[3] is probe_out, data[13] is theta.
    ProbeEstimator e{data[3], data[PROBE_RESIDUAL_ARG - 1], data[13]};
    run_step(a, e);
}

constexpr const char* three_names[3] = {"alpha", "beta", "gamma"};

bool three_check(const double* const* data, const std::int64_t* counts, CheckMessage& message)
{
    const CallCheckContext c{three_names, data, counts, &message};
    return check_elements(c, 1, 1, "one sample");
}

void three_step(double* const* data) { data[0][0] = 2.0 * data[0][0] + 1.0; }

}  // namespace

const PluginSpec skeleton_probe_spec{"probe", PROBE_ARRAYS, probe_names, probe_check, probe_step};
const PluginSpec three_array_probe_spec{"probe3", 3, three_names, three_check, three_step};
