// Products, quotients and square roots, and the calling form shared by all operations.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "lns/lns_operations.h"
#include "tests/lns/lns_model.h"

namespace {

// Checks products, quotients and square roots of words, both against tables of worked examples and
// against values from the model functions over wider sets of operands. A word's low 18 bits hold
// the log of the magnitude, scaled by 1024 and in two's complement, and bit 18 holds the sign.
// Negative numbers are carried sign-extended, so -5 is a negative number with log -5. The last
// test goes through the forms that take and return doubles.
enum class Op { mul, div };

struct MulDivCase {
    Op op;
    LnsWord a, b, word;
    // As the rows use it: 0 positive, 1 negative, 2 zero, 3 invalid, 4 and 5 saturated positive
    // and negative, 6 and 7 flushed positive and negative.
    int status;
    const char* why;
};

constexpr LnsWord Z = LNS_ZERO;
constexpr LnsWord INV = LNS_INVALID;

// To trace a row, read the low 18 bits as a signed log: 131144 - 262144 = -131000, and -71 is
// negative with log -71. The logs add to -131071, whose field is 131073, and the minus sign
// carries it as 131073 - 262144 = -131071.
constexpr MulDivCase muldiv_cases[] = {
    {Op::mul, 1024, 1024, 2048, 0, "2 * 2 = 4"},
    {Op::mul, -262144, -262144, 0, 0, "(-1) * (-1) = 1"},
    {Op::mul, -262144, 0, -262144, 1, "(-1) * 1 = -1"},
    {Op::mul, 131071, 1, 131071, 4, "saturates positive"},
    {Op::mul, -131073, 1, -131073, 5, "saturates negative"},
    {Op::mul, 131144, -71, -131071, 1, "logs -131000 + -71 = -131071: still in range"},
    {Op::mul, 131073, 262143, Z, 6, "logs -131071 + -1: flushes"},
    {Op::mul, 131073, -1, Z, 7, "negative product flushes with status 7"},
    {Op::mul, -131072, 1, -131071, 1, "a decoded log of -131072 is a number"},
    {Op::mul, 524288 + 1024, 1024, 2048, 0, "bits 19 and up are ignored"},
    {Op::mul, Z, 5, Z, 2, "zero operand"},
    {Op::mul, 5, Z, Z, 2, "zero operand second"},
    {Op::mul, Z, INV, INV, 3, "invalid beats zero"},
    {Op::mul, INV, -5, INV, 3, "invalid spreads"},
    {Op::div, Z, Z, INV, 3, "0 / 0"},
    {Op::div, 5, Z, INV, 3, "x / 0"},
    {Op::div, -5, Z, INV, 3, "negative x / 0"},
    {Op::div, Z, 5, Z, 2, "0 / x"},
    {Op::div, INV, Z, INV, 3, "invalid first"},
    {Op::div, Z, INV, INV, 3, "invalid beats 0 / x"},
    {Op::div, 5, 7, 262142, 0, "log -2, positive"},
    {Op::div, -5, 7, -12, 1, "logs -5 - 7 = -12, negative"},
    {Op::div, 131071, 131073, 131071, 4, "131071 - (-131071) saturates"},
    {Op::div, -131073, 131073, -131073, 5, "saturates negative"},
    {Op::div, 131073, 1, Z, 6, "-131071 - 1 flushes"},
    {Op::div, 131073, 131073, 0, 0, "x / x = 1"},
};

TEST(LnsMulDiv, ExamplesWordAndStatus)
{
    for (const MulDivCase& c : muldiv_cases) {
        const LnsResult r = c.op == Op::mul ? lns_mul_with_status(c.a, c.b) : lns_div_with_status(c.a, c.b);
        const char* name = c.op == Op::mul ? "mul" : "div";
        EXPECT_EQ(r.word, c.word) << name << "(" << c.a << ", " << c.b << "): " << c.why;
        EXPECT_EQ(static_cast<int>(r.status), c.status) << name << "(" << c.a << ", " << c.b << "): " << c.why;
    }
}

// Operands near every boundary, in every form, against the model.
TEST(LnsMulDiv, BoundaryOperandsMatchModel)
{
    // The last four are not carried forms. 524288 and INT32_MIN are zero in their low 19 bits, so
    // they decode as 1; -131072 is the sign bit with the log field that Z uses.
    std::vector<LnsWord> words = {Z, INV, 524288, 524288 + 1024, -131072, INT32_MIN};
    // Pairs of these logs land on and just past the limits: 65535 - (-65536) = 131071 still fits,
    // while -65536 + -65536 = -131072 is one step too low and flushes.
    for (std::int64_t log : {-131071, -131070, -65536, -1025, -1, 0, 1, 1023, 65535, 131070, 131071}) {
        words.push_back(model_carried(0, log));
        words.push_back(model_carried(1, log));
    }
    for (LnsWord a : words) {
        for (LnsWord b : words) {
            const ModelResult mul = model_mul_div(a, b, false);
            const ModelResult div = model_mul_div(a, b, true);
            const LnsResult rm = lns_mul_with_status(a, b);
            const LnsResult rd = lns_div_with_status(a, b);
            EXPECT_EQ(rm.word, mul.word) << "mul " << a << " " << b;
            EXPECT_EQ(static_cast<int>(rm.status), mul.status) << "mul " << a << " " << b;
            EXPECT_EQ(rd.word, div.word) << "div " << a << " " << b;
            EXPECT_EQ(static_cast<int>(rd.status), div.status) << "div " << a << " " << b;
        }
    }
}

struct SqrtCase {
    LnsWord a, word;
    const char* why;
};

constexpr SqrtCase sqrt_cases[] = {
    {3, 1, "log 3 halves to 1"},
    {262141, 262142, "log -3 halves to -2: toward minus infinity"},
    {261120, 261632, "sqrt(0.5): log -1024 to -512"},
    {0, 0, "sqrt(1) = 1"},
    {2048, 1024, "sqrt(4) = 2"},
    {131073, 196608, "log -131071 to -65536"},
    {-5, INV, "negative number"},
    {-262144, INV, "sqrt(-1)"},
    {Z, Z, "sqrt(0) = 0"},
    {INV, INV, "invalid spreads"},
};

TEST(LnsSqrt, ExamplesAndEveryWord)
{
    for (const SqrtCase& c : sqrt_cases) {
        EXPECT_EQ(lns_sqrt_with_status(c.a).word, c.word) << "sqrt(" << c.a << "): " << c.why;
    }
    for (std::int32_t code = 0; code < (1 << 19); ++code) {
        // Code 393216 becomes -131072 here, so the loop does not pass INV itself; the table above
        // does.
        const LnsWord w = code < (1 << 18) ? code : code - (1 << 19);  // sign-extended from bit 18
        const ModelNumber n = model_decode(w);
        LnsWord expected = INV;
        // Z has to be picked out before the sign test: its sign bit is 0, and halving its log
        // field of -131072 would give 196608 as the expected word.
        if (w == Z) {
            expected = Z;
        } else if (w != INV && n.sign == 0) {
            expected = model_carried(0, model_floor_div(n.log_q10, 1));
        }
        ASSERT_EQ(lns_sqrt_with_status(w).word, expected) << "sqrt(" << w << ")";
    }
}

// The calling form truncates each operand toward zero (NaN and out-of-range to INT32_MIN, which
// decodes as +1.0) and returns the word of the inner form.
TEST(LnsCallingForm, TruncatesOperandsAndReturnsTheWord)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Truncation gives 1024 and 0, so this is 2 * 1 = 2. Rounding -0.7 down would give -1, the
    // word of a negative number.
    EXPECT_EQ(lns_mul(1024.9, -0.7), 1024.0);
    EXPECT_EQ(lns_mul(-1024.9, 1024.0), lns_mul(-1024.0, 1024.0));
    EXPECT_EQ(lns_mul(nan, 1024.0), 1024.0);
    // 4e9 does not fit an int32 and so reads as 1; the log 0 - 1024 = -1024 is carried as 262144 -
    // 1024 = 261120.
    EXPECT_EQ(lns_div(4e9, 1024.0), 261120.0);
    EXPECT_EQ(lns_div(1024.5, 1024.0), 0.0);
    EXPECT_EQ(lns_sqrt(2048.5), 1024.0);
    EXPECT_EQ(lns_sqrt(-0.9), 0.0);
    EXPECT_EQ(lns_add(1024.9, -0.7), 1623.0);
    EXPECT_EQ(lns_sub(1024.9, -0.7), 0.0);
    EXPECT_EQ(lns_add(131072.5, -5.0), -5.0);
    EXPECT_EQ(lns_mul(393216.0, 0.0), 393216.0);
}

}  // namespace
