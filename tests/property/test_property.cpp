// Random valid configurations of every plug-in: none is rejected, each runs step after step
// with its outputs passed back, and the StateVector moves only as the delay lines and the
// extraction countdown say.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "random_sets.h"

namespace {

constexpr int CONFIGURATIONS = 1000;  // per plug-in
constexpr int STEPS = 6;             // per configuration

// StateVector elements that a step changes.
constexpr int POSITION_ELEMENTS[] = {4, 6, 8, 10};
constexpr int CHANNEL_ELEMENT_OF_LINE[] = {0, 1, 2, 1};  // e_line has y_channels channels
constexpr int EXTRACT_PERIOD = 22, EXTRACT_COUNTDOWN = 23;

bool has_countdown(Plugin p) { return p != Plugin::a; }
std::size_t state_count(Plugin p) { return p == Plugin::c ? 25 : 24; }

// The StateVector after one step, from the one before it.
std::vector<double> expected_state(Plugin p, const std::vector<double>& before)
{
    std::vector<double> s = before;  // spare elements past the fields come back as they were
    for (std::size_t k = 0; k < state_count(p); ++k) {
        s[k] = std::trunc(before[k]);
    }
    for (int line = 0; line < 4; ++line) {
        const double length = s[static_cast<std::size_t>(3 + 2 * line)];
        const double channels = s[static_cast<std::size_t>(CHANNEL_ELEMENT_OF_LINE[line])];
        double& position = s[static_cast<std::size_t>(POSITION_ELEMENTS[line])];
        if (length > 0) {
            position -= channels;
            if (position < 0) {
                position = length - channels;
            }
        }
    }
    if (has_countdown(p) && s[EXTRACT_PERIOD] > 0) {
        double& countdown = s[EXTRACT_COUNTDOWN];
        countdown -= 1;
        if (countdown <= 0) {
            countdown = s[EXTRACT_PERIOD];
        }
    }
    return s;
}

class RandomConfigurations : public ::testing::TestWithParam<Plugin> {};

TEST_P(RandomConfigurations, AreAcceptedAndRunStepAfterStep)
{
    const Plugin p = GetParam();
    const PluginSpec& entry = plugin_spec(p);
    const auto sv = static_cast<std::size_t>(state_vector_arg(p) - 1);
    const auto k_count = static_cast<std::size_t>(entry.array_count);
    std::mt19937_64 rng(0x5eed0000U + static_cast<unsigned>(p));
    for (int config = 0; config < CONFIGURATIONS; ++config) {
        ArraySet set = random_valid_set(p, rng);
        const std::string what = describe_set(p, set);
        for (int step = 0; step < STEPS; ++step) {
            const HarnessResult r = gateway_call(entry, set);
            ASSERT_TRUE(r.ok) << "configuration " << config << ", step " << step << ": " << r.error << "\n" << what;
            ASSERT_EQ(r.outputs[sv], expected_state(p, set[sv])) << "configuration " << config << ", step " << step
                                                                   << "\n" << what;
            // The newest samples come back as given, also through differencing.
            for (std::size_t k = 0; k < 3; ++k) {
                ASSERT_EQ(r.outputs[k], set[k]) << "argument " << k + 1 << ", " << what;
            }
            for (std::size_t k = k_count; k < set.size(); ++k) {
                ASSERT_EQ(r.outputs[k], set[k]) << "argument " << k + 1 << " beyond K, " << what;
            }
            set = r.outputs;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Plugins, RandomConfigurations, ::testing::ValuesIn(ALL_PLUGINS),
                         [](const ::testing::TestParamInfo<Plugin>& param) { return std::string(plugin_name(param.param)); });

}  // namespace
