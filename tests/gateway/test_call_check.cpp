// The checks of a call: each out-of-range configuration rejected with its message, and every
// configuration the step defines, odd ones included, accepted and run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "array_set.h"
#include "gateway/regressor.h"
#include "probe_calls.h"
#include "skeleton_probe.h"

namespace {

// Two input channels, dead time 1, every group used and every line differenced; the lines are
// exactly as long as their lags need.
StateFields base_fields()
{
    // probe_fields sizes its lines for one input channel and no dead time, so the input line is
    // set again below.
    StateFields f = probe_fields(2, 1, 1, 1);
    f.u_channels = 2;
    f.u_delay = 1;
    // (u_delay + u_lags) * u_channels = (1 + 2) * 2 = 6. One lag or one delay step more no longer
    // fits, which the rejection cases rely on.
    f.u_length = 6;
    // The start of the last of the three blocks 0, 2 and 4. A position has to be a multiple of the
    // channel count.
    f.u_position = 4;
    f.y_position = 1;
    f.u_difference = f.y_difference = f.w_difference = f.e_difference = 1;
    // Must follow the channel and lag settings it is computed from. Here it gives 1 + 2 * 2 + 1 +
    // 1 + 1 = 8 entries, the number that several expected messages quote.
    f.regressor_length = static_cast<std::int32_t>(regressor_extent(f));
    return f;
}

// A change of the base fields and then of the arrays built for them; either may be empty.
struct Config {
    // Runs before the arrays are built, so the array sizes follow the changed fields and the fault
    // under test lies in the fields alone.
    std::function<void(StateFields&)> fields = nullptr;
    // Runs on the finished arrays, to make their sizes or contents disagree with fields that are
    // still valid.
    std::function<void(ArraySet&)> arrays = nullptr;
};

// Builds one call from a Config, in the fixed order base fields, field change, arrays, array
// change. Each case starts again from base_fields, so no change carries over into the next case.
ArraySet build(const Config& c)
{
    StateFields f = base_fields();
    if (c.fields) {
        c.fields(f);
    }
    ArraySet io = probe_inputs(f);
    if (c.arrays) {
        c.arrays(io);
    }
    return io;
}

// Counts element from 0, as the messages do, while the argument number counts from 1. It writes a
// raw double, so it can store NaN, fractions and values beyond 32 bits that StateFields cannot
// hold.
void set_state(ArraySet& io, int element, double value) { io[PROBE_STATE_ARG - 1][element] = value; }

TEST(CallCheck, RejectsWhatWouldLeaveTheArraysOrOverflow)
{
    // Pairs one invalid configuration with the full text expected for it.
    struct Case {
        Config config;
        const char* message;
    };
    const std::string sv = "argument 15 (StateVector) ";
    // Most cases change one thing, and the text then shows which check caught it. Where several
    // fields change, it also fixes the order of the checks: with w_channels = -1, w_length = 0 and
    // w_lags = 1 the negative channel count is reported, not the short line. Sizes named in the
    // messages are those of the base fields unless the case sets them, so a change to base_fields
    // means going through these texts again.
    const Case cases[] = {
        {{{}, [](ArraySet& io) { io.arrays.pop_back(); }}, "expected 16 input arrays, got 15"},
        {{{}, [](ArraySet& io) { io[14].resize(23); }},
         "argument 15 (StateVector) has 23 elements, needs 24"},
        {{{}, [](ArraySet& io) { set_state(io, 3, std::nan("")); }},
         "argument 15 (StateVector) element 3 (u_length) is NaN, needs an integer in the 32-bit range"},
        {{{}, [](ArraySet& io) { set_state(io, 22, 3e9); }},
         "argument 15 (StateVector) element 22 (probe_a) = 3000000000 is outside the 32-bit integer range"},
        {{{}, [](ArraySet& io) { set_state(io, 6, -2147483649.0); }},
         "argument 15 (StateVector) element 6 (y_position) = -2147483649 is outside the 32-bit integer range"},
        {{[](StateFields& f) { f.y_channels = 0; }},
         "argument 15 (StateVector) element 1 (y_channels) = 0 is less than 1"},
        {{[](StateFields& f) { f.u_channels = -2; }},
         "argument 15 (StateVector) element 0 (u_channels) = -2 is negative"},
        // The write position visits every block, so the start reaches the front of the line at
        // some step even where it does not at this one.
        {{[](StateFields& f) { f.u_delay = -2; }},
         "argument 15 (StateVector) element 15 (u_delay) = -2 puts the first input block 2 elements before the "
         "write position, which reaches the start of u_line (argument 10) once in every u_length / u_channels "
         "steps; the dead time must be at least -1"},
        {{[](StateFields& f) { f.u_delay = INT32_MIN; }},
         "argument 15 (StateVector) element 15 (u_delay) = -2147483648 puts the first input block 4294967294 "
         "elements before the write position, which reaches the start of u_line (argument 10) once in every "
         "u_length / u_channels steps; the dead time must be at least -1"},
        {{[](StateFields& f) { f.w_channels = -1; f.w_length = 0; f.w_lags = 1; }},
         "argument 15 (StateVector) element 2 (w_channels) = -1 is negative"},
        {{[](StateFields& f) { f.w_channels = -1; f.w_lags = 0; }},
         "argument 15 (StateVector) element 2 (w_channels) = -1 is negative"},
        {{[](StateFields& f) { f.regressor_length = -1; }},
         "argument 15 (StateVector) element 21 (regressor_length) = -1 is negative"},
        {{[](StateFields& f) { f.u_length = 7; }},
         "argument 15 (StateVector) element 3 (u_length) = 7 is not a multiple of element 0 (u_channels) = 2 "
         "(line u_line, argument 10)"},
        {{[](StateFields& f) { f.w_channels = 0; }},
         "argument 15 (StateVector) element 7 (w_length) = 1 is not a multiple of element 2 (w_channels) = 0 "
         "(line w_line, argument 12)"},
        {{[](StateFields& f) { f.u_position = 3; }},
         "argument 15 (StateVector) element 4 (u_position) = 3 is not a multiple of u_channels = 2 in 0 .. 4 "
         "(line u_line, argument 10)"},
        {{[](StateFields& f) { f.u_position = 6; }},
         "argument 15 (StateVector) element 4 (u_position) = 6 is not a multiple of u_channels = 2 in 0 .. 4 "
         "(line u_line, argument 10)"},
        {{[](StateFields& f) { f.e_position = -1; }},
         "argument 15 (StateVector) element 10 (e_position) = -1 is not a multiple of y_channels = 1 in 0 .. 0 "
         "(line e_line, argument 13)"},
        {{[](StateFields& f) { f.u_delay = 2; }},
         "argument 15 (StateVector) element 11 (u_lags) = 2 needs (u_delay + u_lags) * u_channels = 8 elements "
         "of u_line, but element 3 (u_length) = 6"},
        {{[](StateFields& f) { f.y_lags = 2; }},
         "argument 15 (StateVector) element 12 (y_lags) = 2 needs (1 + y_lags) * y_channels = 3 elements of "
         "y_line, but element 5 (y_length) = 2"},
        {{[](StateFields& f) { f.y_lags = 0; f.y_length = 0; f.y_position = 0; }},
         "argument 15 (StateVector) element 12 (y_lags) = 0 needs (1 + y_lags) * y_channels = 1 elements of "
         "y_line, but element 5 (y_length) = 0"},
        {{[](StateFields& f) { f.w_length = 0; }},
         "argument 15 (StateVector) element 13 (w_lags) = 1 needs w_lags * w_channels = 1 elements of w_line, "
         "but element 7 (w_length) = 0"},
        {{[](StateFields& f) { f.w_channels = 0; f.w_length = -3; }},
         "argument 15 (StateVector) element 13 (w_lags) = 1 needs w_lags * w_channels = 0 elements of w_line, "
         "but element 7 (w_length) = -3"},
        {{[](StateFields& f) { f.e_lags = 2; }},
         "argument 15 (StateVector) element 14 (e_lags) = 2 needs e_lags * y_channels = 2 elements of e_line, "
         "but element 9 (e_length) = 1"},
        {{[](StateFields& f) { f.u_lags = INT32_MAX; f.u_delay = INT32_MAX; }},
         "argument 15 (StateVector) element 11 (u_lags) = 2147483647 needs (u_delay + u_lags) * u_channels = "
         "8589934588 elements of u_line, but element 3 (u_length) = 6"},
        {{[](StateFields& f) { f.regressor_length -= 1; }},
         "argument 15 (StateVector) element 21 (regressor_length) = 7 is smaller than the 8 entries the grouped "
         "layout writes"},
        {{[](StateFields& f) {
              // The interleaved layout can leave gaps when the two lag counts differ, so the
              // number of entries written is not the sum of the block sizes.
              f.interleave = 1;
              f.u_lags = 1;
              f.y_lags = 3;
              f.y_length = 4;
              // The plain sum of the blocks, 1 + 2 + 3 + 1 + 1 = 8, would do for the grouped
              // layout but is two short of the 10 entries that the interleaved one spans.
              f.regressor_length = 1 + 2 + 3 + 1 + 1;
          }},
         "argument 15 (StateVector) element 21 (regressor_length) = 8 is smaller than the 10 entries the "
         "interleaved layout writes"},
        {{{}, [](ArraySet& io) { io[0] = {1.0}; }},
         "argument 1 (u_new) has 1 elements, needs u_channels = 2 (StateVector element 0)"},
        {{{}, [](ArraySet& io) { io[5] = {}; }},
         "argument 6 (u_prev) has 0 elements, needs u_channels = 2 (StateVector element 0)"},
        {{{}, [](ArraySet& io) { io[2] = {}; }},
         "argument 3 (w_new) has 0 elements, needs w_channels = 1 (StateVector element 2)"},
        {{{}, [](ArraySet& io) { io[8] = {}; }},
         "argument 9 (e_prev) has 0 elements, needs y_channels = 1 (StateVector element 1)"},
        {{{}, [](ArraySet& io) { io[4] = {}; }},
         "argument 5 (residual) has 0 elements, needs y_channels = 1 (StateVector element 1)"},
        {{{}, [](ArraySet& io) { io[10] = {0.0}; }},
         "argument 11 (y_line) has 1 elements, needs y_length = 2 (StateVector element 5)"},
        {{{}, [](ArraySet& io) { io[12] = {}; }},
         "argument 13 (e_line) has 0 elements, needs e_length = 1 (StateVector element 9)"},
        {{{}, [](ArraySet& io) { io[15].pop_back(); }},
         "argument 16 (RegressorWork) has 39 elements, needs 5 * regressor_length = 40 (StateVector element 21)"},
        {{{}, [](ArraySet& io) { io[3] = {}; }}, "argument 4 (probe_out) has 0 elements, needs one probe value = 1"},
    };
    // The cases run independently with EXPECT, so one wrong message does not hide the others.
    for (const Case& c : cases) {
        ArraySet io = build(c.config);
        const HarnessResult r = harness_call(skeleton_probe_spec, io);
        EXPECT_FALSE(r.ok) << c.message;
        // Compares the whole text, not a part of it, so rewording a message or renaming an
        // argument or a field has to be matched in the table above.
        EXPECT_EQ(r.error, c.message);
    }
}

TEST(CallCheck, AcceptsEveryConfigurationTheStepDefines)
{
    // The reason is printed on failure, since an accepted call has no message of its own to
    // identify the case.
    struct Case {
        Config config;
        const char* why;
    };
    // These cases mark the edge of what the checks must let through: a check made stricter than
    // the step needs fails here. Fractions are truncated towards zero before the range is judged,
    // so 2.9 counts as 2 channels and -2147483648.9 as the smallest 32-bit integer, and both pass.
    const Case cases[] = {
        {{}, "lines exactly as long as their lags"},
        {{[](StateFields& f) {
              // Three channels with a line of length 0: nothing is pushed and nothing is gathered,
              // so w_new and w_prev may be empty although the channel count is positive.
              f.w_channels = 3;
              f.w_length = 0;
              f.w_position = 0;
              f.w_lags = 0;
              // The single w entry is gone, which leaves 7 of the 8 base entries.
              f.regressor_length -= 1;
          },
          [](ArraySet& io) { io[2] = {}; io[7] = {}; }},
         "a zero-length line without lags needs no samples"},
        {{[](StateFields& f) {
              // With no lags and a length that is not positive, the position has no meaning, so
              // even -7 has to pass.
              f.w_lags = 0;
              f.w_length = -5;
              f.w_position = -7;
              f.e_lags = 0;
              f.e_length = 0;
              // Far outside the line, but the line has length 0 and the position is not used to
              // reach an element.
              f.e_position = 12345;
              // One w entry and one e entry fewer, 8 - 2 = 6.
              f.regressor_length -= 2;
          },
          [](ArraySet& io) { io[8] = {}; }},
         "negative and zero lengths with any position; e_prev not read when e_line is not pushed"},
        {{[](StateFields& f) {
              // The same lags as in the rejected interleaved case, this time with enough room.
              f.interleave = 1;
              f.u_lags = 1;
              f.y_lags = 3;
              f.y_length = 4;
              // 10 entries are what the layout spans, and 3 more show that a longer regressor is
              // allowed.
              f.regressor_length = 10 + 3;
          }},
         "interleaved with gaps, and extra entries"},
        {{[](StateFields& f) { f.interleave = 1; f.u_channels = 1; f.u_lags = 4; f.u_length = 5; f.u_position = 2;
              // The input line is exactly full, (1 + 4) * 1 = 5. With four input lags against one
              // output lag, the later input blocks have no output block to alternate with.
              f.regressor_length = 11; }},
         "interleaved, the input blocks run into the tail"},
        {{[](StateFields& f) { f.interleave = -1; f.u_difference = 7; f.w_difference = -2; }},
         "any nonzero flag"},
        {{[](StateFields& f) { f.u_difference = 0; f.y_difference = 0; f.w_difference = 0; f.e_difference = 0; },
          [](ArraySet& io) { io[5] = {}; io[6] = {}; io[7] = {}; io[8] = {}; }},
         "no differencing: the prev arrays are not read"},
        {{{}, [](ArraySet& io) { set_state(io, 0, 2.9); set_state(io, 22, -2147483648.9); set_state(io, 23, 1e9 + 0.5); }},
         "fields that are not integers are truncated"},
        {{[](StateFields& f) { f.u_channels = 0; f.u_lags = 0; f.u_length = 0; f.u_delay = 100; f.regressor_length = 4; }},
         "no input channels, a dead time with no input group"},
        {{[](StateFields& f) { f.u_lags = 0; f.u_delay = 5; f.regressor_length = 4; }},
         "a dead time longer than the line when the input group is not used"},
        {{[](StateFields& f) { f.u_lags = 0; f.u_delay = INT32_MIN; f.regressor_length = 4; }},
         "any dead time when the input group is not used"},
        {{[](StateFields& f) { f.u_delay = -1; }},
         "a dead time of -1: the first input block is the one at u_position, inside the line"},
        {{[](StateFields& f) { f.u_lags = -2; f.y_lags = -1; f.w_lags = -7; f.e_lags = -1; f.regressor_length = 1; }},
         "negative lag counts: no blocks"},
        {{[](StateFields& f) {
              // Both the channel count and the lag count are negative, so their product is +6. A
              // check that looked only at the product would take the unused line for one that
              // needs elements.
              f.w_channels = -3;
              f.w_length = 0;
              f.w_lags = -2;
              // Taken from regressor_extent rather than written as a number, so the length agrees
              // with what the code under test computes for these signs.
              f.regressor_length = static_cast<std::int32_t>(regressor_extent(f));
          },
          [](ArraySet& io) { io[2] = {}; io[7] = {}; }},
         "a negative channel count on an unused line of length 0, with a negative lag count"},
        {{[](StateFields& f) { f.y_channels = 2; f.y_length = 4; f.y_position = 2; f.e_length = 2; f.e_lags = 1;
              // Two output channels double every block of y and e. The regressor becomes 2 + 4 + 2
              // + 1 + 2 = 11 entries, and y_length = (1 + 1) * 2 = 4 is again just enough.
              f.e_position = 0; f.regressor_length = static_cast<std::int32_t>(regressor_extent(f)); }},
         "two output channels: two residual samples"},
        {{{}, [](ArraySet& io) {
              // RegressorWork holds five blocks of n entries, so n = 40 / 5 = 8 here.
              const std::size_t n = io[15].size() / 5;
              // Zero, negative, fractional, oversized and NaN widths. With n = 8 each value is
              // used once, together with the scale at the same index.
              const double widths[] = {0, 15, -3, 65537, std::nan(""), 1e12, 14, 1};
              const double scales[] = {0, -2, std::nan(""), 1e-300, 1, 1, 0.5, 1e300};
              for (std::size_t i = 0; i < n; ++i) {
                  // The widths are the fifth block, elements 32 to 39 for n = 8, and the scales
                  // below are the fourth, elements 24 to 31.
                  io[15][4 * n + i] = widths[i % 8];
                  io[15][3 * n + i] = scales[i % 8];
              }
          }},
         "any widths and scales"},
        {{[](StateFields& f) { f.regressor_length += 1000; }, [](ArraySet& io) { io[15].resize(io[15].size()); }},
         "a regressor much longer than its entries"},
    };
    for (const Case& c : cases) {
        ArraySet io = build(c.config);
        HarnessResult r = harness_call(skeleton_probe_spec, io);
        EXPECT_TRUE(r.ok) << c.why << ": " << r.error;
        // Each further call takes the previous outputs as its inputs, so positions and lines carry
        // on. Four steps in all push more blocks than the three that the base input line holds,
        // which takes its write position past the wrap. The loop ends at the first failure because
        // r.outputs is only of use after a call that succeeded.
        for (int step = 0; r.ok && step < 3; ++step) {  // and keeps running
            r = harness_call(skeleton_probe_spec, r.outputs);
            EXPECT_TRUE(r.ok) << c.why << ": " << r.error;
        }
    }
}

}  // namespace
