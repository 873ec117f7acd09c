// Sums and differences: worked examples, the slow model over every second operand, and the
// symmetries that hold for every word.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "lns/lns_operations.h"
#include "tests/lns/lns_model.h"

namespace {

// Checks lns_add_with_status and lns_sub_with_status in three ways, and the model's tables in a
// fourth test. A fixed list of operand pairs pins word and status for the functions and for
// model_add_sub alike, so the model has known answers behind it when the sweep compares the two
// over every second operand. The symmetry test needs no model: it compares the functions with
// themselves under swapped and negated operands. In both sweeps a counter limits the printed
// messages to ten, while the final check still sees the total.
constexpr LnsWord Z = LNS_ZERO;
constexpr LnsWord INV = LNS_INVALID;

enum class Op { add, sub };

// The expected status is a plain int so that it compares with the cast LnsStatus and with the
// model's status. In the rows 0 and 1 are positive and negative results, 2 is zero, 3 invalid, 4
// and 5 saturation, 6 and 7 underflow, the higher of each pair being the negative one.
struct AddCase {
    Op op;
    LnsWord a, b, word;
    int status;
    const char* why;
};

// A negative number's word is its 18-bit log field minus 262144: 3 is 1623, so -3 is 1623 - 262144
// = -260521. A positive number with a negative log wraps upwards: 0.5 has log -1024 and word
// 262144 - 1024 = 261120. In the underflow rows the logs differ by 1, which costs 10782 as in the
// near table row (251362 - 262144), so -131070 - 10782 falls below the lowest log, -131071.
constexpr AddCase add_sub_cases[] = {
    {Op::add, 0, 0, 1024, 0, "1 + 1 = 2: row 0 of segment 1, c0 only"},
    {Op::add, 1024, 0, 1623, 0, "2 + 1 = 3"},
    {Op::sub, 1024, 0, 0, 0, "2 - 1 = 1"},
    {Op::sub, 0, 1024, -262144, 1, "1 - 2 = -1: sign of the larger magnitude"},
    {Op::add, 1623, -260521, Z, 2, "3 + (-3): exact cancellation"},
    {Op::sub, 1623, 1623, Z, 2, "3 - 3"},
    {Op::add, 0, -1024, 261120, 0, "1 + (-0.5) = 0.5"},
    {Op::add, -262144, 261120, -1024, 1, "-1 + 0.5 = -0.5"},
    {Op::sub, 0, 262143, 251362, 0, "1 - 2^(-1/1024): near table, delta = 1"},
    {Op::add, 3402, -258898, 4, 0, "10 + (-9): co-transformation"},
    {Op::add, 258742, 259766, 260365, 0, "0.1 + 0.2"},
    {Op::sub, 6803, 0, 6788, 0, "100 - 1"},
    {Op::add, 0, 241664, 0, 0, "1 + 2^-20: D = 20 >= 16, no correction"},
    {Op::add, 100, -245660, -245660, 1, "D = 16 exactly: the larger, negative operand"},
    {Op::add, 131071, 131071, 131071, 4, "saturates at the top word"},
    {Op::add, -131073, -131073, -131073, 5, "saturates negative"},
    {Op::sub, 131073, 131074, Z, 7, "logs -131071 - -131070: negative underflow"},
    {Op::sub, 131074, 131073, Z, 6, "positive underflow"},
    {Op::add, Z, -262139, -262139, 1, "0 + b is b"},
    {Op::sub, Z, -262139, 5, 0, "0 - b: negative b to its positive form"},
    {Op::sub, Z, 5, -262139, 1, "0 - b: positive b to its negative form"},
    {Op::sub, -7, Z, -7, 1, "a - 0 is a"},
    {Op::add, -7, Z, -7, 1, "a + 0 is a"},
    {Op::add, Z, Z, Z, 2, "0 + 0"},
    {Op::sub, Z, Z, Z, 2, "0 - 0"},
    {Op::add, INV, Z, INV, 3, "invalid before zero"},
    {Op::sub, Z, INV, INV, 3, "invalid second operand before zero first"},
    {Op::add, 5, INV, INV, 3, "invalid spreads"},
    {Op::add, Z, 524288, 524288, 0, "0 + b returns b unchanged, bit 19 included"},
    {Op::sub, Z, 524288, -262144, 1, "0 - b sets bits 18 to 31"},
};

TEST(LnsAddSub, ExamplesWordAndStatus)
{
    for (const AddCase& c : add_sub_cases) {
        const LnsResult r = c.op == Op::add ? lns_add_with_status(c.a, c.b) : lns_sub_with_status(c.a, c.b);
        const char* name = c.op == Op::add ? "add" : "sub";
        EXPECT_EQ(r.word, c.word) << name << "(" << c.a << ", " << c.b << "): " << c.why;
        EXPECT_EQ(static_cast<int>(r.status), c.status) << name << "(" << c.a << ", " << c.b << "): " << c.why;
        const ModelResult m = model_add_sub(c.a, c.b, c.op == Op::sub);
        EXPECT_EQ(m.word, c.word) << "model " << name << "(" << c.a << ", " << c.b << "): " << c.why;
        EXPECT_EQ(m.status, c.status) << "model " << name << "(" << c.a << ", " << c.b << "): " << c.why;
    }
}

// Every 19-bit code in its carried form (sign-extended from bit 18); code 0x60000 is then the
// negative number with log -131072, not LNS_INVALID.
std::vector<LnsWord> every_code()
{
    std::vector<LnsWord> words;
    words.reserve((1 << 19) + 1);
    for (std::int32_t code = 0; code < (1 << 19); ++code) words.push_back(code < (1 << 18) ? code : code - (1 << 19));
    // The loop turns code 393216 into 393216 - 524288 = -131072, so the invalid word has to be
    // added by hand.
    words.push_back(INV);
    return words;
}

// Looks at bits 17 to 0 alone, so 131072, 393216 and -131072 all match.
bool reserved_field(LnsWord w) { return (w & 0x3FFFF) == 0x20000; }

// Setting bits 18 to 31 gives the sign-extended negative form, clearing them the positive one:
// 1024 becomes -261120 and back. With the field 0x20000 this would turn zero into the number
// -131072 and that number into zero, which is why the symmetry test leaves such b out.
LnsWord sign_inverted(LnsWord w)
{
    const auto bits = static_cast<std::uint32_t>(w);
    return static_cast<LnsWord>((bits & 0x40000U) != 0 ? bits & 0x3FFFFU : bits | 0xFFFC0000U);
}

// First operands that reach every rounding and range branch: both signs, logs near 0 (the
// difference path rounds negative v), at the top (saturation) and at the bottom (flush).
std::vector<LnsWord> sample_first_operands()
{
    // Besides the zero and invalid words, these are the reserved field with the sign set and log
    // 77 with bit 19 set; the logs below bring the list to 28 operands.
    std::vector<LnsWord> a = {Z, INV, -131072, 524288 + 77};
    for (std::int64_t log : {0, 1, -1, 1623, -5000, 12345, -77777, 129000, 131071, -131071, -130000, -129500}) {
        a.push_back(model_carried(0, log));
        a.push_back(model_carried(1, log));
    }
    return a;
}

// Word and status must both agree. The count belongs to the caller and runs on across calls.
void expect_model(Op op, LnsWord a, LnsWord b, int& failures)
{
    const LnsResult r = op == Op::add ? lns_add_with_status(a, b) : lns_sub_with_status(a, b);
    const ModelResult m = model_add_sub(a, b, op == Op::sub);
    if (r.word == m.word && static_cast<int>(r.status) == m.status) return;
    if (++failures <= 10) {
        ADD_FAILURE() << (op == Op::add ? "add(" : "sub(") << a << ", " << b << "): expected word " << m.word
                      << " status " << m.status << ", got word " << r.word << " status " << static_cast<int>(r.status);
    }
}

TEST(LnsAddSub, MatchesSlowModelForEverySecondOperand)
{
    const std::vector<LnsWord> codes = every_code();
    int failures = 0;
    for (LnsWord a : sample_first_operands()) {
        // 28 first operands meet 524289 second ones under two operations, about 29 million
        // comparisons, so a message for each mismatch would swamp the output.
        for (LnsWord b : codes) {
            expect_model(Op::add, a, b, failures);
            expect_model(Op::sub, a, b, failures);
        }
    }
    EXPECT_EQ(failures, 0);
}

// a - b = a + (-b) for every b but the two words with the reserved log field; a + b = b + a; and
// a - b, b - a have the same magnitude and opposite signs, or are both a zero word.
TEST(LnsAddSub, SymmetriesHoldForEveryWord)
{
    const std::vector<LnsWord> codes = every_code();
    std::vector<LnsWord> firsts = sample_first_operands();
    // The step, 15 short of 65536, adds nine codes from 0 to 524168, five positive and four
    // negative, with varied low bits.
    for (std::int32_t code = 0; code < (1 << 19); code += 65521) firsts.push_back(code < (1 << 18) ? code : code - (1 << 19));
    int failures = 0;
    for (LnsWord a : firsts) {
        for (LnsWord b : codes) {
            const LnsResult ab = lns_add_with_status(a, b);
            const LnsResult ba = lns_add_with_status(b, a);
            bool ok = ab.word == ba.word && ab.status == ba.status;
            if (b != INV && !reserved_field(b)) {
                const LnsResult s = lns_sub_with_status(a, b);
                const LnsResult p = lns_add_with_status(a, sign_inverted(b));
                ok = ok && s.word == p.word && s.status == p.status;
            }
            // An invalid operand gives INV in either order, so the two results would share a sign
            // bit.
            if (a != Z && b != Z && a != INV && b != INV) {
                const LnsResult s1 = lns_sub_with_status(a, b);
                const LnsResult s2 = lns_sub_with_status(b, a);
                // Only the words are compared, since the statuses depend on the order: 131074 -
                // 131073 underflows with status 6, the reverse with 7.
                if (s1.word == Z || s2.word == Z) {
                    ok = ok && s1.word == s2.word;
                } else {
                    ok = ok && (s1.word & 0x3FFFF) == (s2.word & 0x3FFFF) && lns_sign_bit(s1.word) != lns_sign_bit(s2.word);
                }
            }
            if (!ok && ++failures <= 10) ADD_FAILURE() << "a " << a << " b " << b;
        }
    }
    EXPECT_EQ(failures, 0);
}

// The model's own coefficient copy against the functions its entries are defined by.
TEST(LnsModelTables, AgreeWithTheirDefiningFunctions)
{
    const auto F = [](double D) { return std::log2(1 + std::exp2(-D)); };
    const auto G = [](double D) { return std::log2(1 - std::exp2(-D)); };
    // Distances here are whole logs, not units of 2^-10. Sixteen rows of one width end exactly at
    // the next start, and the last segment at 8 + 16 * 1/2 = 16, where the correction stops.
    const double starts[2][5] = {{0, 1, 2, 4, 8}, {0.5, 1, 2, 4, 8}};
    const double widths[2][5] = {{1.0 / 16, 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2}, {1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2}};
    for (int j = 0; j < 5; ++j) {
        for (int i = 0; i < 16; ++i) {
            const double ds = starts[0][j] + i * widths[0][j];
            const double dd = starts[1][j] + i * widths[1][j];
            EXPECT_EQ(model_sum_rows[j][i][0], std::llround(16384 * F(ds))) << "sum c0 " << j << " " << i;
            EXPECT_EQ(model_diff_rows[j][i][0], std::llround(16384 * G(dd))) << "diff c0 " << j << " " << i;
            // These are the magnitudes of the derivatives of F and G, in which the ln 2 factors
            // cancel: at D = 0 the sum slope is 16384 / 2 = 8192. The tolerance admits either
            // integer next to the slope, while c0 must be the exact rounding.
            const double sum_slope = 16384 * std::exp2(-ds) / (1 + std::exp2(-ds));
            const double diff_slope = 16384 * std::exp2(-dd) / (1 - std::exp2(-dd));
            EXPECT_NEAR(static_cast<double>(model_sum_rows[j][i][1]), sum_slope, 1.01) << "sum c1 " << j << " " << i;
            EXPECT_NEAR(static_cast<double>(model_diff_rows[j][i][1]), diff_slope, 1.01) << "diff c1 " << j << " " << i;
        }
    }
    // Entries are stored negated and the distance falls as the index rises, from 32/1024 at 0 to
    // 1/1024 at 31, so the pole of G at D = 0 is not reached.
    for (int l = 0; l < 32; ++l) EXPECT_EQ(model_diff_near[l], std::llround(-16384 * G((32 - l) / 1024.0))) << "near " << l;
    // Index h stands for D = (h + 1) / 32, from 1/16 up to 1/2, where the first row segment
    // begins.
    for (int h = 1; h < 16; ++h) EXPECT_EQ(model_diff_coarse[h], std::llround(16384 * G((h + 1) / 32.0))) << "coarse " << h;
}

}  // namespace
