// Word format, lns_unpack / lns_pack and the conversions between doubles and words.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "lns/lns_convert.h"
#include "lns/lns_int.h"
#include "lns/lns_word.h"
#include "tests/lns/lns_model.h"

namespace {

// Tests the conversions between doubles and words, and the splitting of a word into log and status
// and back. Example tables drive the single-word and array forms with the same inputs, so both
// must give the same answers. Two sweeps cover what examples can't: a round trip of all words with
// status 0 or 1, and the rounding on both sides of the boundaries between neighbouring logs.
// Words, logs and statuses travel as doubles through the array, pack and unpack interfaces, so the
// tables also pin truncation and NaN.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

int status_of(LnsStatus s) { return static_cast<int>(s); }

struct FromCase {
    double x;
    LnsWord word;
    int status;
    const char* why;
};

// L is 1024 times the log, rounded as floor(v + 0.5): 0.1 gives v = -3401.65, so L = -3402 and the
// word is 262144 - 3402 = 258742. From v = 131071.5 up L would pass the largest log, and below
// -131071.5 it would be -131072, whose field 0x20000 is the zero word's. The factors 1 +- 1e-12
// move v by about 1.5e-9, well above the spacing of doubles near 131071 and far below one step.
const FromCase from_double_cases[] = {
    {1.0, 0, 0, "1.0 has log 0"},
    {2.0, 1024, 0, "2.0 has log 1"},
    {0.5, 261120, 0, "0.5: negative log in the positive form"},
    {3.0, 1623, 0, "log2(3) * 1024 = 1623.0"},
    {-1.0, -262144, 1, "-1.0: sign bit set, sign-extended"},
    {-2.0, -261120, 1, "-2.0"},
    {-0.5, -1024, 1, "-0.5: negative log in the negative form"},
    {10.0, 3402, 0, "10"},
    {0.1, 258742, 0, "0.1: L = -3402"},
    {1e30, 102050, 0, "1e30"},
    {0.0, 131072, 2, "+0.0 is the zero word"},
    {-0.0, 131072, 2, "-0.0 is the zero word too"},
    {std::ldexp(1.0, 128), 131071, 4, "2^128 saturates"},
    {-std::ldexp(1.0, 128), -131073, 5, "-2^128 saturates negative"},
    {inf, 131071, 4, "+inf saturates"},
    {-inf, -131073, 5, "-inf saturates negative"},
    {std::numeric_limits<double>::max(), 131071, 4, "largest double saturates"},
    {std::ldexp(1.0, -129), 131072, 6, "2^-129 flushes to zero"},
    {-std::ldexp(1.0, -129), 131072, 7, "-2^-129 flushes with the negative status"},
    {std::numeric_limits<double>::denorm_min(), 131072, 6, "smallest subnormal flushes"},
    {nan, -262144, 1, "NaN: NaN log truncates to INT32_MIN, bits 17..0 zero, negative branch"},
    {std::pow(2.0, 131071.5 / 1024.0) * (1 - 1e-12), 131071, 0, "just below the saturation boundary"},
    {std::pow(2.0, 131071.5 / 1024.0) * (1 + 1e-12), 131071, 4, "just above the saturation boundary"},
    {std::pow(2.0, -131071.5 / 1024.0) * (1 + 1e-12), 131073, 0, "just above the flush boundary: L = -131071"},
    {std::pow(2.0, -131071.5 / 1024.0) * (1 - 1e-12), 131072, 6, "just below the flush boundary"},
    {-std::pow(2.0, -131071.5 / 1024.0) * (1 + 1e-12), -131071, 1, "negative, L = -131071"},
    {std::pow(2.0, 0.5 / 1024.0) * (1 + 1e-12), 1, 0, "a half step up rounds up"},
    {std::pow(2.0, 0.5 / 1024.0) * (1 - 1e-12), 0, 0, "just under a half step rounds down"},
    {std::pow(2.0, -0.5 / 1024.0) * (1 + 1e-12), 0, 0, "just over minus a half step rounds to 0"},
    {std::pow(2.0, -0.5 / 1024.0) * (1 - 1e-12), 262143, 0, "just under minus a half step: L = -1"},
};

TEST(LnsFromDouble, ExamplesWordAndStatus)
{
    for (const FromCase& c : from_double_cases) {
        const LnsResult r = lns_word_from_double(c.x);
        EXPECT_EQ(r.word, c.word) << c.why << " x=" << c.x;
        EXPECT_EQ(status_of(r.status), c.status) << c.why << " x=" << c.x;

        // No row expects -7, so an output that is left unwritten fails the check.
        double word = -7, status = -7;
        lns_from_double(&c.x, 1, &word, &status);
        EXPECT_EQ(word, static_cast<double>(c.word)) << c.why << " (array form)";
        EXPECT_EQ(status, static_cast<double>(c.status)) << c.why << " (array form)";
    }
}

// The word is a double because the array form takes words as doubles; the fractional and NaN rows
// exist for that reason.
struct ToCase {
    double word;
    double x;
    const char* why;
};

// The words 393216 and -131072 agree in bits 18 to 0 and differ from bit 19 up, yet the first
// converts to 0.0 and the second to -2^-128. Bit 19 alone changes nothing: 524288 still reads as
// log 0.
const ToCase to_double_cases[] = {
    {131072, 0.0, "zero word"},
    {393216, 0.0, "invalid word converts to 0.0"},
    {0, 1.0, "log 0"},
    {-262144, -1.0, "negative form of log 0"},
    {1024, 2.0, "log 1"},
    {-1024, -0.5, "negative form of log -1"},
    {261120, 0.5, "positive form of log -1"},
    {524288, 1.0, "bit 19 is not looked at"},
    {-131072, -std::ldexp(1.0, -128), "field 0x20000 with the sign set is a number, not the invalid word"},
    {1024.9, 2.0, "truncated toward zero"},
    {-0.7, 1.0, "-0.7 truncates to 0"},
    {nan, 1.0, "NaN truncates to INT32_MIN: sign 0, log 0"},
    {131071, std::pow(2.0, 131071.0 / 1024.0), "largest magnitude"},
    {-131073, -std::pow(2.0, 131071.0 / 1024.0), "largest negative magnitude"},
    {131073, std::pow(2.0, -131071.0 / 1024.0), "smallest magnitude"},
};

TEST(LnsToDouble, ExamplesAndSignOfZero)
{
    for (const ToCase& c : to_double_cases) {
        // The single-word function takes an integer, so the truncation that the array form does
        // itself is applied here first. Equality can be exact because dividing a log by 1024 loses
        // no bits.
        EXPECT_EQ(lns_word_to_double(trunc_to_int32(c.word)), c.x) << c.why;
        double x = -7;
        lns_to_double(&c.word, 1, &x);
        EXPECT_EQ(x, c.x) << c.why << " (array form)";
        // The comparison above treats -0.0 and 0.0 as equal, so the sign needs its own check.
        if (c.x == 0.0) {
            EXPECT_FALSE(std::signbit(x)) << c.why << ": must be +0.0";
        }
    }
}

struct UnpackCase {
    double word, log, status;
    const char* why;
};

// An ordinary log is the field sign-extended from bit 17: 261120 is 0x3FC00, which reads as -1024.
// Zero and invalid hand back the whole word, so zero yields 131072 and not the -131072 its field
// would give. NaN ends up positive here, while lns_from_double turns it into a negative word.
const UnpackCase unpack_cases[] = {
    {0, 0, 0, "1.0"},
    {-262144, 0, 1, "-1.0"},
    {261120, -1024, 0, "0.5"},
    {-1024, -1024, 1, "-0.5"},
    {131072, 131072, 2, "zero: the word itself as the log"},
    {393216, 393216, 3, "invalid: the word itself as the log"},
    {-131072, -131072, 1, "reserved field with sign set and bits 19.. set: a negative number"},
    {524288, 0, 0, "only bit 19 set"},
    {1623.7, 1623, 0, "truncated first"},
    {nan, 0, 0, "NaN becomes INT32_MIN: sign 0, field 0"},
};

TEST(LnsUnpack, Examples)
{
    for (const UnpackCase& c : unpack_cases) {
        double log = -7, status = -7;
        lns_unpack(c.word, log, status);
        EXPECT_EQ(log, c.log) << c.why;
        EXPECT_EQ(status, c.status) << c.why;
    }
}

// status_out is separate from status because a fractional input status comes back truncated, as
// 1.7 does as 1.
struct PackCase {
    double log, status, word, status_out;
    const char* why;
};

// With status 1 the 18-bit field gets bits 18 to 31 set, so log -5 stays -5 and log 5 becomes 5 -
// 262144 = -262139. Statuses 2, 6 and 7 give the zero word and 3 the invalid one, whatever the
// log. The last row keeps 300000 - 262144 = 37856.
const PackCase pack_cases[] = {
    {131071, 5, -131073, 5, "saturated negative"},
    {-5, 1, -5, 1, "negative log, negative form"},
    {5, 1, -262139, 1, "positive log, negative form"},
    {-1, 0, 262143, 0, "positive form of log -1"},
    {12345, 6, 131072, 6, "positive underflow flushes whatever the log"},
    {-3, 7, 131072, 7, "negative underflow"},
    {99, 2, 131072, 2, "zero"},
    {99, 3, 393216, 3, "invalid"},
    {131071, 4, 131071, 4, "saturated positive"},
    {5.9, 1.7, -262139, 1, "log and status truncated toward zero"},
    {-5.9, 0.2, 262139, 0, "-5.9 truncates to -5"},
    {300000, 0, 300000 & 0x3FFFF, 0, "only bits 17..0 of an out-of-range log"},
};

TEST(LnsPack, Examples)
{
    for (const PackCase& c : pack_cases) {
        double word = -7, status = -7;
        lns_pack(c.log, c.status, word, status);
        EXPECT_EQ(word, c.word) << c.why;
        EXPECT_EQ(status, c.status_out) << c.why;
    }
}

TEST(LnsConvertArrays, WritesExactlyCountElementsAndWorksInPlace)
{
    const std::vector<double> src = {1.0, -0.5, 0.0, nan, 3.0};
    // Two elements more than the count, filled with -9, show any write past the end.
    std::vector<double> words(7, -9.0), status(7, -9.0);
    // The status array is optional: a null pointer skips it.
    lns_from_double(src.data(), 5, words.data(), nullptr);
    EXPECT_EQ(words, (std::vector<double>{0, -1024, 131072, -262144, 1623, -9, -9}));

    lns_from_double(src.data(), 5, words.data(), status.data());
    EXPECT_EQ(status, (std::vector<double>{0, 1, 2, 1, 0, -9, -9}));

    // Input and output share one buffer, so each element must be read before its place is
    // overwritten. The way back isn't lossless: NaN returns as -1.0, and 3.0 as 2^(1623/1024).
    std::vector<double> buf = src;
    lns_from_double(buf.data(), 5, buf.data(), nullptr);
    EXPECT_EQ(buf, (std::vector<double>{0, -1024, 131072, -262144, 1623}));
    lns_to_double(buf.data(), 5, buf.data());
    EXPECT_EQ(buf, (std::vector<double>{1.0, -0.5, 0.0, -1.0, std::pow(2.0, 1623.0 / 1024.0)}));

    std::vector<double> untouched(3, -9.0);
    // A zero or negative count must write nothing, so passing one buffer for both outputs does no
    // harm here.
    lns_from_double(src.data(), 0, untouched.data(), untouched.data());
    lns_from_double(src.data(), -4, untouched.data(), untouched.data());
    lns_to_double(src.data(), -1, untouched.data());
    EXPECT_EQ(untouched, (std::vector<double>(3, -9.0)));
}

// Every word of status 0 or 1 survives the trip to a double and back.
TEST(LnsConvertExhaustive, EveryInRangeWordRoundTrips)
{
    std::vector<double> words;
    words.reserve(1 << 19);
    for (int sign = 0; sign <= 1; ++sign) {
        // Log -131072 is left out because its field is the reserved 0x20000. That leaves 262143
        // logs for each sign, 524286 words in all.
        for (std::int64_t log = -131071; log <= 131071; ++log) words.push_back(model_carried(sign, log));
    }
    std::vector<double> values(words.size()), back(words.size()), status(words.size());
    const int n = static_cast<int>(words.size());
    lns_to_double(words.data(), n, values.data());
    lns_from_double(values.data(), n, back.data(), status.data());
    for (std::size_t i = 0; i < words.size(); ++i) {
        ASSERT_EQ(back[i], words[i]) << "word " << words[i] << " value " << values[i];
        // A carried word is negative exactly when its sign bit is set, so the expected status
        // follows from the word itself.
        ASSERT_EQ(status[i], words[i] < 0 ? 1.0 : 0.0) << "word " << words[i];
    }
}

// The log rounded as floor((log(x) / log(2)) * 1024 + 0.5) in doubles, in that order: near every
// rounding boundary, a few units in the last place to either side, both signs.
std::int64_t formula_log_q10(double magnitude) { return static_cast<std::int64_t>(std::floor((std::log(magnitude) / std::log(2.0)) * 1024 + 0.5)); }

TEST(LnsConvertExhaustive, RoundsAsTheLogFormulaNearEveryBoundary)
{
    long failures = 0;
    // Stops before the boundary at 131071.5, above which values saturate and model_carried would
    // get a log outside the range.
    for (std::int64_t log = -131071; log < 131071; ++log) {
        const double boundary = std::pow(2.0, (static_cast<double>(log) + 0.5) / 1024.0);
        double below = boundary, above = boundary;
        for (int ulps = 1; ulps <= 64; ulps *= 2) {
            // Steps on from the previous distance instead of starting again: the passes add 1, 1,
            // 2, 4, up to 32 steps, so the total equals ulps each time.
            for (int k = ulps / 2; k < ulps; ++k) {
                below = std::nextafter(below, 0.0);
                above = std::nextafter(above, inf);
            }
            for (const double x : {below, above}) {
                // The expected log comes from the formula, not from the side of the boundary,
                // because this close to it the rounding errors of log and pow can decide which way
                // the result goes.
                const std::int64_t expected = formula_log_q10(x);
                const LnsResult pos = lns_word_from_double(x);
                const LnsResult neg = lns_word_from_double(-x);
                // Negating x must change the sign and leave the log alone. The count rises only on
                // a mismatch, as the right side of && is not evaluated otherwise.
                if ((pos.word != model_carried(0, expected) || neg.word != model_carried(1, expected)) && ++failures <= 10) {
                    ADD_FAILURE() << "x = " << x << " (" << ulps << " ulp from the boundary above log " << log
                                  << "): expected log " << expected << ", got words " << pos.word << " and " << neg.word;
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
