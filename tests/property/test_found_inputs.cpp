// Calls that the fuzz targets showed to reach outside their arrays, kept as tests.
#include <gtest/gtest.h>

#include <random>
#include <string>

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

class FoundInputs : public ::testing::TestWithParam<Plugin> {};

// The plug-in takes the set; its batch entry, which puts every sample into u_new, must refuse it.
TEST_P(FoundInputs, BatchEntryRefusesNewSampleArrayShortOfItsChannels)
{
    const Plugin p = GetParam();
    const ArraySet set = set_without_input_line(p);
    const HarnessResult one_step = gateway_call(plugin_spec(p), set);
    ASSERT_TRUE(one_step.ok) << one_step.error << "\n" << describe_set(p, set);
    const HarnessResult record = gateway_batch_call(p, set, 3, 1);
    ASSERT_FALSE(record.ok);
    EXPECT_EQ(record.error.rfind("argument 2 (u_new) has 0 elements, needs u_channels", 0), 0U) << record.error;
    const HarnessResult empty_record = gateway_batch_call(p, set, 0, 1);
    EXPECT_TRUE(empty_record.ok) << "a record of no samples writes nothing: " << empty_record.error;
}

INSTANTIATE_TEST_SUITE_P(Plugins, FoundInputs, ::testing::ValuesIn(ALL_PLUGINS),
                         [](const ::testing::TestParamInfo<Plugin>& param) { return std::string(plugin_name(param.param)); });

}  // namespace
