// Delay lines of more than 2^30 elements, held in sparse mappings of our MEX layer: a step with
// positions and delays near the end of such a line reads exactly the elements that the
// wrap-around names, as a short line does. The pages of those elements are the only ones open,
// so any other access faults; every other element of an open page holds a sentinel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gateway/plugin.h"
#include "gateway/regressor.h"
#include "gateway/state.h"
#include "mex_layer.h"
#include "skeleton_probe.h"

namespace {

// The order is that of the arguments: line l is argument 10 + l, and for U, Y and W the new
// samples are argument 1 + l. LINES is the count.
enum Line : int { U, Y, W, E, LINES };
constexpr const char* LINE_NAMES[LINES] = {"u_line", "y_line", "w_line", "e_line"};

// Lines longer than this are mapped; shorter ones are plain arrays with a value in every element.
constexpr std::int64_t MAPPED_FROM = std::int64_t{1} << 20;
constexpr std::int32_t OVER_2_30 = (1 << 30) + (1 << 20);  // even; about 8 GiB of doubles
// A line length must be a multiple of its channel count. This one serves one, two and three
// channels, while 2^31 - 1 is odd and is used with one channel only.
constexpr std::int32_t NEAR_2_31 = 2147483646;             // 2 * 3 * 357913941
constexpr std::int32_t INT32_TOP = 2147483647;

// The position is where the next block is written, not where the newest one starts.
struct LineSpec {
    std::int32_t length, position;
};

// The lines without lags have length 0, so they are neither pushed nor read.
struct LongCase {
    const char* why;
    std::int32_t nu, ny, nw;
    std::int32_t u_lags, y_lags, w_lags, e_lags, u_delay;
    LineSpec lines[LINES];
};

// The element a line holds before the step: it tells line and element apart. The sentinels of
// the open pages are their negatives.
double initial_value(int line, std::int64_t element)
{
    // Elements stay below 2^31, so steps of 2^32 keep the lines apart, and all values are integers
    // below 2^53 that a double holds exactly. Element 5 of w_line is 3 * 4294967296 + 5 =
    // 12884901893. No value is 0, so the negative always differs.
    return static_cast<double>(line + 1) * 4294967296.0 + static_cast<double>(element);
}

// The half keeps new samples apart from the initial values, which are whole numbers. Channel 1 of
// y gives 100 * 2 + 1 + 0.5 = 201.5.
double new_sample(int line, std::int32_t i) { return 100.0 * (line + 1) + i + 0.5; }

// Element of the block k blocks behind the newest one, which starts at `newest`: plain
// arithmetic modulo the length in 64 bits, the rule in its simplest form.
std::int64_t block_start(std::int64_t newest, std::int64_t k, std::int32_t channels, std::int32_t length)
{
    // With newest = 4, k = 1, two channels and length 6, the sum 6 wraps to 0. In 64 bits the sum
    // cannot overflow for the 32-bit lengths and delays used here.
    return (newest + k * channels) % length;
}

// Models a line without storing it: only the elements written are kept, and the others follow from
// initial_value. The touched set later decides which pages are opened, so it must hold every
// element the step may access.
struct LineModel {
    std::int32_t channels, length, position;
    std::map<std::int64_t, double> written;  // by the step, in the model
    std::set<std::int64_t> touched;          // read or written by the step

    double value(int line, std::int64_t e) const
    {
        const auto it = written.find(e);
        return it != written.end() ? it->second : initial_value(line, e);
    }
    // The push: writes at position and moves it back by one block.
    void push(const std::vector<double>& samples)
    {
        // A line of length 0 takes no samples and its position stays as it is.
        if (length <= 0) {
            return;
        }
        for (std::int32_t i = 0; i < channels; ++i) {
            written[position + i] = samples[static_cast<std::size_t>(i)];
            touched.insert(position + i);
        }
        // From position 0 the next block is the last one: for length 2147483646 and two channels
        // that is 2147483644.
        position = position - channels < 0 ? length - channels : position - channels;
    }
    // Blocks first .. first + count - 1 behind the newest, appended to raw.
    void gather(int line, std::int64_t first, std::int32_t count, std::vector<double>& raw)
    {
        // Has to come before block_start, which would divide by zero for a line of length 0.
        if (count <= 0) {
            return;
        }
        // The push has already moved position back by one block, so the newest block starts one
        // block after it, wrapped at the end of the line.
        const std::int64_t newest = block_start(position, 1, channels, length);
        for (std::int32_t d = 0; d < count; ++d) {
            const std::int64_t start = block_start(newest, first + d, channels, length);
            for (std::int32_t i = 0; i < channels; ++i) {
                raw.push_back(value(line, start + i));
                // Reads count as touched too; without this the step would fault on a closed page.
                touched.insert(start + i);
            }
        }
    }
};

// A probe call on the case's arrays; the long lines live in mappings of the layer.
struct LongCall {
    // The buffers behind the pointers in data. Arrays live either in plain or in mapped at the
    // same index. Moving the struct keeps the buffers in place, while a copy would still point
    // into the original.
    std::vector<std::vector<double>> plain;
    std::vector<MexArrayPtr> mapped;
    std::vector<double*> data;
    std::vector<std::int64_t> counts;

    double* line_data(int line) const { return data[static_cast<std::size_t>(9 + line)]; }
};

StateFields fields_of(const LongCase& c)
{
    // Zero leaves differencing off and the layout grouped, so the raw entries are plain line
    // elements in the order that model_step appends them.
    StateFields f{};
    f.u_channels = c.nu;
    f.y_channels = c.ny;
    f.w_channels = c.nw;
    f.u_length = c.lines[U].length;
    f.u_position = c.lines[U].position;
    f.y_length = c.lines[Y].length;
    f.y_position = c.lines[Y].position;
    f.w_length = c.lines[W].length;
    f.w_position = c.lines[W].position;
    f.e_length = c.lines[E].length;
    f.e_position = c.lines[E].position;
    f.u_lags = c.u_lags;
    f.y_lags = c.y_lags;
    f.w_lags = c.w_lags;
    f.e_lags = c.e_lags;
    f.u_delay = c.u_delay;
    // One newest output block plus the lag blocks of each group. The lag counts are small, so this
    // fits 32 bits however long the lines are.
    f.regressor_length = c.ny + c.u_lags * c.nu + c.y_lags * c.ny + c.w_lags * c.nw + c.e_lags * c.ny;
    return f;
}

std::int32_t channels_of(const StateFields& f, int line)
{
    // e_line holds residuals, one for each output, so it shares the channel count of y.
    const std::int32_t channels[LINES] = {f.u_channels, f.y_channels, f.w_channels, f.y_channels};
    return channels[line];
}

// Opens the pages of the touched elements of a mapped line and fills them: sentinels, and the
// initial values where the step may read.
void prepare_mapped_line(mxArray* a, int line, const LineModel& m)
{
    const std::int64_t page = mex_layer_page_elements();
    double* d = mxGetPr(a);
    for (const std::int64_t e : m.touched) {
        // Rounds down to the start of the page: with pages of 512 elements, element 1000 belongs
        // to the page that starts at 512.
        const std::int64_t first = e / page * page;
        // The last page may reach past the end of the line, so the count is cut at the length.
        const std::int64_t count = std::min<std::int64_t>(page, m.length - first);
        mex_layer_open_elements(a, first, count);
        for (std::int64_t j = first; j < first + count; ++j) {
            d[j] = -initial_value(line, j);
        }
    }
    // A second loop, because two touched elements can share a page: filling that page for the
    // second one would put a sentinel over the initial value of the first.
    for (const std::int64_t e : m.touched) {
        d[e] = initial_value(line, e);
    }
}

// The raw entries the step should produce and the state of each line after it.
struct Expected {
    std::vector<double> raw;
    LineModel lines[LINES];
};

// The step in the model: push u and y, assemble, push w and the residual of the probe.
Expected model_step(const StateFields& f)
{
    Expected x{};
    const std::int32_t positions[LINES] = {f.u_position, f.y_position, f.w_position, f.e_position};
    const std::int32_t lengths[LINES] = {f.u_length, f.y_length, f.w_length, f.e_length};
    for (int l = 0; l < LINES; ++l) {
        // Written and touched start empty; the pushes and gathers below fill them.
        x.lines[l] = LineModel{channels_of(f, l), lengths[l], positions[l], {}, {}};
    }
    const auto samples = [&f](int line) {
        std::vector<double> s;
        for (std::int32_t i = 0; i < channels_of(f, line); ++i) {
            s.push_back(new_sample(line, i));
        }
        return s;
    };
    // The order matters. u and y are pushed before the regressor is assembled, so their new
    // samples can appear in it, while w and e are pushed afterwards and contribute only older
    // blocks.
    x.lines[U].push(samples(U));
    x.lines[Y].push(samples(Y));
    // Puts the newest output block at the front of raw, where the residual loop below expects it.
    x.lines[Y].gather(Y, 0, 1, x.raw);
    if (f.u_lags > 0) {
        // Skips u_delay blocks behind the newest one; with delay 0 the sample just pushed comes
        // first.
        x.lines[U].gather(U, f.u_delay, f.u_lags, x.raw);
    }
    // Starts at block 1, since block 0 already stands at the front.
    x.lines[Y].gather(Y, 1, f.y_lags, x.raw);
    x.lines[W].gather(W, 0, f.w_lags, x.raw);
    x.lines[E].gather(E, 0, f.e_lags, x.raw);
    x.lines[W].push(samples(W));
    std::vector<double> residual;
    for (std::int32_t i = 0; i < f.y_channels; ++i) {
        // The same formula as in the probe's estimator. The new y sample 200.5 gives 0.5 * 200.5 -
        // 1 = 99.25, which a double holds exactly.
        residual.push_back(0.5 * x.raw[static_cast<std::size_t>(i)] - 1.0);
    }
    x.lines[E].push(residual);
    return x;
}

// Builds the 16 arrays for f. It needs the finished model, because only x knows which elements of
// a long line will be accessed and so which pages to open.
LongCall make_call(const StateFields& f, const Expected& x)
{
    LongCall call;
    call.plain.resize(PROBE_ARRAYS);
    call.mapped.resize(PROBE_ARRAYS);
    const std::int32_t n = f.regressor_length;
    // Takes the argument number counted from 1, as the plug-in's list does.
    const auto set = [&call](int arg, std::vector<double> v) { call.plain[static_cast<std::size_t>(arg - 1)] = std::move(v); };
    for (int l : {U, Y, W}) {
        std::vector<double> s;
        for (std::int32_t i = 0; i < channels_of(f, l); ++i) {
            s.push_back(new_sample(l, i));
        }
        set(1 + l, s);
        set(6 + l, std::vector<double>(static_cast<std::size_t>(channels_of(f, l)), 0.0));
    }
    set(4, {0.0});
    set(PROBE_RESIDUAL_ARG, std::vector<double>(static_cast<std::size_t>(f.y_channels), 0.0));
    set(9, std::vector<double>(static_cast<std::size_t>(f.y_channels), 0.0));
    set(14, {0.0});
    std::vector<double> state(PROBE_STATE_COUNT, 0.0);
    pack_state(f, state.data(), PROBE_STATE_COUNT);
    set(PROBE_STATE_ARG, state);
    set(PROBE_WORK_ARG, std::vector<double>(static_cast<std::size_t>(REGRESSOR_COMMON_BLOCKS) * n, 0.0));
    for (int l = 0; l < LINES; ++l) {
        const LineModel& m = x.lines[l];
        const auto k = static_cast<std::size_t>(9 + l);
        // Short lines get initial values in every element and need no pages opened.
        if (m.length < MAPPED_FROM) {
            std::vector<double> v(static_cast<std::size_t>(std::max(m.length, 0)));
            for (std::size_t j = 0; j < v.size(); ++j) {
                v[j] = initial_value(l, static_cast<std::int64_t>(j));
            }
            call.plain[k] = v;
            continue;
        }
        // Starts with every page closed; prepare_mapped_line then opens those the model touched.
        call.mapped[k].reset(mex_layer_mapped(m.length, 1, MappedAccess::none));
        prepare_mapped_line(call.mapped[k].get(), l, m);
    }
    // The pointers are collected last, when no vector is replaced any more; taken earlier, they
    // would dangle after the assignments above.
    for (std::size_t k = 0; k < PROBE_ARRAYS; ++k) {
        if (call.mapped[k]) {
            call.data.push_back(mxGetPr(call.mapped[k].get()));
            // Multiplied as the layer's size type, so a count near 2^31 does not pass through a
            // 32-bit integer.
            call.counts.push_back(static_cast<std::int64_t>(mxGetM(call.mapped[k].get()) * mxGetN(call.mapped[k].get())));
        } else {
            call.data.push_back(call.plain[k].data());
            call.counts.push_back(static_cast<std::int64_t>(call.plain[k].size()));
        }
    }
    return call;
}

TEST(LongLines, AStepReadsExactlyTheElementsTheWrapAroundNames)
{
    if (!mex_layer_has_mappings()) {
        GTEST_SKIP() << "no sparse mappings in this MEX layer";
    }
    // In the first case the push moves the position from 1074790398 to 1074790396, so the newest
    // block starts at 1074790398. The delay of 537395197 blocks adds 1074790394 elements, which
    // makes 2149580792, more than 32 bits hold. One line length less, the first block starts at
    // 1074790392. The others place the wrap before, inside or right after the blocks that are
    // read.
    const LongCase cases[] = {
        {"u_delay * nu + u_position past 2^31: the first input block is brought back into the line", 2, 1, 1,
         3, 1, 0, 0, OVER_2_30 / 2 - 3, {{OVER_2_30, OVER_2_30 - 2}, {4, 2}, {0, 0}, {0, 0}}},
        {"the longest line of three channels, delay and position at the end", 3, 1, 1,
         2, 1, 0, 0, NEAR_2_31 / 3 - 2, {{NEAR_2_31, NEAR_2_31 - 3}, {4, 0}, {0, 0}, {0, 0}}},
        {"a push at position 0 and the largest delay", 2, 1, 1,
         2, 1, 0, 0, NEAR_2_31 / 2 - 2, {{NEAR_2_31, 0}, {4, 3}, {0, 0}, {0, 0}}},
        {"no delay: the input blocks run across the end of the line", 1, 1, 1,
         4, 1, 0, 0, 0, {{OVER_2_30 + 1, OVER_2_30}, {4, 1}, {0, 0}, {0, 0}}},
        {"a delay that lands the first block on element 0 after the wrap", 1, 1, 1,
         3, 1, 0, 0, 5, {{INT32_TOP, INT32_TOP - 5}, {4, 1}, {0, 0}, {0, 0}}},
        {"y_line: the past outputs run across the end", 1, 2, 1,
         0, 3, 0, 0, 0, {{4, 1}, {NEAR_2_31, NEAR_2_31 - 4}, {0, 0}, {0, 0}}},
        {"w_line of 2^31 - 1: the newest block at element 0, the next ones after it", 1, 1, 1,
         0, 1, 3, 0, 0, {{4, 1}, {4, 1}, {INT32_TOP, INT32_TOP - 1}, {0, 0}}},
        {"e_line of 2^31 - 1: the newest block the last element", 1, 1, 1,
         0, 1, 0, 3, 0, {{4, 1}, {4, 1}, {0, 0}, {INT32_TOP, INT32_TOP - 2}}},
        {"four long lines at once, near 2^30 and 2^31", 2, 2, 3,
         2, 2, 2, 2, OVER_2_30 / 2 - 2,
         {{OVER_2_30, OVER_2_30 - 2}, {NEAR_2_31, 2}, {NEAR_2_31, NEAR_2_31 - 3}, {OVER_2_30, 0}}},
    };
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.why);
        const StateFields f = fields_of(c);
        // The model runs before the arrays exist, as they are prepared from its result.
        const Expected x = model_step(f);
        LongCall call = make_call(f, x);
        CheckMessage message{};
        // ASSERT, because the step relies on sizes that only the check has confirmed.
        ASSERT_TRUE(skeleton_probe_spec.check(call.data.data(), call.counts.data(), message)) << message.text;
        skeleton_probe_spec.step(call.data.data());

        // raw is the first block of RegressorWork, so its entries start at index 0.
        const double* raw = call.data[PROBE_WORK_ARG - 1];
        for (std::size_t i = 0; i < x.raw.size(); ++i) {
            EXPECT_EQ(raw[i], x.raw[i]) << "raw entry " << i;
        }
        // The step writes the moved positions back into the StateVector in place.
        const StateFields after = unpack_state(call.data[PROBE_STATE_ARG - 1], PROBE_STATE_COUNT);
        const std::int32_t positions[LINES] = {after.u_position, after.y_position, after.w_position, after.e_position};
        for (int l = 0; l < LINES; ++l) {
            const LineModel& m = x.lines[l];
            EXPECT_EQ(positions[l], m.position) << LINE_NAMES[l];
            // For short lines only the position is compared; the contents are checked on the long
            // ones.
            if (m.length < MAPPED_FROM) {
                continue;
            }
            // The open pages: pushed blocks written, everything else as it was.
            const double* d = call.line_data(l);
            const std::int64_t page = mex_layer_page_elements();
            for (const std::int64_t e : m.touched) {
                const std::int64_t first = e / page * page;
                for (std::int64_t j = first; j < std::min<std::int64_t>(first + page, m.length); ++j) {
                    // What the element held before the step: its initial value if the model
                    // touched it, otherwise the sentinel. A written value takes precedence, so a
                    // stray write next to a pushed block shows up.
                    const double before = m.touched.count(j) != 0 ? initial_value(l, j) : -initial_value(l, j);
                    const auto w = m.written.find(j);
                    // ASSERT ends the test at the first difference, which avoids hundreds of
                    // failures from one page.
                    ASSERT_EQ(d[j], w != m.written.end() ? w->second : before) << LINE_NAMES[l] << " element " << j;
                }
            }
        }
    }
}

// Every array of a probe call sized from the fields; those of a million elements or more are
// mapped and closed, so that the check, which must decide from the fields and the counts alone,
// faults if it reads one.
struct SizedCall {
    std::vector<std::vector<double>> plain;
    std::vector<MexArrayPtr> mapped;
    std::vector<const double*> data;
    std::vector<std::int64_t> counts;
};

SizedCall sized_call(const StateFields& f)
{
    // 64 bits, since five blocks of 2^30 + 1 entries make 5368709125 elements.
    const std::int64_t n = f.regressor_length;
    // In argument order. Each count agrees with the fields, so a rejection has to come from the
    // fields themselves and not from an array that is too short.
    const std::int64_t sizes[PROBE_ARRAYS] = {f.u_channels, f.y_channels, f.w_channels, 1, f.y_channels,
                                              f.u_channels, f.y_channels, f.w_channels, f.y_channels,
                                              f.u_length,   f.y_length,   f.w_length,   f.e_length,
                                              1,            PROBE_STATE_COUNT, REGRESSOR_COMMON_BLOCKS * n};
    SizedCall call;
    call.plain.resize(PROBE_ARRAYS);
    call.mapped.resize(PROBE_ARRAYS);
    for (std::size_t k = 0; k < PROBE_ARRAYS; ++k) {
        const std::int64_t size = std::max<std::int64_t>(sizes[k], 0);
        // Small arrays are real memory, among them the StateVector, which the check has to read.
        if (size < MAPPED_FROM) {
            call.plain[k].assign(static_cast<std::size_t>(size), 0.0);
            call.data.push_back(call.plain[k].data());
            call.counts.push_back(size);
            continue;
        }
        // The RegressorWork of a long regressor has more elements than one 32-bit dimension holds.
        const bool blocks = k == PROBE_WORK_ARG - 1;
        // Five rows by n columns instead of one long column, so that each dimension stays within
        // 32 bits while the product does not.
        const auto m = static_cast<mwSize>(blocks ? std::int64_t{REGRESSOR_COMMON_BLOCKS} : size);
        const auto cols = static_cast<mwSize>(blocks ? n : 1);
        call.mapped[k].reset(mex_layer_mapped(m, cols, MappedAccess::none));
        call.data.push_back(mxGetPr(call.mapped[k].get()));
        call.counts.push_back(static_cast<std::int64_t>(mxGetM(call.mapped[k].get()) * mxGetN(call.mapped[k].get())));
    }
    // Fills the vector in place without changing its size, so the pointer taken in the loop stays
    // valid.
    pack_state(f, call.plain[PROBE_STATE_ARG - 1].data(), PROBE_STATE_COUNT);
    call.data[PROBE_STATE_ARG - 1] = call.plain[PROBE_STATE_ARG - 1].data();
    return call;
}

TEST(LongLines, ChecksOfBlocksNear2To30And2To31ElementsDecideWithoutOverflow)
{
    if (!mex_layer_has_mappings()) {
        GTEST_SKIP() << "no sparse mappings in this MEX layer";
    }
    // Sets only the fields that matter; the rest come from the small valid base in the loop.
    struct Case {
        const char* why;
        void (*set)(StateFields&);
        const char* expected;  // a part of the message; empty: accepted
    };
    // Products and sums here land just past 2^31 - 1. Two lags of 2^30 channels need 2 *
    // 1073741824 = 2147483648 elements, one more than a 32-bit integer holds; arithmetic in that
    // width could take the request for one that fits.
    const Case cases[] = {
        {"one block of 2^30 channels, accepted with a regressor of 2^30 + 1 entries",
         [](StateFields& f) { f.u_channels = 1 << 30; f.u_length = 1 << 30; f.u_lags = 1; f.regressor_length = (1 << 30) + 1; },
         ""},
        {"two lags of 2^30 channels need 2^31 elements of the line",
         [](StateFields& f) { f.u_channels = 1 << 30; f.u_length = 1 << 30; f.u_lags = 2; f.regressor_length = INT32_TOP; },
         "needs (u_delay + u_lags) * u_channels = 2147483648 elements of u_line"},
        {"a delay of 2^31 - 2 blocks and two lags on the longest line",
         [](StateFields& f) { f.u_channels = 1; f.u_length = INT32_TOP; f.u_delay = INT32_TOP - 1; f.u_lags = 2; f.regressor_length = 3; },
         "needs (u_delay + u_lags) * u_channels = 2147483648 elements of u_line"},
        {"a block of 2^31 - 1 channels: the regressor has more entries than any length",
         [](StateFields& f) { f.u_channels = INT32_TOP; f.u_length = INT32_TOP; f.u_lags = 1; f.regressor_length = INT32_TOP; },
         "is smaller than the 2147483648 entries the grouped layout writes"},
        {"inputs of 2^30 and outputs of 2^29 channels in the interleaved layout",
         [](StateFields& f) {
             // The newest outputs and one block of each group give 2^29 + 2^30 + 2^29 = 2^31
             // entries, one more than the largest regressor_length.
             f.u_channels = 1 << 30; f.u_length = 1 << 30; f.u_lags = 1;
             f.y_channels = 1 << 29; f.y_length = 1 << 30; f.y_lags = 1; f.interleave = 1;
             f.regressor_length = INT32_TOP;
         },
         "is smaller than the 2147483648 entries the interleaved layout writes"},
        {"a residual line whose lags reach past 2^31 elements",
         [](StateFields& f) { f.e_length = NEAR_2_31; f.e_position = NEAR_2_31 - 1; f.e_lags = INT32_TOP; f.regressor_length = INT32_TOP; },
         "element 14 (e_lags)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // All other fields are 0, so groups that a case leaves alone have no channels, no lags and
        // no line. The outputs are set because at least one output channel is required.
        StateFields f{};
        f.y_channels = 1;
        f.y_length = 4;
        c.set(f);
        const SizedCall call = sized_call(f);
        CheckMessage message{};
        const bool accepted = skeleton_probe_spec.check(call.data.data(), call.counts.data(), message);
        // An empty text marks the case that must be accepted.
        if (*c.expected == '\0') {
            EXPECT_TRUE(accepted) << message.text;
        } else {
            EXPECT_FALSE(accepted);
            // Only a part is compared here: the number that shows the arithmetic was exact, or the
            // field that was blamed.
            EXPECT_NE(std::string(message.text).find(c.expected), std::string::npos) << message.text;
        }
    }
}

}  // namespace
