/*
 * Turns an EstimASetup into the complete array set of one estim_a call, runs the step on it and
 * reads results back. All sizes follow from the channels, lags and extra entries, and the same
 * numbers go into the StateVector, so lengths and contents agree. Arrays are found by position
 * alone: the order in which they are added has to match EstimAIndex. The step writes into the set
 * it is given, so calling it repeatedly carries the estimator's state from one sample to the next.
 */
#include "tests/estim_a/estim_a_fixture.h"

#include "lns/lns_convert.h"

int estim_a_entries(const EstimASetup& s)
{
    // The default setup gives 1 + 2 + 2 + 0 + 0 = 5 entries.
    return s.y_channels + s.u_lags * s.u_channels + s.y_lags * s.y_channels + s.w_lags * s.w_channels +
           s.e_lags * s.y_channels;
}

int estim_a_n(const EstimASetup& s) { return estim_a_entries(s) + s.extra_entries; }

ArraySet estim_a_arrays(const EstimASetup& s)
{
    const int n = estim_a_n(s);
    const int nu = s.u_channels, ny = s.y_channels, nw = s.w_channels;
    // Lengths count elements, not blocks: the default input line has (1 + 2 + 0) * 1 = 3.
    const int u_length = (s.u_delay + s.u_lags + s.extra_blocks) * nu;
    const int y_length = (1 + s.y_lags + s.extra_blocks) * ny;
    // Without lags the line stays empty even if extra_blocks is set, and its position below is
    // then 0 too.
    const int w_length = s.w_lags > 0 ? (s.w_lags + s.extra_blocks) * nw : 0;
    const int e_length = s.e_lags > 0 ? (s.e_lags + s.extra_blocks) * ny : 0;
    // A negative count is taken as zero, since the cast to size_t would turn it into a huge
    // length.
    auto zeros = [](int count) { return std::vector<double>(static_cast<std::size_t>(count > 0 ? count : 0), 0.0); };

    ArraySet set;
    set.add(zeros(nu));           // u_new
    set.add(zeros(ny));           // y_new
    set.add(zeros(nw));           // w_new
    set.add(zeros(1));            // prior_error
    set.add(zeros(ny));           // posterior_error
    set.add(zeros(nu));           // u_prev .. e_prev
    set.add(zeros(ny));
    set.add(zeros(nw));
    set.add(zeros(ny));
    set.add(zeros(u_length));     // u_line .. e_line
    set.add(zeros(y_length));
    set.add(zeros(w_length));
    set.add(zeros(e_length));
    set.add(zeros(n));            // theta
    std::vector<double> d(static_cast<std::size_t>(n), s.d_parameter);
    d[0] = s.d_output;
    set.add(d);                   // ud_diag
    set.add(zeros(n * (n - 1) / 2));
    set.add({s.noise_variance});
    set.add({s.sample_count});
    set.add({s.lambda});
    set.add({s.lambda_min});
    set.add({s.forgetting_scale});
    set.add({0.0});               // zeta
    set.add({s.zeta_threshold});

    const int p = s.position_block;
    // The order is fixed by EstimAFixtureField: n lands at element 21, the factor length at 22 and
    // the mode at 23, which the four zeros before n make come out right. Line positions are in
    // elements, so block 2 of a two-channel line starts at 4.
    set.add({static_cast<double>(nu), static_cast<double>(ny), static_cast<double>(nw),
             static_cast<double>(u_length), static_cast<double>(p * nu),
             static_cast<double>(y_length), static_cast<double>(p * ny),
             static_cast<double>(w_length), static_cast<double>(w_length > 0 ? p * nw : 0),
             static_cast<double>(e_length), static_cast<double>(e_length > 0 ? p * ny : 0),
             static_cast<double>(s.u_lags), static_cast<double>(s.y_lags), static_cast<double>(s.w_lags),
             static_cast<double>(s.e_lags), static_cast<double>(s.u_delay), static_cast<double>(s.interleave),
             0.0, 0.0, 0.0, 0.0, static_cast<double>(n),
             static_cast<double>(n * (n - 1) / 2), static_cast<double>(s.forgetting_mode)});

    // RegressorWork: raw, codes, normalized, scales, widths, then the estimator's three blocks.
    std::vector<double> work(static_cast<std::size_t>(8 * n), 0.0);
    // Block 3 of the work array holds the scales; for n = 5 it covers elements 15 to 19.
    auto scale_at = [&](int entry) -> double& { return work[static_cast<std::size_t>(3 * n + entry)]; };
    // e runs on through all the loops, so their order must be the entry order of the regressor.
    // The defaults give 4, 2, 2, 4, 4; extra entries at the end get scale 1.
    int e = 0;
    for (int i = 0; i < ny; ++i) scale_at(e++) = s.y_scale;
    for (int i = 0; i < s.u_lags * nu; ++i) scale_at(e++) = s.u_scale;
    for (int i = 0; i < s.y_lags * ny; ++i) scale_at(e++) = s.y_scale;
    for (int i = 0; i < s.w_lags * nw; ++i) scale_at(e++) = s.w_scale;
    for (int i = 0; i < s.e_lags * ny; ++i) scale_at(e++) = s.e_scale;
    while (e < n) scale_at(e++) = 1.0;
    for (int i = 0; i < n; ++i) work[static_cast<std::size_t>(4 * n + i)] = s.width;
    set.add(work);
    return set;
}

void estim_a_step_in_place(ArraySet& set)
{
    // These pointers hold only while no array of the set is resized.
    std::vector<double*> data(set.size());
    for (std::size_t k = 0; k < set.size(); ++k) {
        data[k] = set[k].data();
    }
    estim_a_step(data.data());
}

std::vector<double> estim_a_block(const ArraySet& set, int block)
{
    // n is read from the set itself, so a test that changes regressor_length also moves where the
    // blocks are looked for.
    const auto n = static_cast<std::ptrdiff_t>(set[IX_STATE_VECTOR][SV_REGRESSOR_LENGTH]);
    const auto begin = set[IX_REGRESSOR_WORK].begin() + block * n;
    return {begin, begin + n};
}

double lns_value(double x)
{
    double w = 0.0, v = 0.0;
    lns_from_double(&x, 1, &w, nullptr);
    lns_to_double(&w, 1, &v);
    return v;
}
