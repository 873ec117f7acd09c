// Sums and differences against log2(2^A +- 2^B) in double precision, for every distance of the
// two logs: an independent check of the coefficient tables and of the interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "lns/lns_operations.h"
#include "tests/lns/lns_model.h"

namespace {

// Largest distance of a result from the exact log, in units of 2^-10. Rounding alone costs 1/2;
// with the coefficients as they are, the interpolation reaches 0.619 on the sum path and 0.702 on
// the difference path, so a mistyped coefficient that adds a few hundredths somewhere shows.
constexpr double max_error_sum_q10 = 0.65;
constexpr double max_error_difference_q10 = 0.72;

// At the start of every row the interpolation adds c0 alone, and next to the pole the difference
// path subtracts one diff_near entry: both are the integer nearest to 2^14 times the function,
// so there the result is within 1/2 + 1/32 of the exact log. A mistyped entry that moves a result
// shows up here even when it stays inside the general bound.
constexpr double entry_error_q10 = 0.5 + 0.5 / 16 + 1e-9;

bool reads_one_entry(std::int64_t d_q10, bool difference)
{
    if (difference && d_q10 <= 32) return true;  // the near-pole table
    const std::int64_t first_row = difference ? 32 : 64;  // row width of the first segment
    if (difference && d_q10 < 512) return false;        // co-transformed
    if (d_q10 < 1024) return d_q10 % first_row == 0;
    for (std::int64_t start = 1024; start < 16384; start *= 2) {  // segments of 16 rows, doubling
        if (d_q10 < 2 * start) return (d_q10 - start) % (start / 16) == 0;
    }
    return false;
}

struct PathError {
    double worst = 0;
    LnsWord worst_b = 0;
    long off_by_one = 0;  // results one unit away from the correctly rounded log
    long count = 0;
};

// a = 1.0 (log 0) and every b of the given sign; add takes the sum path for sign 0 and the
// difference path for sign 1, sub the reverse.
PathError sweep(bool subtract, int b_sign)
{
    PathError e;
    const bool difference = (b_sign == 1) != subtract;
    for (std::int64_t lb = -131071; lb <= 131071; ++lb) {
        if (difference && lb == 0) continue;  // exact cancellation
        const LnsWord b = model_carried(b_sign, lb);
        const LnsResult r = subtract ? lns_sub_with_status(0, b) : lns_add_with_status(0, b);
        const double exact = model_exact_log_q10(0, lb, difference);
        const std::int64_t rounded = static_cast<std::int64_t>(std::floor(exact + 0.5));
        const ModelNumber got = model_decode(r.word);
        const int expected_sign = difference && lb > 0 ? 1 : 0;  // the larger magnitude, negated
        ++e.count;
        if (r.word == LNS_ZERO || r.word == LNS_INVALID || got.sign != expected_sign) {
            ADD_FAILURE() << (subtract ? "sub" : "add") << "(0, " << b << "): word " << r.word << ", expected sign "
                          << expected_sign << " and log near " << exact;
            continue;
        }
        const double err = std::fabs(static_cast<double>(got.log_q10) - exact);
        if (got.log_q10 != rounded) ++e.off_by_one;
        if (reads_one_entry(lb < 0 ? -lb : lb, difference)) {
            EXPECT_LE(err, entry_error_q10) << (subtract ? "sub" : "add") << "(0, " << b << "): log " << got.log_q10
                                            << ", exact " << exact << ": a single table entry is off";
        }
        EXPECT_LE(std::llabs(got.log_q10 - rounded), 1)
            << (subtract ? "sub" : "add") << "(0, " << b << "): log " << got.log_q10 << ", correctly rounded " << rounded;
        if (err > e.worst) {
            e.worst = err;
            e.worst_b = b;
        }
    }
    return e;
}

TEST(LnsAccuracy, EveryDistanceOfBothPathsIsCloseToTheExactLog)
{
    struct Sweep {
        bool subtract;
        int b_sign;
        double bound;
        const char* name;
    };
    const Sweep sweeps[] = {
        {false, 0, max_error_sum_q10, "add, sum path"},
        {false, 1, max_error_difference_q10, "add, difference path"},
        {true, 0, max_error_difference_q10, "sub, difference path"},
        {true, 1, max_error_sum_q10, "sub, sum path"},
    };
    for (const Sweep& s : sweeps) {
        const PathError e = sweep(s.subtract, s.b_sign);
        std::printf("%-22s largest error %.4f (units of 2^-10) at b = %d; %ld of %ld off the correctly rounded log by one\n",
                    s.name, e.worst, e.worst_b, e.off_by_one, e.count);
        EXPECT_LE(e.worst, s.bound) << s.name << ", worst at b = " << e.worst_b;
    }
}

}  // namespace
