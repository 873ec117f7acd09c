// The query form of the batch entries, NAME_run('layout'): the plug-in's argument names in call
// order and the arguments whose values the estimator converts, which are exactly those in which
// a NaN is converted (and so noted by the monitor) at the first step.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "batch_reference.h"
#include "estim_c/estim_c_step.h"
#include "gateway/batch_layout.h"
#include "gateway/mex_gateway.h"
#include "mex_layer.h"
#include "tests/estim_a/estim_a_fixture.h"
#include "tests/estim_b/estim_b_fixture.h"

namespace {

struct Layout {
    std::vector<std::string> arguments;
    std::vector<bool> converted;
};

Layout layout_of(const BatchSpec& entry)
{
    const MexArrayPtr query(mex_layer_string(BATCH_LAYOUT_QUERY));
    const mxArray* prhs[] = {query.get()};
    mxArray* plhs[1] = {};
    gateway_batch_run(1, plhs, 1, prhs, entry);
    const MexArrayPtr answer(plhs[0]);
    Layout l;
    const mxArray* names = mex_layer_field(answer.get(), 0, "arguments");
    EXPECT_EQ(mxGetM(names), 1U);
    for (std::size_t k = 0; k < mxGetN(names); ++k) {
        l.arguments.push_back(mex_layer_text(mex_layer_cell(names, k)));
    }
    l.converted = mex_layer_logicals(mex_layer_field(answer.get(), 0, "converted"));
    return l;
}

int position_of(const Layout& l, const std::string& name)
{
    for (std::size_t k = 0; k < l.arguments.size(); ++k) {
        if (l.arguments[k] == name) return static_cast<int>(k) + 1;
    }
    return 0;
}

TEST(BatchLayout, TheQueryNamesEveryArgumentInCallOrderAndSaysWhichAreConverted)
{
    const BatchSpec* entries[] = {&estim_a_batch, &estim_b_batch, &estim_c_batch};
    for (const BatchSpec* entry : entries) {
        const Layout l = layout_of(*entry);
        ASSERT_EQ(l.arguments.size(), static_cast<std::size_t>(entry->plugin->array_count)) << entry->name;
        ASSERT_EQ(l.converted.size(), l.arguments.size()) << entry->name;
        for (int k = 0; k < entry->plugin->array_count; ++k) {
            EXPECT_EQ(l.arguments[static_cast<std::size_t>(k)], entry->plugin->arg_names[k]) << entry->name << " " << k + 1;
        }
        EXPECT_EQ(position_of(l, "u_new"), ARG_U_NEW) << entry->name;
        EXPECT_EQ(position_of(l, "theta"), entry->theta_arg) << entry->name;
    }
    struct Fact {
        const BatchSpec& entry;
        const char* argument;
        bool converted;
        const char* why;
    };
    const Fact facts[] = {
        {estim_a_batch, "theta", true, "the parameters run as words"},
        {estim_a_batch, "lambda", true, "a scalar setting that runs as a word"},
        {estim_a_batch, "noise_variance", false, "estim_a keeps it in doubles"},
        {estim_a_batch, "StateVector", false, "integers unpacked by the common step"},
        {estim_a_batch, "RegressorWork", false, "its converted blocks are written by the step before they are read"},
        {estim_a_batch, "u_new", false, "a sample the quantizer reads"},
        {estim_b_batch, "data_vector", false, "written as words by the step before it is read"},
        {estim_b_batch, "scaled_factor", true, "the factor runs as words"},
        {estim_c_batch, "sample_count", false, "estim_c counts in doubles"},
        {estim_c_batch, "rho", true, "the lattice coefficients run as words"},
        {estim_c_batch, "data_vector", false, "filled from the regressor before it is converted"},
    };
    for (const Fact& f : facts) {
        const Layout l = layout_of(f.entry);
        const int p = position_of(l, f.argument);
        ASSERT_GT(p, 0) << f.entry.name << " " << f.argument;
        EXPECT_EQ(l.converted[static_cast<std::size_t>(p - 1)], f.converted) << f.entry.name << " " << f.argument << ": " << f.why;
    }
}

TEST(BatchLayout, ANaNInAnyConvertedArgumentIsNotedByTheMonitorAtStepOne)
{
    // estim_c's in test_batch_estim_c.cpp, beside its fixture.
    expect_converted_nans_noted(estim_a_batch, estim_a_arrays(EstimASetup{}), make_record(5, 1, 1, 0, 3));
    expect_converted_nans_noted(estim_b_batch, estim_b_fixture(EstimBConfig{}), make_record(5, 1, 1, 1, 3));
}

TEST(BatchLayout, TheQueryHasOneOutput)
{
    const MexArrayPtr query(mex_layer_string(BATCH_LAYOUT_QUERY));
    const mxArray* prhs[] = {query.get()};
    mxArray* plhs[2] = {};
    const std::int64_t live = mex_layer_live_arrays();
    try {
        gateway_batch_run(2, plhs, 1, prhs, estim_a_batch);
        FAIL() << "two outputs accepted";
    } catch (const MexError& e) {
        EXPECT_EQ(e.identifier, "estim_a_run:argument");
        EXPECT_NE(std::string(e.what()).find("one output"), std::string::npos) << e.what();
    }
    EXPECT_EQ(mex_layer_live_arrays(), live) << "a refused query created arrays";
}

}  // namespace
