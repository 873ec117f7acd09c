// The arrays a plug-in's step hands to its core: every field of the named struct is the call's
// argument (or block of RegressorWork) that the argument table gives that name, so that a
// binding swapped in a step driver shows here by the field's name.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "estim_a/estim_a_step.h"
#include "estim_b/estim_b_step.h"
#include "estim_c/estim_c_step.h"

namespace {

constexpr std::int32_t N = 5;

// A call's data: every argument an array of its own, longer than any extent at N; the
// StateVector gives N and the estimator fields passed.
struct Call {
    const PluginLayout& layout;
    std::vector<std::vector<double>> arrays;
    std::vector<double*> data;

    Call(const PluginLayout& l, std::initializer_list<std::pair<int, double>> fields)
        : layout(l), arrays(static_cast<std::size_t>(l.array_count), std::vector<double>(16 * N * N, 0.0))
    {
        std::vector<double>& state = arrays[static_cast<std::size_t>(l.state_arg - 1)];
        state[STATE_REGRESSOR_LENGTH] = N;
        for (const auto& [k, v] : fields) state[static_cast<std::size_t>(k)] = v;
        for (std::vector<double>& a : arrays) data.push_back(a.data());
    }

    // The first element of the argument, or block, of this name in the table.
    const double* named(std::string_view name) const
    {
        for (int r = 0; r < layout.row_count; ++r) {
            const ArgumentRow& row = layout.rows[r];
            if (name == row.name) {
                return data[static_cast<std::size_t>(row.position - 1)] + (row.block >= 0 ? row.block * N : 0);
            }
        }
        ADD_FAILURE() << name << " is not in the argument table";
        return nullptr;
    }
};

template <class Arrays>
struct Field {
    const char* name;
    const double* (*of)(const Arrays&);
};

// The field and the argument share the name written here once.
#define FIELD(f) {#f, [](const auto& bound) -> const double* { return bound.f; }}

template <class Arrays>
void expect_bound_by_name(const Call& call, const Arrays& arrays, std::initializer_list<Field<Arrays>> fields)
{
    EXPECT_EQ(arrays.n, N);
    for (const Field<Arrays>& f : fields) {
        EXPECT_EQ(f.of(arrays), call.named(f.name)) << "field " << f.name;
    }
}

TEST(CoreArrays, EstimABindsEveryArrayAndScalarByName)
{
    const Call call(estim_a_layout, {{ESTIM_A_FORGETTING_MODE, -1.0}});
    const EstimAArrays<LnsArithmetic> arrays = estim_a_core_arrays(call.data.data());
    EXPECT_EQ(arrays.forgetting_mode, -1);
    expect_bound_by_name<EstimAArrays<LnsArithmetic>>(
        call, arrays,
        {FIELD(theta), FIELD(ud_upper), FIELD(ud_diag), FIELD(normalized), FIELD(sample_count), FIELD(zeta),
         FIELD(zeta_threshold), FIELD(prior_error), FIELD(lambda), FIELD(lambda_min), FIELD(forgetting_scale),
         FIELD(row_errors), FIELD(weighted_errors), FIELD(partial_sums)});
}

TEST(CoreArrays, EstimBBindsEveryArrayByName)
{
    const Call call(estim_b_layout, {});
    expect_bound_by_name<EstimBArrays<LnsArithmetic>>(
        call, estim_b_core_arrays(call.data.data()),
        {FIELD(lambda), FIELD(factor), FIELD(diag), FIELD(sample_count), FIELD(data_vector), FIELD(pivot_row),
         FIELD(work_row), FIELD(row_weight), FIELD(inv_row_weight), FIELD(rot_c), FIELD(rot_s), FIELD(scaled_factor),
         FIELD(theta)});
}

TEST(CoreArrays, EstimCBindsEveryArrayByName)
{
    const Call call(estim_c_layout, {});
    expect_bound_by_name<EstimCArrays<LnsArithmetic>>(
        call, estim_c_core_arrays(call.data.data()),
        {FIELD(rho), FIELD(rho_comp), FIELD(gamma_root), FIELD(energy_root), FIELD(residual_root), FIELD(theta)});
}

}  // namespace
