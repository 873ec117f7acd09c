// StateVector, delay lines, regressor assembly and quantizer on hand-made buffers.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

#include "gateway/delay_line.h"
#include "gateway/quantizer.h"
#include "gateway/regressor.h"
#include "gateway/state.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

// Compares doubles by their pattern, because == takes -0.0 for +0.0 and a NaN as unequal even to
// itself.
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// ---------------------------------------------------------------- StateVector

TEST(StateVector, TruncatesTowardZeroAndWritesBackExactIntegers)
{
    // The vector has one element more than the count of 24 passed below, so element 24 shows a
    // read or write beyond the end.
    std::vector<double> sv(25, 7.0);
    sv[0] = 3.9;
    sv[1] = -2.5;
    sv[2] = -0.7;
    // The range applies to the truncated value: 2147483647.9 is above INT32_MAX as a double, yet
    // truncates to 2147483647 and is kept.
    sv[3] = 2147483647.9;
    sv[4] = NaN;
    sv[5] = 2147483648.0;
    sv[22] = 22.2;
    sv[24] = 99.0;  // beyond a 24-element StateVector: neither read nor written
    StateFields f = unpack_state(sv.data(), 24);
    EXPECT_EQ(f.u_channels, 3);
    EXPECT_EQ(f.y_channels, -2);
    EXPECT_EQ(f.w_channels, 0);
    EXPECT_EQ(f.u_length, 2147483647);
    EXPECT_EQ(f.u_position, INT32_MIN) << "NaN";
    EXPECT_EQ(f.y_length, INT32_MIN) << "2^31 is out of range";
    EXPECT_EQ(f.regressor_length, 7);
    // estimator[0] is element 22 and estimator[2] is element 24, so with a count of 24 the latter
    // has no source element and must be 0, not 99.
    EXPECT_EQ(f.estimator[0], 22);
    EXPECT_EQ(f.estimator[2], 0) << "fields past the count are zero";
    pack_state(f, sv.data(), 24);
    EXPECT_EQ(sv[0], 3.0);
    EXPECT_EQ(sv[1], -2.0);
    // An int32 has no negative zero, so the sign of -0.7 is lost on the way through the field.
    // EXPECT_EQ on the doubles would miss a returned -0.0, hence the bit patterns.
    EXPECT_EQ(bits(sv[2]), bits(0.0)) << "-0.7 comes back as +0.0";
    // The round trip is lossy here: the NaN became INT32_MIN when unpacked, and that number is
    // what gets written back.
    EXPECT_EQ(sv[4], -2147483648.0);
    EXPECT_EQ(sv[22], 22.0);
    EXPECT_EQ(sv[24], 99.0);
}

// Every element of every StateVector length truncates toward zero, INT32_MIN where no int32
// holds it, the edge values shifted through every position (pairs and the odd last element
// alike), and nothing past the length is read (the element after it would give a field) or
// written.
TEST(StateVector, EveryElementOfEveryLengthAsTruncatedAlone)
{
    // The reference conversion for a single element. The range test must come before the cast,
    // since casting a double that int32 cannot hold is undefined behaviour. It looks at t, not x,
    // so -2147483648.9 passes as -2147483648. A NaN fails both comparisons and gives INT32_MIN.
    const auto truncated = [](double x) {
        const double t = std::trunc(x);
        return t >= -2147483648.0 && t <= 2147483647.0 ? static_cast<std::int32_t>(t) : INT32_MIN;  // false for NaN
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The values stand on both sides of each int32 limit: 2147483647.5 still truncates into range,
    // while 2147483648.0 is the first double beyond it. -2147483649.0 is out of range and
    // -2147483648.9 is in range, but both end as INT32_MIN.
    const double edges[] = {NaN, inf, -inf, 2147483648.0, -2147483649.0, -2147483648.9, 2147483647.5,
                            -0.0, 0.999, -1.5, 12.0, 4e300};
    constexpr int n_edges = static_cast<int>(std::size(edges));
    for (int count = STATE_COMMON_FIELDS; count <= STATE_MAX_FIELDS; ++count) {
        for (int shift = 0; shift < n_edges; ++shift) {
            // The spare element holds 5.0, which would turn up as 5 in a field that has to be 0.
            std::vector<double> sv(static_cast<std::size_t>(count) + 1, 5.0);
            for (int k = 0; k < count; ++k) {
                // For a fixed k the shifts 0 .. n_edges - 1 run through the whole table, so each
                // position meets each edge value once.
                sv[static_cast<std::size_t>(k)] = edges[(k + shift) % n_edges];
            }
            const StateFields f = unpack_state(sv.data(), count);
            for (int k = 0; k < STATE_MAX_FIELDS; ++k) {
                const std::int32_t expected = k < count ? truncated(sv[static_cast<std::size_t>(k)]) : 0;
                ASSERT_EQ(state_field(f, k), expected) << "count " << count << ", element " << k << ", shift " << shift;
            }
            // No int32 converts to 0.5, so an element that still holds it was not written.
            std::vector<double> out(STATE_MAX_FIELDS + 1, 0.5);
            pack_state(f, out.data(), count);
            for (int k = 0; k <= STATE_MAX_FIELDS; ++k) {
                const double expected = k < count ? static_cast<double>(state_field(f, k)) : 0.5;
                // Bitwise, so that a -0.0 written for a zero field fails: the expected value comes
                // from an int32 and is +0.0.
                ASSERT_EQ(bits(out[static_cast<std::size_t>(k)]), bits(expected)) << "count " << count << ", element " << k;
            }
        }
    }
}

TEST(StateVector, FieldsByIndexFollowTheElementOrder)
{
    std::vector<double> sv(25);
    for (int k = 0; k < 25; ++k) {
        // Each element has its own value, so two swapped fields cannot go unnoticed. The named
        // fields checked below tie the index to the struct: e_difference is element 20 and
        // interleave element 16.
        sv[k] = 100.0 + k;
    }
    const StateFields f = unpack_state(sv.data(), 25);
    for (int k = 0; k < 25; ++k) {
        EXPECT_EQ(state_field(f, k), 100 + k) << "element " << k;
    }
    EXPECT_EQ(f.e_difference, 120);
    EXPECT_EQ(f.interleave, 116);
    EXPECT_STREQ(state_field_name(15), "u_delay");
    EXPECT_STREQ(state_field_name(21), "regressor_length");
    // Names end with element 21. Element 22 is the first estimator entry, which has a value by
    // index but no name.
    EXPECT_EQ(state_field_name(22), nullptr);
}

// ---------------------------------------------------------------- delay_push

struct PushCase {
    // position is the value before the call. delay_push takes it by reference and moves it, and
    // position_after is what it must hold then.
    std::int32_t length, channels, position, difference;
    std::vector<double> buffer, new_samples, prev;
    // The expected contents of the three arrays after the call, compared at full size, so a write
    // outside the pushed block shows as well.
    std::vector<double> buffer_after, new_after, prev_after;
    std::int32_t position_after;
    const char* why;
};

TEST(DelayPush, Cases)
{
    // The new block goes in at position itself, and position then moves back by channels, or to
    // length - channels when it was 0. With length 6 and 2 channels the sequence is 4, 2, 0, 4. In
    // the differencing case the arrays have a second element beyond the single channel, which has
    // to stay 0.
    const PushCase cases[] = {
        {6, 2, 0, 0, {0, 0, 0, 0, 0, 0}, {1, 2}, {9, 9}, {1, 2, 0, 0, 0, 0}, {1, 2}, {9, 9}, 4,
         "a push at position 0 writes elements 0 .. channels - 1 and wraps to length - channels"},
        {6, 2, 2, 0, {0, 0, 0, 0, 0, 0}, {1, 2}, {9, 9}, {0, 0, 1, 2, 0, 0}, {1, 2}, {9, 9}, 0,
         "moves back by one block"},
        {2, 1, 1, 1, {0, 0}, {5.0, 0}, {2.0, 0}, {0, 3.0}, {5.0, 0}, {5.0, 0}, 0,
         "differencing: 5 after 2 stores 3, both arrays hold 5 afterwards"},
        {0, 1, 0, 1, {4}, {5.0}, {2.0}, {4}, {5.0}, {2.0}, 0, "length 0: nothing changes, not even prev"},
        {-3, 1, 2, 1, {4}, {5.0}, {2.0}, {4}, {5.0}, {2.0}, 2, "negative length: nothing changes"},
    };
    for (const PushCase& c : cases) {
        // delay_push works in place on all of these, so each const case is copied first.
        std::vector<double> buffer = c.buffer, new_samples = c.new_samples, prev = c.prev;
        std::int32_t position = c.position;
        delay_push(buffer.data(), c.length, new_samples.data(), prev.data(), c.channels, position, c.difference);
        EXPECT_EQ(buffer, c.buffer_after) << c.why;
        EXPECT_EQ(new_samples, c.new_after) << c.why;
        EXPECT_EQ(prev, c.prev_after) << c.why;
        EXPECT_EQ(position, c.position_after) << c.why;
    }
}

TEST(DelayPush, DifferencingRestoresTheCallersSamplesBitForBit)
{
    // -0.0 and a NaN payload must come back as given, not as (t - p) + p.
    const double payload_nan = std::bit_cast<double>(0x7FF800000000BEEFULL);
    // Three channels fill the whole line of 3. Undoing the subtraction by addition would fail for
    // each sample: (-0.0 - 0.0) + 0.0 is +0.0, infinity + (-1e308) stays infinity instead of
    // 1e308, and a NaN is not certain to keep its payload through arithmetic.
    std::vector<double> buffer(3, 0.0), new_samples{-0.0, 1e308, payload_nan}, prev{0.0, -1e308, 1.0};
    std::int32_t position = 0;
    delay_push(buffer.data(), 3, new_samples.data(), prev.data(), 3, position, 1);
    EXPECT_EQ(bits(new_samples[0]), bits(-0.0));
    EXPECT_EQ(new_samples[1], 1e308);
    EXPECT_EQ(bits(new_samples[2]), bits(payload_nan));
    EXPECT_EQ(bits(prev[2]), bits(payload_nan));
    EXPECT_EQ(buffer[1], std::numeric_limits<double>::infinity()) << "1e308 - (-1e308) overflows as a double would";
}

TEST(DelayLine, ThreeBlocksComeBackNewestFirstAndThePositionReturns)
{
    const std::int32_t channels = 2, length = 6;
    std::vector<double> buffer(length, -1.0), prev(channels, 0.0), raw(6, 0.0);
    // Starting in the middle makes the pushes wrap: t = 1 writes elements 2 and 3, t = 2 writes 0
    // and 1, t = 3 writes 4 and 5. Three pushes of 2 go once round the length of 6, so position is
    // 2 again.
    std::int32_t position = 2;
    for (double t = 1; t <= 3; ++t) {
        std::vector<double> sample{10 * t, 10 * t + 1};
        delay_push(buffer.data(), length, sample.data(), prev.data(), channels, position, 0);
    }
    EXPECT_EQ(position, 2);
    // Reading starts one block after position, at element 4 with {30, 31}, then wraps to 0 for
    // {20, 21} and goes on to 2 for {10, 11}. Pushes move backwards through the buffer, so reading
    // forwards gives newest first.
    delay_gather(raw.data(), 0, buffer.data(), position, length, channels, 3, channels);
    EXPECT_EQ(raw, (std::vector<double>{30, 31, 20, 21, 10, 11}));
}

// ---------------------------------------------------------------- delay_gather

TEST(DelayGather, WrapsPerBlockAndHonoursOffsetStrideAndSkippedBlocks)
{
    // Blocks of 2 at offsets 0, 2, 4 of a 6-element buffer: A = {0, 1}, B = {2, 3}, C = {4, 5}.
    const std::vector<double> buffer{0, 1, 2, 3, 4, 5};
    // offset is the first entry of raw to write, and stride is the distance in raw between the
    // starts of successive blocks. Neither affects where the buffer is read.
    struct Case {
        std::int32_t position, offset, blocks, stride;
        std::vector<double> raw;
        const char* why;
    };
    // The first block read is at (position + 2) mod 6. Blocks are skipped by adding their size to
    // position, which may then exceed the length: position 6 gives 8, which wraps to 2, block B.
    const Case cases[] = {
        {4, 0, 3, 2, {0, 1, 2, 3, 4, 5}, "start = position + channels = length wraps to 0"},
        {2, 0, 2, 2, {4, 5, 0, 1, -1, -1}, "the second block wraps from the end to the start"},
        {2 + 2 * 2, 0, 1, 2, {2, 3, -1, -1, -1, -1}, "skipping two blocks (a dead time of 2)"},
        {0, 1, 2, 3, {-1, 2, 3, -1, 4, 5}, "offset 1, stride 3 leaves gaps"},
        {0, 0, 0, 2, {-1, -1, -1, -1, -1, -1}, "no blocks, nothing written"},
    };
    for (const Case& c : cases) {
        // No buffer element is -1, so a -1 left in raw marks an entry that was not written.
        std::vector<double> raw(6, -1.0);
        delay_gather(raw.data(), c.offset, buffer.data(), c.position, 6, 2, c.blocks, c.stride);
        EXPECT_EQ(raw, c.raw) << c.why;
    }
}

TEST(DelayLine, OneChannelLinesMatchTheFormForAnyChannels)
{
    // The one-channel lines take their own inline path; the general form is the reference, over
    // every position (up to one length past the end, as skipped blocks give), wrap and stride,
    // with differencing, and with the new and previous samples in one array.
    for (std::int32_t length = 1; length <= 4; ++length) {
        std::vector<double> buffer(static_cast<std::size_t>(length));
        for (std::int32_t i = 0; i < length; ++i) {
            buffer[static_cast<std::size_t>(i)] = 10.0 + i;
        }
        for (std::int64_t position = 0; position < 2 * length; ++position) {
            for (std::int32_t blocks = 0; blocks <= length; ++blocks) {
                for (const std::int64_t stride : {1, 3}) {
                    // The furthest entry written is 2 + 3 * 3 = 11, for 4 blocks at stride 3, so
                    // 16 entries hold each case and leave some behind it to show stray writes.
                    std::vector<double> raw(16, -1.0), expected(16, -1.0);
                    delay_gather(raw.data(), 2, buffer.data(), position, length, 1, blocks, stride);
                    delay_gather_blocks(expected.data(), 2, buffer.data(), position, length, 1, blocks, stride);
                    ASSERT_EQ(raw, expected) << "length " << length << " position " << position << " blocks " << blocks;
                }
            }
        }
        for (std::int32_t position = 0; position < length; ++position) {
            for (const std::int32_t difference : {0, 1}) {
                for (const bool shared : {false, true}) {
                    std::vector<double> line(buffer), line_b(buffer), samples{5.0, 2.0}, samples_b{5.0, 2.0};
                    // Unshared, prev is the second element of samples, so the one comparison of
                    // samples below covers both the new and the previous value. Shared, it is the
                    // new sample itself, and the second element must stay untouched.
                    double* prev = shared ? samples.data() : samples.data() + 1;
                    double* prev_b = shared ? samples_b.data() : samples_b.data() + 1;
                    // Both forms move their position by reference, so each gets its own copy.
                    std::int32_t at = position, at_b = position;
                    delay_push(line.data(), length, samples.data(), prev, 1, at, difference);
                    delay_push_blocks(line_b.data(), length, samples_b.data(), prev_b, 1, at_b, difference);
                    ASSERT_EQ(line, line_b) << "length " << length << " position " << position;
                    ASSERT_EQ(samples, samples_b);
                    ASSERT_EQ(at, at_b);
                }
            }
        }
    }
}

// ---------------------------------------------------------------- build_regressor

// Lines whose blocks carry their time: u(t - k) = 100 + k, y(t - k) = 200 + k, w(t - k) = 300 + k,
// e(t - k) = 400 + k, one channel each, newest block just after the position.
struct SingleChannelLines {
    std::vector<double> u, y, w, e;
    // Zeroed, so fields the constructor does not set, such as e_difference, are 0.
    StateFields f{};

    SingleChannelLines(std::int32_t u_lags, std::int32_t y_lags, std::int32_t w_lags, std::int32_t e_lags,
                       std::int32_t u_delay, std::int32_t interleave)
    {
        f.u_channels = f.y_channels = f.w_channels = 1;
        f.u_lags = u_lags;
        f.y_lags = y_lags;
        f.w_lags = w_lags;
        f.e_lags = e_lags;
        f.u_delay = u_delay;
        f.interleave = interleave;
        // Lengths and positions differ between the lines, so using one line's fields for another
        // gives wrong values. For u, length 8 and position 3 put 100 at element 4, 103 at element
        // 7, 104 at element 0 and the oldest, 107, at element 3, the position itself.
        fill(u, f.u_length, f.u_position, 100, 8, 3);
        fill(y, f.y_length, f.y_position, 200, 5, 0);
        fill(w, f.w_length, f.w_position, 300, 4, 2);
        fill(e, f.e_length, f.e_position, 400, 3, 1);
    }

    // newest at position + 1 (mod length), then older ones: element (position + 1 + k) mod length = base + k
    static void fill(std::vector<double>& line, std::int32_t& length, std::int32_t& position, double base,
                     std::int32_t n, std::int32_t pos)
    {
        line.assign(n, 0.0);
        length = n;
        position = pos;
        for (std::int32_t k = 0; k < n; ++k) {
            line[(pos + 1 + k) % n] = base + k;
        }
    }

    std::vector<double> build(std::int32_t n) const
    {
        // regressor_work is given 5 * n doubles for a regressor of n entries, and the gathered
        // entries are read back from the first n. Those that build_regressor leaves alone still
        // hold -1.
        std::vector<double> work(5 * n, -1.0);
        const RegressorWork rw = regressor_work(work.data(), n);
        build_regressor(rw, u.data(), y.data(), w.data(), e.data(), f);
        return std::vector<double>(work.begin(), work.begin() + n);
    }
};

// n is the size of the regressor built and raw its expected entries, with -1 for untouched ones.
// extent is one past the last entry written, which can be more than the number of entries gathered
// when interleaving leaves gaps.
struct LayoutCase {
    std::int32_t u_lags, y_lags, w_lags, e_lags, u_delay, interleave, n;
    std::vector<double> raw;
    std::int64_t extent;
    const char* why;
};

TEST(BuildRegressor, Layouts)
{
    // Value v: 100 + k is u(t - k), 200 + k is y(t - k), 300 + k is w(t - 1 - k)... as stored, the
    // newest w and e blocks are the previous step's: 300 = w(t - 1), 400 = e(t - 1).
    const LayoutCase cases[] = {
        {2, 2, 1, 1, 0, 0, 7, {200, 100, 101, 201, 202, 300, 400}, 7, "grouped"},
        {2, 2, 1, 1, 0, 1, 7, {200, 100, 201, 101, 202, 300, 400}, 7,
         "interleaved: y(t), u(t), y(t-1), u(t-1), y(t-2), then w and e"},
        {2, 0, 0, 1, 1, 0, 5, {200, 101, 102, 400, -1}, 4, "u_delay = 1, entries past A keep their content"},
        {1, 0, 0, 0, 2, 0, 2, {200, 102}, 2, "u_delay = 2: the input of two steps earlier"},
        {1, 0, 0, 0, 2, 1, 2, {200, 102}, 2, "only u lags: interleaved equals grouped"},
        {0, 3, 0, 0, 0, 1, 4, {200, 201, 202, 203}, 4, "only y lags: interleaved equals grouped"},
        {3, 1, 0, 0, 0, 1, 6, {200, 100, 201, 101, -1, 102}, 6,
         "u_lags = 3, y_lags = 1: entry 4 is a gap, the third input block lies past A = 5"},
        {3, 1, 0, 1, 0, 1, 6, {200, 100, 201, 101, -1, 400}, 6, "the residual group overwrites the third input block"},
        {1, 3, 0, 0, 0, 1, 8, {200, 100, 201, -1, 202, -1, 203, -1}, 7,
         "y_lags = u_lags + 2: the output blocks leave gaps where inputs would stand"},
        {2, 1, 0, 0, 0, 1, 5, {200, 100, 201, 101, -1}, 4, "u_lags = y_lags + 1: no gap"},
        {2, 0, 0, 0, -1, 0, 3, {200, 107, 100}, 3,
         "u_delay = -1: the first block is the one at u_position, the oldest of the line"},
        {-2, -1, -3, -1, 0, 0, 2, {200, -1}, 1, "negative lag counts gather nothing"},
        {2, -1, 0, 0, 0, 1, 3, {200, 100, 101}, 3, "interleaved with a negative y_lags: the inputs alone"},
        {0, 1, 0, 0, -7, 0, 2, {200, 201}, 2, "a dead time without input lags is never read"},
    };
    for (const LayoutCase& c : cases) {
        // The dead time moves the first input block read: u_delay = 1 starts at 101, while -1
        // starts one block before the newest and so finds 107.
        const SingleChannelLines lines(c.u_lags, c.y_lags, c.w_lags, c.e_lags, c.u_delay, c.interleave);
        EXPECT_EQ(lines.build(c.n), c.raw) << c.why;
        EXPECT_EQ(regressor_extent(lines.f), c.extent) << c.why;
    }
}

TEST(BuildRegressor, MultiChannelBlocksAndEntryCount)
{
    // nu = 2, ny = 1, nw = 3: the blocks keep their channel order and the stride is one pair.
    StateFields f{};
    f.u_channels = 2;
    f.y_channels = 1;
    f.w_channels = 3;
    f.u_lags = 2;
    f.y_lags = 1;
    f.w_lags = 1;
    f.interleave = 1;
    const std::vector<double> u{10, 11, 20, 21, 30, 31}, y{1, 2, 3}, w{7, 8, 9};
    f.u_length = 6;
    // The third u block {30, 31} and the third y value are in the lines but beyond the lags, so
    // they must not appear in the result.
    f.u_position = 4;  // newest u block at 0: {10, 11}, then {20, 21}
    f.y_length = 3;
    f.y_position = 2;  // newest y at 0: 1, then 2
    f.w_length = 3;
    f.w_position = 0;  // newest w block at 3 -> wraps to 0
    std::vector<double> work(5 * 10, -1.0);
    // e may be null here because e_lags is 0 and no residual block is gathered.
    build_regressor(regressor_work(work.data(), 10), u.data(), y.data(), w.data(), nullptr, f);
    const std::vector<double> raw(work.begin(), work.begin() + 10);
    // One pair is 1 output and 2 inputs, so y goes to entries 0 and 3 and the u blocks to 1 and 4.
    // The w block follows at 6, and the tenth entry is left alone.
    EXPECT_EQ(raw, (std::vector<double>{1, 10, 11, 2, 20, 21, 7, 8, 9, -1}));
    // The current output, then 2 lags of 2 inputs, 1 lag of 1 output and 1 lag of 3 w channels
    // make 9. The extent is also 9, as this layout has no gaps.
    EXPECT_EQ(regressor_entries(f), 1 + 4 + 1 + 3);
    EXPECT_EQ(regressor_extent(f), 9);
}

TEST(RegressorExtent, HugeFieldsSaturateInsteadOfOverflowing)
{
    StateFields f{};
    // A single product of lags and channels is just under 2^62 and fits an int64, and so does the
    // sum of two, but a third passes INT64_MAX. Saturating the products alone would therefore not
    // be enough.
    f.u_channels = f.y_channels = f.w_channels = INT32_MAX;
    f.u_lags = f.y_lags = f.w_lags = f.e_lags = INT32_MAX;
    EXPECT_EQ(regressor_entries(f), INT64_MAX);
    f.interleave = 1;
    EXPECT_EQ(regressor_extent(f), INT64_MAX);
}

// ---------------------------------------------------------------- quantizer

struct QuantCase {
    // raw, scale and width are the inputs, normalized and code the expected outputs. width is a
    // double because quantize_signal takes its widths as doubles and converts them itself.
    double raw, scale, width, normalized, code;
    const char* why;
};

TEST(Quantizer, Entries)
{
    // On a grid, raw / scale is clipped to -1 .. 1, multiplied by 16384, truncated, and cut to a
    // multiple of 2^(15 - width); normalized is that code / 16384. For 0.3 at width 8 the step is
    // 128: 4915 holds 38 steps, 38 * 128 = 4864, and 4864 / 16384 = 0.296875. Only the low 16 bits
    // of the converted width count, so 65544 = 65536 + 8 acts as 8, and only 1 .. 14 select a
    // grid.
    const QuantCase cases[] = {
        {0.3, 1.0, 8, 0.296875, 4864.0, "4915.2 -> 4915 -> 4864"},
        {-0.3, 1.0, 8, -0.296875, -4864.0, "cut toward zero on the magnitude"},
        {0.3, 2.0, 14, 2456.0 / 16384, 2456.0, "0.15 * 16384 = 2457.6 -> 2457 -> 2456 (steps of 2)"},
        {5.0, 1.5, 1, 1.0, 16384.0, "clipped at s: 16384 survives width 1"},
        {5.0, 1.5, 14, 1.0, 16384.0, "clipped at s: 16384 survives width 14"},
        {-5.0, 1.5, 7, -1.0, -16384.0, "clipped at -s"},
        {0.99, 1.0, 1, 0.0, 0.0, "width 1: 0.99 s gives 0"},
        {-0.99, 1.0, 1, 0.0, 0.0, "width 1: -0.99 s gives 0"},
        {0.3, 1.0, 0, 0.3, 4915.2, "width 0: scaled, not cut"},
        {0.3, 1.0, 15, 0.3, 4915.2, "width 15: scaled, not cut"},
        {0.3, 1.0, -3, 0.3, 4915.2, "width -3: scaled, not cut"},
        {0.3, 1.0, 65537, 0.0, 0.0, "65537 acts as 1"},
        {0.3, 1.0, 65544, 0.296875, 4864.0, "65544 acts as 8"},
        {0.3, 1.0, -65528, 0.296875, 4864.0, "-65528 acts as 8"},
        {0.3, 1.0, 8.9, 0.296875, 4864.0, "the width is truncated"},
        {0.3, 1.0, 1e10, 0.3, 4915.2, "a width outside int32 becomes -2^31, low bits 0"},
        {0.3, 1.0, NaN, 0.3, 4915.2, "a NaN width becomes -2^31, low bits 0"},
        {7.5, 0.0, 8, 7.5, 0.0, "scale 0 passes raw through unclipped"},
        {-7.5, -2.0, 8, -7.5, 0.0, "negative scale passes raw through"},
        {NaN, 1.0, 8, 0.0, 0.0, "NaN raw on a grid: the code of NaN has low bits 0"},
        {NaN, 1.0, 0, NaN, NaN, "NaN raw, no grid: NaN in both"},
        {0.3, NaN, 8, 0.0, 0.0, "a NaN scale is not pass-through; NaN code cut to 0"},
        {0.3, NaN, 20, NaN, NaN, "a NaN scale without a grid gives NaN"},
    };
    for (const QuantCase& c : cases) {
        // No case expects -9, so an output that was never written fails.
        double normalized = -9, code = -9;
        const std::int32_t n = 1;
        // Widths come before scales in the call, the reverse of their order in QuantCase.
        quantize_signal(&c.raw, n, &normalized, &code, &c.width, &c.scale);
        // EXPECT_EQ can never succeed on a NaN, so these cases are tested apart. In this table
        // normalized and code are NaN together.
        if (std::isnan(c.normalized)) {
            EXPECT_TRUE(std::isnan(normalized) && std::isnan(code)) << c.why;
        } else {
            // Exact comparison is sound here: 16384 is a power of two, so scaling by it changes
            // only the exponent, and 0.3 * 16384 is the same double as 4915.2.
            EXPECT_EQ(normalized, c.normalized) << c.why;
            EXPECT_EQ(code, c.code) << c.why;
        }
    }
}

TEST(Quantizer, EntriesAreIndependentAndNonPositiveCountsWriteNothing)
{
    // Three different treatments side by side: a grid of width 8, no grid, and the pass-through of
    // a negative scale, which keeps 4.0 and gives code 0.
    const std::vector<double> raw{0.3, 0.3, 4.0}, widths{8, 0, 3}, scales{1, 1, -1};
    std::vector<double> normalized(3, -9), codes(3, -9);
    // The counts 0 and -2 run first, while both outputs still hold -9, so that a single stray
    // write would show.
    std::int32_t n = 0;
    quantize_signal(raw.data(), n, normalized.data(), codes.data(), widths.data(), scales.data());
    EXPECT_EQ(normalized, std::vector<double>(3, -9));
    n = -2;
    quantize_signal(raw.data(), n, normalized.data(), codes.data(), widths.data(), scales.data());
    EXPECT_EQ(codes, std::vector<double>(3, -9));
    n = 3;
    quantize_signal(raw.data(), n, normalized.data(), codes.data(), widths.data(), scales.data());
    EXPECT_EQ(normalized, (std::vector<double>{0.296875, 0.3, 4.0}));
    EXPECT_EQ(codes, (std::vector<double>{4864.0, 0.3 * 16384, 0.0}));
}

TEST(TruncateCode, EveryCodeEveryWidthAgainstDivision)
{
    for (std::int16_t b = 1; b <= 14; ++b) {
        // From 16384 at width 1 down to 2 at width 14.
        const std::int64_t step = std::int64_t{1} << (15 - b);
        // The counter is wider than the code: an int16_t can never exceed INT16_MAX, so the loop
        // would not end.
        for (std::int32_t code = INT16_MIN; code <= INT16_MAX; ++code) {
            auto c = static_cast<std::int16_t>(code);
            truncate_code(c, b);
            // Division sets the rule for negative codes: -4915 at width 8 gives -38 * 128 = -4864,
            // whereas clearing the low bits in two's complement would give -4992. INT16_MIN is a
            // multiple of every step and stays as it is, although its magnitude does not fit an
            // int16_t.
            ASSERT_EQ(c, code / step * step) << "code " << code << " width " << b;  // '/' cuts toward zero
        }
    }
}

TEST(TruncateCode, WidthsOffTheGridLeaveTheCode)
{
    // 0 and 15 are the nearest widths on either side of 1 .. 14, and the negative ones would give
    // a shift count above 15 if they were used.
    for (const std::int16_t b : {std::int16_t{0}, std::int16_t{15}, std::int16_t{-3}, std::int16_t{INT16_MIN}}) {
        // An odd code, so a cut by even the smallest step, 2, would change it.
        std::int16_t c = -12345;
        truncate_code(c, b);
        EXPECT_EQ(c, -12345) << "width " << b;
    }
}

}  // namespace
