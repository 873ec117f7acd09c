// Random valid array sets for the property, determinism and thread tests.
#include "random_sets.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "estim_a/estim_a_step.h"
#include "estim_b/estim_b_step.h"
#include "estim_c/estim_c_step.h"
#include "gateway/mex_gateway.h"
#include "mex_layer.h"

namespace {

using Rng = std::mt19937_64;

// Both ends are included, so uniform_int(rng, 0, 2) can index a table of three entries. Each
// helper draws from the generator it is given, so adding, removing or reordering draws changes the
// later sets of a fixed seed.
int uniform_int(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
double uniform(Rng& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
bool chance(Rng& rng, double p) { return std::bernoulli_distribution(p)(rng); }

// A count of zero or less gives an empty vector. Callers rely on it: w_channels may be negative
// here, and -3 must become an array of no elements, not a huge size_t.
std::vector<double> random_values(Rng& rng, std::int64_t count, double lo, double hi)
{
    std::vector<double> v(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    for (double& x : v) {
        x = uniform(rng, lo, hi);
    }
    return v;
}

// The common StateVector fields, chosen within the ranges a caller must keep.
struct Common {
    // Lengths and positions count elements, not blocks. A line that is switched on has a length
    // and a position that are whole multiples of its channel count.
    int nu, ny, nw;
    int u_lags, y_lags, w_lags, e_lags, u_delay, interleave;
    int difference[4];
    int length[4], position[4];  // u, y, w, e
    int n;
};

// Half the draws are 0; the rest are 1, -1 or 7, so that a flag is tried with nonzero values other
// than 1.
int nonzero_flag(Rng& rng)
{
    static constexpr int flags[] = {1, -1, 7};
    return chance(rng, 0.5) ? 0 : flags[uniform_int(rng, 0, 2)];
}

// Entries the interleaved or grouped layout writes up to, from the fields alone.
int regressor_extent(const Common& c)
{
    // A group with a zero or negative lag count adds nothing, so negative lags cannot shrink the
    // sum.
    const auto group = [](int lags, int channels) { return lags > 0 ? lags * channels : 0; };
    const int entries = c.ny + group(c.u_lags, c.nu) + group(c.y_lags, c.ny) + group(c.w_lags, c.nw) +
                        group(c.e_lags, c.ny);
    if (c.interleave == 0) {
        return entries;
    }
    // Interleaved, one lag of u is followed by one lag of y, and a group without lags takes no
    // room in the stride. Unequal lag counts leave gaps, so the last entry can lie past the plain
    // sum. With ny 1, nu 2, u_lags 3, y_lags 1 and no w or e lags, the stride is 3, u_end is 1 + 2
    // * 3 + 2 = 9 and y_end is 4, while entries is 8; the extent is 9.
    const int pair_u = c.u_lags > 0 ? c.nu : 0;
    const int stride = pair_u + (c.y_lags > 0 ? c.ny : 0);
    const int u_end = c.u_lags > 0 ? c.ny + (c.u_lags - 1) * stride + c.nu : 0;
    const int y_end = c.y_lags > 0 ? c.ny + pair_u + (c.y_lags - 1) * stride + c.ny : 0;
    return std::max({entries, u_end, y_end});
}

// A line of `blocks_needed` blocks at least; a line that no group reads may be switched off.
void choose_line(Rng& rng, Common& c, int line, int channels, int blocks_needed)
{
    // A line without channels is always switched off, since no whole block could be formed. A line
    // that has channels but no reader is still kept in 60 % of the draws, so pushing without
    // gathering is covered too.
    if (channels <= 0 || (blocks_needed <= 0 && chance(rng, 0.4))) {
        c.length[line] = chance(rng, 0.7) ? 0 : -uniform_int(rng, 1, 5);  // never pushed
        c.position[line] = 0;
        return;
    }
    // Half the lines get one to three blocks more than needed. The lower bound of 1 matters when
    // blocks_needed is zero or negative, because the position draw below needs at least one block.
    const int blocks = std::max(blocks_needed + (chance(rng, 0.5) ? 0 : uniform_int(rng, 1, 3)), 1);
    c.length[line] = blocks * channels;
    // The start is a block boundary inside the line: 3 blocks of 2 channels give length 6 and
    // position 0, 2 or 4. A step moves the position down by one block and wraps to length -
    // channels, so another start would never line up with the blocks.
    c.position[line] = uniform_int(rng, 0, blocks - 1) * channels;
}

// Draws channels and lags first, then bends some of them into odd values, and only then sizes the
// lines and n, which are derived from the final values. Moving a change of lags or dead time below
// the choose_line calls would leave lines too short for what is gathered.
Common random_common(Rng& rng, Plugin p, int n_min)
{
    Common c{};
    c.nu = uniform_int(rng, 0, 3);
    c.ny = p == Plugin::c ? 1 : uniform_int(rng, 1, 3);
    c.nw = uniform_int(rng, 0, 2);
    c.u_lags = c.nu > 0 ? uniform_int(rng, 0, 4) : 0;
    c.y_lags = uniform_int(rng, 0, 4);
    c.w_lags = c.nw > 0 ? uniform_int(rng, 0, 3) : 0;
    c.e_lags = uniform_int(rng, 0, 3);
    c.u_delay = uniform_int(rng, 0, 3);
    // The odd calls that run too: a negative lag count gathers nothing, a dead time of -1 starts
    // at u_position, a dead time without an input group is never read, and a line that is
    // neither pushed nor gathered may have a negative channel count.
    for (int* lags : {&c.u_lags, &c.y_lags, &c.w_lags, &c.e_lags}) {
        if (chance(rng, 0.08)) {
            *lags = -uniform_int(rng, 1, 3);
        }
    }
    // A dead time of -1 is limited to sets that have input lags. The wide range in the other
    // branch is possible because the u line below is sized from u_delay only when u_lags is above
    // zero.
    if (c.u_lags > 0 && chance(rng, 0.15)) {
        c.u_delay = -1;
    } else if (c.u_lags <= 0 && chance(rng, 0.3)) {
        c.u_delay = uniform_int(rng, -1000000, 1000000);
    }
    // The lag count is redrawn as 0 to -2 together with the negative channel count, so no w group
    // is gathered and choose_line switches the line off.
    if (c.nw == 0 && chance(rng, 0.3)) {
        c.nw = -uniform_int(rng, 1, 3);
        c.w_lags = -uniform_int(rng, 0, 2);
    }
    c.interleave = chance(rng, 0.5) ? 0 : (chance(rng, 0.8) ? 1 : 5);
    for (int& d : c.difference) {
        d = nonzero_flag(rng);
    }
    // The line must reach back over the dead time and the lags: u_delay 2 with u_lags 3 needs 5
    // blocks. With u_delay -1 and u_lags 1 the sum is 0, which is raised to one block.
    choose_line(rng, c, 0, c.nu, c.u_lags > 0 ? std::max(c.u_delay + c.u_lags, 1) : 0);
    // One block is asked for beyond the y lags, so blocks_needed is at least 1 and, with ny at
    // least 1, the y line is never switched off.
    choose_line(rng, c, 1, c.ny, 1 + std::max(c.y_lags, 0));
    choose_line(rng, c, 2, c.nw, c.w_lags);
    choose_line(rng, c, 3, c.ny, c.e_lags);
    const int extra = chance(rng, 0.6) ? 0 : uniform_int(rng, 1, 4);
    // Spare regressor entries are added in 40 % of the sets. n_min is applied last, so it holds
    // for small layouts as well.
    c.n = std::max(regressor_extent(c) + extra, n_min);
    return c;
}

// The order is fixed by position: channel counts at 0 to 2, length and position pairs at 3 to 10,
// lags at 11 to 14, then u_delay, interleave, four differencing flags and n at 21. The estimators
// append their own fields from index 22, and the tests address elements by these indices.
std::vector<double> common_state(const Common& c)
{
    return {double(c.nu), double(c.ny), double(c.nw),
            double(c.length[0]), double(c.position[0]), double(c.length[1]), double(c.position[1]),
            double(c.length[2]), double(c.position[2]), double(c.length[3]), double(c.position[3]),
            double(c.u_lags), double(c.y_lags), double(c.w_lags), double(c.e_lags),
            double(c.u_delay), double(c.interleave),
            double(c.difference[0]), double(c.difference[1]), double(c.difference[2]), double(c.difference[3]),
            double(c.n)};
}

// Blocks raw .. widths, then `extra_blocks` blocks of the estimator; the caller sets scales and widths.
std::vector<double> regressor_work(Rng& rng, int n, int extra_blocks)
{
    const auto un = static_cast<std::size_t>(n);
    // The whole work array is filled first, then blocks 3 and 4 are overwritten below. With n = 4
    // these are elements 12 to 15 and 16 to 19.
    std::vector<double> w = random_values(rng, static_cast<std::int64_t>(5 + extra_blocks) * n, -1.0, 1.0);
    for (std::size_t i = 0; i < un; ++i) {
        const double r = uniform(rng, 0.0, 1.0);
        // Three quarters of the scales are positive, 15 % are exactly zero and 10 % are negative.
        w[3 * un + i] = r < 0.75 ? uniform(rng, 0.25, 8.0) : (r < 0.9 ? 0.0 : -uniform(rng, 0.1, 3.0));
        const double b = uniform(rng, 0.0, 1.0);
        // Widths are mostly whole numbers from 1 to 14; the rest are fractions or whole numbers
        // from -3 to 17, past both ends of the usual range.
        w[4 * un + i] = b < 0.8 ? uniform_int(rng, 1, 14) : (b < 0.9 ? uniform(rng, 0.0, 16.0) : uniform_int(rng, -3, 17));
    }
    return w;
}

// The arguments 1 .. 13 that every plug-in has: samples, errors, differencing memories, lines.
void add_common_arrays(Rng& rng, ArraySet& a, const Common& c, int residual_count)
{
    a.add(random_values(rng, c.nu, -3.0, 3.0));
    a.add(random_values(rng, c.ny, -3.0, 3.0));
    a.add(random_values(rng, c.nw, -3.0, 3.0));
    a.add(random_values(rng, 1, -0.5, 0.5));               // prior_error
    a.add(random_values(rng, residual_count, -0.5, 0.5));  // posterior_error
    a.add(random_values(rng, c.nu, -3.0, 3.0));
    a.add(random_values(rng, c.ny, -3.0, 3.0));
    a.add(random_values(rng, c.nw, -3.0, 3.0));
    a.add(random_values(rng, residual_count, -0.5, 0.5));  // e_prev
    for (const int length : c.length) {
        // A switched-off line may have a negative length in the StateVector; its array is then
        // simply empty.
        a.add(random_values(rng, std::max(length, 0), -3.0, 3.0));
    }
}

ArraySet estim_a_set(Rng& rng)
{
    // At least two regressor entries are asked for, so the triangular factor has an element: n = 2
    // gives 1, n = 4 gives 6, the count strictly above the diagonal.
    const Common c = random_common(rng, Plugin::a, 2);
    const int n = c.n;
    const int factor = n * (n - 1) / 2;
    static constexpr int modes[] = {-4, -1, 0, 1, 3};
    ArraySet a;
    add_common_arrays(rng, a, c, c.ny);
    a.add(random_values(rng, n, -0.5, 0.5));                  // theta
    a.add(random_values(rng, n, 0.5, 1000.0));                // ud_diag
    a.add(random_values(rng, factor, -0.2, 0.2));             // ud_upper
    a.add({uniform(rng, 0.0, 2.0)});                          // noise_variance
    a.add({chance(rng, 0.5) ? 0.0 : uniform(rng, 0.0, 60.0)}); // sample_count
    a.add({uniform(rng, 0.9, 1.0)});                          // lambda
    a.add({uniform(rng, 0.8, 0.99)});                         // lambda_min
    a.add({uniform(rng, 1.0, 1000.0)});                       // forgetting_scale
    a.add({0.0});                                             // zeta
    a.add({chance(rng, 0.5) ? 0.0 : uniform(rng, 0.0, 1e-3)}); // zeta_threshold
    std::vector<double> state = common_state(c);
    // The factor's element count and the mode become StateVector elements 22 and 23. The count has
    // to agree with the ud_upper array added above.
    state.push_back(factor);
    state.push_back(modes[uniform_int(rng, 0, 4)]);
    a.add(state);
    a.add(regressor_work(rng, n, 3));
    return a;
}

ArraySet estim_b_set(Rng& rng)
{
    const Common c = random_common(rng, Plugin::b, 2);
    const int n = c.n;
    ArraySet a;
    add_common_arrays(rng, a, c, c.ny);
    a.add(random_values(rng, n, -0.5, 0.5));                   // theta
    a.add({uniform(rng, 0.0, 2.0)});                           // noise_variance
    a.add({chance(rng, 0.5) ? 0.0 : uniform(rng, 0.0, 60.0)});  // sample_count
    a.add({uniform(rng, 0.9, 1.0)});                           // lambda
    a.add(n, n, random_values(rng, n * n, -0.3, 0.3));         // scaled_factor
    // One set in five starts with an all-zero diagonal; the others stay at or above 1e-3.
    a.add(chance(rng, 0.2) ? std::vector<double>(n, 0.0) : random_values(rng, n, 1e-3, 2.0));  // diag
    for (int k = 0; k < 3; ++k) {
        a.add(random_values(rng, n, -1.0, 1.0));  // data_vector, pivot_row, inv_row_weight
    }
    std::vector<double> state = common_state(c);
    // Zero and negative periods are included, as are countdowns that are already run out or longer
    // than the period. The property test expects the countdown to stay put when the period is not
    // positive.
    state.push_back(uniform_int(rng, -1, 5));  // extract_period
    state.push_back(uniform_int(rng, -2, 6));  // extract_countdown
    a.add(state);
    a.add(regressor_work(rng, n, 0));
    a.add({uniform(rng, -1.0, 1.0)});                    // spare scalar
    a.add(n, n, random_values(rng, n * n, -0.3, 0.3));   // factor
    for (int k = 0; k < 5; ++k) {
        a.add(random_values(rng, n, -1.0, 1.0));  // spare vector, rot_s, rot_c, work_row, row_weight
    }
    return a;
}

ArraySet estim_c_set(Rng& rng)
{
    // A single regressor entry is allowed here, so the n by n arrays can shrink to one element.
    const Common c = random_common(rng, Plugin::c, 1);
    const int n = c.n;
    static constexpr int selects[] = {0, 1, 2, -1};
    ArraySet a;
    add_common_arrays(rng, a, c, 1);
    a.add(random_values(rng, n, -0.5, 0.5));                   // theta
    a.add({uniform(rng, 0.0, 2.0)});                           // noise_variance
    a.add({chance(rng, 0.5) ? 0.0 : uniform(rng, 0.0, 60.0)});  // sample_count
    a.add({uniform(rng, 0.9, 1.0)});                           // lambda
    a.add(n, n, random_values(rng, n * n, -0.5, 0.5));         // rho
    a.add(random_values(rng, n, -1.0, 1.0));                   // data_vector
    a.add(random_values(rng, n, 1e-3, 2.0));                   // energy, above zero
    a.add(n, n, random_values(rng, n * n, 0.0, 1.0));          // rho_comp
    a.add(random_values(rng, n, 0.0, 1.0));                    // energy_root
    a.add(n, n, random_values(rng, n * n, 0.0, 1.0));          // residual_root
    a.add(random_values(rng, n, 0.0, 1.0));                    // gamma_root
    std::vector<double> state = common_state(c);
    state.push_back(uniform_int(rng, -1, 5));  // extract_period
    state.push_back(uniform_int(rng, -2, 6));  // extract_countdown
    // This estimator has a third field of its own, which makes its StateVector 25 elements long
    // instead of 24.
    state.push_back(selects[uniform_int(rng, 0, 3)]);
    a.add(state);
    a.add(regressor_work(rng, n, 0));
    return a;
}

// Only element counts matter: some arrays become rows or get spare elements; some sets get
// arrays beyond K, which come back as copies.
void vary_shapes(Rng& rng, ArraySet& a)
{
    for (ShapedArray& s : a.arrays) {
        // Appending elements turns the array into one column, so a 3 by 3 matrix with two spare
        // values becomes 11 by 1. The original values keep their places at the front.
        if (chance(rng, 0.1)) {
            const int more = uniform_int(rng, 1, 3);
            for (int k = 0; k < more; ++k) {
                s.values.push_back(uniform(rng, -1.0, 1.0));
            }
            s.rows = static_cast<std::uint32_t>(s.values.size());
            s.cols = 1;
        }
        // This also sees columns made just above. Swapping the counts is enough, since a row and a
        // column store their values in the same order.
        if (s.cols == 1 && chance(rng, 0.2)) {
            s.cols = s.rows;
            s.rows = 1;
        }
    }
    if (chance(rng, 0.1)) {
        const int extra = uniform_int(rng, 1, 3);
        for (int k = 0; k < extra; ++k) {
            a.add(random_values(rng, uniform_int(rng, 0, 4), -9.0, 9.0));
        }
    }
}

}  // namespace

// The last enumerator leaves the switch and is served by the final return, so each path returns a
// reference. Without a default label, compilers can warn when an enumerator is added but not
// handled.
const PluginSpec& plugin_spec(Plugin p)
{
    switch (p) {
    case Plugin::a: return estim_a_plugin;
    case Plugin::b: return estim_b_plugin;
    case Plugin::c: break;
    }
    return estim_c_plugin;
}

const BatchSpec& batch_spec(Plugin p)
{
    switch (p) {
    case Plugin::a: return estim_a_batch;
    case Plugin::b: return estim_b_batch;
    case Plugin::c: break;
    }
    return estim_c_batch;
}

const char* plugin_name(Plugin p) { return plugin_spec(p).name; }

// The numbers must match the add order in the set builders: 13 common arrays, then the estimator's
// arrays up to the StateVector, for example 10 of them before position 24. Callers subtract 1 to
// index a set.
int state_vector_arg(Plugin p)
{
    switch (p) {
    case Plugin::a: return 24;
    case Plugin::b: return 23;
    case Plugin::c: break;
    }
    return 25;
}

// Shapes are varied after the set is complete, because the builders' sizes are minimum sizes. The
// caller's generator moves on, so repeated calls give a sequence of different sets.
ArraySet random_valid_set(Plugin p, std::mt19937_64& rng)
{
    ArraySet a = p == Plugin::a ? estim_a_set(rng) : (p == Plugin::b ? estim_b_set(rng) : estim_c_set(rng));
    vary_shapes(rng, a);
    return a;
}

std::string describe_set(Plugin p, const ArraySet& set)
{
    std::ostringstream out;
    out << plugin_name(p) << " StateVector [";
    for (const double v : set[static_cast<std::size_t>(state_vector_arg(p) - 1)]) {
        out << ' ' << v;
    }
    out << " ], element counts [";
    for (const ShapedArray& a : set.arrays) {
        out << ' ' << a.values.size();
    }
    out << " ]";
    return out.str();
}

HarnessResult gateway_call(const PluginSpec& entry, const ArraySet& inputs)
{
    // `in` owns the input arrays and prhs only borrows them, so `in` must outlive the gateway
    // call.
    std::vector<MexArrayPtr> in;
    std::vector<const mxArray*> prhs;
    for (const ShapedArray& given : inputs.arrays) {
        const ShapedArray a = array_shape(given);
        in.emplace_back(mex_layer_real(static_cast<mwSize>(a.rows), static_cast<mwSize>(a.cols), a.values));
        prhs.push_back(in.back().get());
    }
    // One slot is kept even for an empty set, as a MEX host also provides plhs[0] when no output
    // is requested.
    std::vector<mxArray*> plhs(std::max<std::size_t>(prhs.size(), 1), nullptr);
    const int count = static_cast<int>(prhs.size());
    HarnessResult r;
    // A MexError becomes a failed result carrying its message, which lets tests inspect a
    // rejection; other exceptions pass through.
    try {
        gateway_copy_and_step(count, plhs.data(), count, prhs.data(), entry);
        r.ok = true;
    } catch (const MexError& e) {
        r.error = e.what();
    }
    // Each slot is handed to an owner even after a failure, so outputs created before the error do
    // not leak. Values are copied out only on success.
    for (std::size_t k = 0; k < prhs.size(); ++k) {
        MexArrayPtr owned(plhs[k]);
        if (r.ok) {
            r.outputs.add(static_cast<std::uint32_t>(mxGetM(owned.get())), static_cast<std::uint32_t>(mxGetN(owned.get())),
                          mex_layer_values(owned.get()));
        }
    }
    return r;
}

HarnessResult gateway_batch_call(Plugin p, const ArraySet& set, int samples, unsigned seed)
{
    const auto sv = static_cast<std::size_t>(state_vector_arg(p) - 1);
    Rng rng(seed);
    std::vector<MexArrayPtr> in;
    in.emplace_back(mex_layer_real(1, 1, {double(samples)}));
    // Stopping at K matters because the signals follow directly: an extra array passed here would
    // take the place of u.
    for (std::size_t k = 0; k < static_cast<std::size_t>(plugin_spec(p).array_count); ++k) {  // K exactly
        const ShapedArray a = array_shape(set.arrays[k]);
        in.emplace_back(mex_layer_real(static_cast<mwSize>(a.rows), static_cast<mwSize>(a.cols), a.values));
    }
    for (std::size_t signal = 0; signal < 3; ++signal) {
        // Channel counts come from StateVector elements 0 to 2. Each signal is a samples by
        // channels matrix, and random_values yields no values when the count is zero or negative.
        const int channels = static_cast<int>(set[sv][signal]);
        in.emplace_back(mex_layer_real(channels > 0 ? samples : 0, channels,
                                       random_values(rng, static_cast<std::int64_t>(samples) * channels, -3.0, 3.0)));
    }
    std::vector<const mxArray*> prhs;
    for (const MexArrayPtr& a : in) {
        prhs.push_back(a.get());
    }
    // Asks for the K updated arrays plus every history, so the result set holds them in that
    // order.
    const int outputs = plugin_spec(p).array_count + BATCH_HISTORY_COUNT;
    std::vector<mxArray*> plhs(static_cast<std::size_t>(outputs), nullptr);
    HarnessResult r;
    try {
        gateway_batch_run(outputs, plhs.data(), static_cast<int>(prhs.size()), prhs.data(), batch_spec(p));
        r.ok = true;
    } catch (const MexError& e) {
        r.error = e.what();
    }
    // Ownership is taken as in gateway_call, on success and failure alike.
    for (mxArray* a : plhs) {
        MexArrayPtr owned(a);
        if (r.ok) {
            r.outputs.add(static_cast<std::uint32_t>(mxGetM(a)), static_cast<std::uint32_t>(mxGetN(a)),
                          mex_layer_values(a));
        }
    }
    return r;
}

// Compares array counts, element counts and bits, but not rows and columns: a 1 by 3 array equals
// a 3 by 1 array with the same values.
bool same_bits(const ArraySet& x, const ArraySet& y)
{
    if (x.size() != y.size()) {
        return false;
    }
    for (std::size_t k = 0; k < x.size(); ++k) {
        const std::vector<double>& a = x[k];
        const std::vector<double>& b = y[k];
        // The empty case skips memcmp, since data() of an empty vector may be null and memcmp must
        // not get a null pointer even for zero bytes.
        if (a.size() != b.size() || (!a.empty() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) != 0)) {
            return false;
        }
    }
    return true;
}
