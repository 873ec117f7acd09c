// The common step through the probe plug-in, step after step, against a model of the lines kept
// as a history of samples by time rather than as circular buffers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "array_set.h"
#include "gateway/regressor.h"
#include "gateway/state.h"
#include "probe_calls.h"
#include "skeleton_probe.h"

namespace {

using Block = std::vector<double>;

// Samples of step t of one line as stored (differences when the flag is set).
struct History {
    // Kept oldest first and without trimming, so nothing is overwritten as it would be in a
    // circular buffer; a line that is not pushed leaves this empty.
    std::vector<Block> stored;
    // The undifferenced block, whatever the flag says; the initial value is the block the first
    // push subtracts.
    Block last_raw;
    bool difference;

    void push(const Block& raw)
    {
        Block s = raw;
        if (difference) {
            for (std::size_t i = 0; i < s.size(); ++i) {
                s[i] = raw[i] - last_raw[i];
            }
        }
        // Keeps the raw block rather than s, after the subtraction has used the old one: raw
        // samples 1, 4, 9 following a previous 0 are stored as 1, 3, 5.
        last_raw = raw;
        stored.push_back(s);
    }
    // The block stored k steps before the newest.
    const Block& back(std::size_t k) const { return stored[stored.size() - 1 - k]; }
};

// Raw regressor of a step from the histories, written in the assembly's order so later groups
// overwrite earlier ones; entries no group writes keep `previous`.
std::vector<double> model_regressor(const StateFields& f, const History& u, const History& y, const History& w,
                                    const History& e, std::vector<double> raw)
{
    const std::size_t nu = f.u_channels, ny = f.y_channels, nw = f.w_channels;
    const auto put = [&raw](std::size_t at, const Block& b) {
        for (std::size_t i = 0; i < b.size(); ++i) {
            raw[at + i] = b[i];
        }
    };
    const bool il = f.interleave != 0;
    // The stride between lags when interleaved, where a group without lags takes no room. Two
    // channels each way give 4, so the u blocks start at 2 and 6 and the y blocks at 4 and 8.
    const std::size_t pair = (f.u_lags > 0 ? nu : 0) + (f.y_lags > 0 ? ny : 0);
    // The caller has already pushed this step's y, so back(0) is the current block and the lagged
    // ones start at back(1).
    put(0, y.back(0));  // y(t)
    for (std::size_t j = 0; j < static_cast<std::size_t>(f.u_lags); ++j) {  // u(t - d - j)
        put(il ? ny + j * pair : ny + j * nu, u.back(static_cast<std::size_t>(f.u_delay) + j));
    }
    const std::size_t y_group = il ? ny + (f.u_lags > 0 ? nu : 0) : ny + f.u_lags * nu;
    for (std::size_t j = 0; j < static_cast<std::size_t>(f.y_lags); ++j) {  // y(t - 1 - j)
        put(y_group + (il ? j * pair : j * ny), y.back(1 + j));
    }
    // The tail follows the summed sizes of the groups, even where interleaving spreads them
    // further. With one channel each, three u lags and one y lag, u lands on 1, 3 and 5 and y on
    // 2, yet the tail is 5: with no w lags the first residual block replaces the third u block,
    // and entry 4 is written by no group.
    const std::size_t tail = ny + f.u_lags * nu + f.y_lags * ny;
    for (std::size_t j = 0; j < static_cast<std::size_t>(f.w_lags); ++j) {  // w(t - 1 - j), pushed last step
        put(tail + j * nw, w.back(j));
    }
    for (std::size_t j = 0; j < static_cast<std::size_t>(f.e_lags); ++j) {
        put(tail + f.w_lags * nw + j * ny, e.back(j));
    }
    return raw;
}

// Rows of the table below are filled by position, so reordering these fields changes the meaning
// of its numbers. Lengths and positions count samples, not blocks: a line of length 8 with two
// channels holds four blocks.
struct StepConfig {
    std::int32_t nu, ny, nw;
    std::int32_t u_lags, y_lags, w_lags, e_lags, u_delay, interleave;
    std::int32_t u_length, y_length, w_length, e_length;
    std::int32_t u_position, y_position, w_position, e_position;
    std::int32_t u_diff, y_diff, w_diff, e_diff;
    std::int32_t extra;  // entries past the assembled ones
    const char* why;
};

// Fields not assigned here stay zero. The regressor length is left to the caller, since it is
// computed from the fields set here.
StateFields fields_of(const StepConfig& c)
{
    StateFields f{};
    f.u_channels = c.nu;
    f.y_channels = c.ny;
    f.w_channels = c.nw;
    f.u_lags = c.u_lags;
    f.y_lags = c.y_lags;
    f.w_lags = c.w_lags;
    f.e_lags = c.e_lags;
    f.u_delay = c.u_delay;
    f.interleave = c.interleave;
    f.u_length = c.u_length;
    f.y_length = c.y_length;
    f.w_length = c.w_length;
    f.e_length = c.e_length;
    f.u_position = c.u_position;
    f.y_position = c.y_position;
    f.w_position = c.w_position;
    f.e_position = c.e_position;
    f.u_difference = c.u_diff;
    f.y_difference = c.y_diff;
    f.w_difference = c.w_diff;
    f.e_difference = c.e_diff;
    return f;
}

// A push moves the position down one block and wraps to the last block: length 8 with two channels
// goes from 6 to 4, 2, 0 and back to 6. A line of length 0 or less keeps the position it was
// given, even a negative one.
std::int32_t model_position(std::int32_t position, std::int32_t length, std::int32_t channels, int pushes)
{
    if (length <= 0) {
        return position;
    }
    for (int p = 0; p < pushes; ++p) {
        position = position - channels < 0 ? length - channels : position - channels;
    }
    return position;
}

// Step -1 stands for the block before the run: base -3 gives -12.75 in the first channel. The
// values are small multiples of 0.25, exact in a double, so their differences can be compared for
// equality.
Block samples(double base, std::int32_t n, int t)
{
    Block b(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        b[i] = base + 10.0 * t + i + 0.25 * t * t;  // not linear in t, so differences differ
    }
    return b;
}

TEST(Skeleton, StepsAgreeWithAHistoryModel)
{
    const StepConfig configs[] = {
        {1, 1, 1, 2, 2, 1, 2, 0, 0, 2, 3, 1, 2, 0, 1, 0, 1, 0, 0, 0, 0, 0,
         "grouped, lines exactly as long as their lags"},
        {2, 2, 1, 2, 2, 2, 1, 1, 1, 8, 8, 3, 4, 6, 2, 1, 0, 1, 1, 1, 1, 2,
         "interleaved, two channels, dead time 1, every line differenced, extra entries"},
        {1, 1, 0, 3, 1, 0, 1, 2, 1, 5, 2, 0, 1, 4, 1, 0, 0, 1, 0, 0, 1, 0,
         "interleaved with a gap and the residual over the third input block, dead time 2"},
        {3, 1, 2, 0, 0, 0, 0, 0, 0, 0, 1, -4, 0, 7, 0, -9, 3, 1, 1, 1, 1, 1,
         "only the current output: empty and negative lines are never pushed"},
    };
    for (const StepConfig& c : configs) {
        SCOPED_TRACE(c.why);
        StateFields f = fields_of(c);
        // The extra entries lie past every group, so the model expects them to hold their values
        // from step to step.
        f.regressor_length = static_cast<std::int32_t>(regressor_extent(f)) + c.extra;
        ArraySet io = probe_inputs(f);
        io[5] = samples(-3, c.nu, -1);  // u_prev .. w_prev: the first differences are taken against them
        io[6] = samples(-5, c.ny, -1);
        io[7] = samples(-7, c.nw, -1);
        io[8] = Block(c.ny, 0.125);

        // Each history starts from the same previous samples the plug-in is given, so both take
        // the first difference against the same block.
        History u{{}, io[5], c.u_diff != 0}, y{{}, io[6], c.y_diff != 0};
        History w{{}, io[7], c.w_diff != 0}, e{{}, io[8], c.e_diff != 0};
        // Before this step the regressor may still read slots filled before the run, which the
        // histories do not hold. Dead time 2 with three u lags reaches back(4), which needs five
        // pushes; y needs one block more than its lags because back(0) is y(t).
        const int warm_up = std::max({c.u_delay + c.u_lags, c.y_lags + 1, c.w_lags, c.e_lags});
        std::vector<double> raw(static_cast<std::size_t>(f.regressor_length), PROBE_SENTINEL);
        for (int t = 0; t < 14; ++t) {
            io[0] = samples(100, c.nu, t);
            io[1] = samples(200, c.ny, t);
            io[2] = samples(300, c.nw, t);
            const HarnessResult r = harness_call(skeleton_probe_spec, io);
            ASSERT_TRUE(r.ok) << r.error;
            const ArraySet& out = r.outputs;
            // u and y are pushed before the model is built, w and the residual after it, because
            // the regressor takes the last two only from earlier steps.
            if (c.u_length > 0) u.push(io[0]);
            if (c.y_length > 0) y.push(io[1]);
            const std::size_t n = raw.size();
            const std::vector<double> got_raw(out[15].begin(), out[15].begin() + static_cast<std::ptrdiff_t>(n));
            if (t >= warm_up) {
                raw = model_regressor(f, u, y, w, e, raw);
                ASSERT_EQ(got_raw, raw) << "step " << t;
            } else {
                // During warm-up the plug-in's own regressor is adopted, so gaps and extra entries
                // have a starting value when the comparison begins.
                raw = got_raw;
            }
            // The residual the estimator returns: from this step's y block, pushed at the end.
            Block residual(c.ny);
            // Read from the returned regressor so that it also holds during warm-up. Where y is
            // differenced, this is half the difference less one, not half the raw output.
            for (std::int32_t i = 0; i < c.ny; ++i) {
                residual[i] = 0.5 * got_raw[i] - 1.0;
            }
            if (c.w_length > 0) w.push(io[2]);
            if (c.e_length > 0) e.push(residual);

            EXPECT_EQ(out[0], io[0]) << "u_new is restored";
            EXPECT_EQ(out[1], io[1]);
            EXPECT_EQ(out[2], io[2]);
            EXPECT_EQ(out[4], residual) << "the residual samples are restored after differencing";
            // Previous samples advance only for a line that is differenced and has a length;
            // otherwise they come back as they went in. io still holds this call's inputs here.
            EXPECT_EQ(out[5], c.u_diff && c.u_length > 0 ? io[0] : io[5]);
            EXPECT_EQ(out[7], c.w_diff && c.w_length > 0 ? io[2] : io[7]);
            EXPECT_EQ(out[8], c.e_diff && c.e_length > 0 ? residual : io[8]);
            const StateFields g = unpack_state(out[14].data(), PROBE_STATE_COUNT);
            // Counted afresh from the configured position at each step, so a wrong position cannot
            // become the basis of the next expectation.
            EXPECT_EQ(g.u_position, model_position(c.u_position, c.u_length, c.nu, t + 1));
            EXPECT_EQ(g.y_position, model_position(c.y_position, c.y_length, c.ny, t + 1));
            EXPECT_EQ(g.w_position, model_position(c.w_position, c.w_length, c.nw, t + 1));
            EXPECT_EQ(g.e_position, model_position(c.e_position, c.e_length, c.ny, t + 1));
            EXPECT_EQ(out[13][0], g.e_position) << "after_push sees the pushed fields";
            EXPECT_EQ(out[3][0], got_raw[0]) << "scale 0: normalized(1) is raw(1)";
            // The outputs become the next inputs, which carries lines, positions and previous
            // samples forward. This must follow the checks above, since they compare against the
            // inputs of this call.
            io = out;
        }
    }
}

TEST(Skeleton, TheTailPushedByOneStepIsTheNewestBlockOfTheNextRegressor)
{
    StateFields f = probe_fields(0, 0, 1, 1);  // raw = {y(t), w(t - 1), e(t - 1)}
    ArraySet io = probe_inputs(f);
    io[1] = {8.0};
    io[2] = {-3.5};
    const HarnessResult first = harness_call(skeleton_probe_spec, io);
    ASSERT_TRUE(first.ok) << first.error;
    const double residual = first.outputs[4][0];
    EXPECT_EQ(residual, 0.5 * 8.0 - 1.0);

    io = first.outputs;
    // Values unlike the first step's, so that a tail pushed before assembly would show: raw[1]
    // would be 9 and raw[2] would be 0.5 * 1 - 1 = -0.5, not -3.5 and 3.
    io[1] = {1.0};
    io[2] = {9.0};
    const HarnessResult second = harness_call(skeleton_probe_spec, io);
    ASSERT_TRUE(second.ok) << second.error;
    const std::vector<double>& raw = second.outputs[15];
    EXPECT_EQ(raw[0], 1.0) << "this step's output";
    EXPECT_EQ(raw[1], -3.5) << "the previous step's w_new";
    EXPECT_EQ(raw[2], residual) << "the previous step's residual";
}

}  // namespace
