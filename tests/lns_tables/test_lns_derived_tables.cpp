// The table-driven conversions against the formulas they replace: log and pow of the C library.
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "lns/lns_convert.h"
#include "lns/lns_int.h"

namespace {

// The conversion as the formula states it: floor(log(x) / log(2) * 1024 + 0.5), then the range.
LnsResult from_double_by_formula(double x)
{
    if (x == 0.0) {
        return {LNS_ZERO, LnsStatus::zero};
    }
    const int sign = x > 0.0 ? 0 : 1;
    const double log_q10 = std::floor((std::log(sign == 0 ? x : -x) / std::log(2.0)) * 1024.0 + 0.5);
    if (log_q10 > 131071) {
        const auto s = static_cast<LnsStatus>(sign + 4);
        return {lns_encode(131071, s), s};
    }
    if (log_q10 < -131071) {
        return {LNS_ZERO, static_cast<LnsStatus>(sign + 6)};
    }
    const auto s = static_cast<LnsStatus>(sign);
    return {lns_encode(trunc_to_int32(log_q10), s), s};
}

TEST(LnsDerivedTables, EveryWordConvertsToPowOfItsLog)
{
    for (std::int32_t log_q10 = -131071; log_q10 <= 131071; ++log_q10) {
        const double expected = std::pow(2.0, log_q10 * (1.0 / 1024.0));
        for (const LnsStatus s : {LnsStatus::pos, LnsStatus::neg}) {
            const double got = lns_word_to_double(lns_encode(log_q10, s));
            const double want = s == LnsStatus::pos ? expected : -expected;
#if defined(__GLIBC__)
            ASSERT_EQ(got, want) << "log " << log_q10;
#else
            // Another C library's pow may differ in the last bit.
            ASSERT_LE(std::fabs(got - want), std::fabs(want) * 0x1p-52) << "log " << log_q10;
#endif
        }
    }
}

// The rounding boundaries 2^((j + 0.5) / 1024) and 40 doubles on either side of each, across the
// whole range and past it, in both signs; plus the doubles the fast path leaves to the formula.
TEST(LnsDerivedTables, FromDoubleAgreesWithTheFormulaAroundEveryBoundary)
{
    int mismatches = 0;
    for (int e = -140; e <= 140 && mismatches < 5; e += 1) {
        for (int j = -1; j <= 1024; ++j) {
            double x = std::ldexp(std::pow(2.0, (j + 0.5) / 1024.0), e);
            for (int u = 0; u < 40; ++u) {
                x = std::nextafter(x, 0.0);
            }
            for (int u = 0; u < 80; ++u, x = std::nextafter(x, HUGE_VAL)) {
                for (const double y : {x, -x}) {
                    const LnsResult got = lns_word_from_double(y);
                    const LnsResult want = from_double_by_formula(y);
                    if (got.word != want.word || got.status != want.status) {
                        ADD_FAILURE() << std::hexfloat << y << ": word " << got.word << " expected " << want.word;
                        ++mismatches;
                    }
                }
            }
        }
    }
    for (const double y : {std::nan(""), -std::nan(""), HUGE_VAL, -HUGE_VAL, 1e-310, -1e-310, 5e-324, 1e308,
                           -1e308, 0x1p-1022, 0x1.fffffffffffffp+1023}) {
        const LnsResult got = lns_word_from_double(y);
        const LnsResult want = from_double_by_formula(y);
        EXPECT_EQ(got.word, want.word) << y;
        EXPECT_EQ(got.status, want.status) << y;
    }
}

}  // namespace
