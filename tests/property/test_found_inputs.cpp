// Calls that the fuzz targets showed to reach outside their arrays, kept as tests.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "gateway/mex_gateway.h"
#include "mex_layer.h"
#include "random_sets.h"

namespace {

// A valid set of p whose input line is switched off (u_length 0, no input lags) while
// u_channels stays above 0, with u_new empty: the plug-in never reads u_new then.
ArraySet set_without_input_line(Plugin p)
{
    std::mt19937_64 rng(77);
    const auto sv = static_cast<std::size_t>(state_vector_arg(p) - 1);
    for (;;) {
        ArraySet set = random_valid_set(p, rng);
        std::vector<double>& state = set[sv];
        if (state[0] < 1.0) {
            continue;
        }
        state[3] = 0.0;   // u_length
        state[4] = 0.0;   // u_position
        state[11] = 0.0;  // u_lags
        set.arrays[0] = {0, 1, {}};
        return set;
    }
}

// [outputs...] = estim_x_run(T, set..., u, y, w) through our MEX layer; the error text or "".
std::string batch_call_error(Plugin p, const ArraySet& set, int samples)
{
    const auto sv = static_cast<std::size_t>(state_vector_arg(p) - 1);
    std::vector<MexArrayPtr> in;
    in.emplace_back(mex_layer_real(1, 1, {double(samples)}));
    for (const ShapedArray& a : set.arrays) {
        const ShapedArray s = array_shape(a);
        in.emplace_back(mex_layer_real(static_cast<mwSize>(s.rows), static_cast<mwSize>(s.cols), s.values));
    }
    for (std::size_t signal = 0; signal < 3; ++signal) {
        const int channels = static_cast<int>(set[sv][signal]);
        in.emplace_back(mex_layer_real(channels > 0 ? samples : 0, channels,
                                       std::vector<double>(static_cast<std::size_t>(samples * channels), 0.5)));
    }
    std::vector<const mxArray*> prhs;
    for (const MexArrayPtr& a : in) {
        prhs.push_back(a.get());
    }
    const int arrays = plugin_spec(p).array_count;
    std::vector<mxArray*> plhs(static_cast<std::size_t>(arrays), nullptr);
    std::string error;
    try {
        gateway_batch_run(arrays, plhs.data(), static_cast<int>(prhs.size()), prhs.data(), batch_spec(p));
    } catch (const MexError& e) {
        error = e.what();
    }
    for (mxArray* a : plhs) {
        mxDestroyArray(a);
    }
    return error;
}

class FoundInputs : public ::testing::TestWithParam<Plugin> {};

// The plug-in takes the set; its batch entry, which puts every sample into u_new, must refuse it.
TEST_P(FoundInputs, BatchEntryRefusesNewSampleArrayShortOfItsChannels)
{
    const Plugin p = GetParam();
    const ArraySet set = set_without_input_line(p);
    const HarnessResult one_step = gateway_call(plugin_spec(p), set);
    ASSERT_TRUE(one_step.ok) << one_step.error << "\n" << describe_set(p, set);
    const std::string error = batch_call_error(p, set, 3);
    EXPECT_EQ(error.rfind("argument 2 (u_new) has 0 elements, needs u_channels", 0), 0U) << error;
    EXPECT_EQ(batch_call_error(p, set, 0), "") << "a record of no samples writes nothing";
}

INSTANTIATE_TEST_SUITE_P(Plugins, FoundInputs, ::testing::ValuesIn(ALL_PLUGINS),
                         [](const ::testing::TestParamInfo<Plugin>& param) { return std::string(plugin_name(param.param)); });

}  // namespace
