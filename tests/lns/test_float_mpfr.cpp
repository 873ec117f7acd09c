// The binary float formats against GNU MPFR at each format's precision and exponent range
// (subnormalized): every operand pair of 8-bit formats, and random and edge operands of the
// others; 'single' also against the processor's float. Values are decoded from their bit fields
// here, not by the arithmetic under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lns/float_arithmetic.h"

#if ESTIM_HAVE_MPFR
#include <mpfr.h>
#endif

namespace {

bool same(double a, double b) { return std::isnan(a) ? std::isnan(b) : std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

#if ESTIM_HAVE_MPFR

enum class Op { add, sub, mul, div, sqrt, round };
constexpr Op OPS[] = {Op::add, Op::sub, Op::mul, Op::div, Op::sqrt, Op::round};
constexpr const char* OP_NAMES[] = {"add", "sub", "mul", "div", "sqrt", "round"};

struct Format {
    int e, m;
    bool subnormals = true;
    bool saturate = false;
};

// The number of the bit pattern `bits` of the format: sign, E exponent bits, M fraction bits.
double decode(const Format& f, std::uint64_t bits)
{
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << f.m) - 1);
    const auto exponent = static_cast<int>((bits >> f.m) & ((std::uint64_t{1} << f.e) - 1));
    const bool negative = ((bits >> (f.m + f.e)) & 1) != 0;
    const int bias = (1 << (f.e - 1)) - 1;
    double v = 0;
    if (exponent == (1 << f.e) - 1) {
        v = fraction == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    } else if (exponent == 0) {
        v = std::ldexp(static_cast<double>(fraction), 1 - bias - f.m);
    } else {
        v = std::ldexp(static_cast<double>(fraction + (std::uint64_t{1} << f.m)), exponent - bias - f.m);
    }
    return negative ? -v : v;
}

FloatArithmetic arithmetic_of(const Format& f)
{
    return FloatArithmetic(f.e, f.m, f.subnormals, f.saturate ? FloatOverflow::saturate : FloatOverflow::infinity);
}

// MPFR set to the format: precision M + 1, exponents of 0.1b... x 2^e from the smallest
// subnormal to the largest finite value.
class Reference {
public:
    explicit Reference(const Format& f) : f_(f)
    {
        const int bias = (1 << (f.e - 1)) - 1;
        old_emin_ = mpfr_get_emin(), old_emax_ = mpfr_get_emax();
        mpfr_set_emin(1 - bias - f.m + 1);
        mpfr_set_emax(bias + 1);
        min_normal_ = std::ldexp(1.0, 1 - bias);
        largest_ = std::ldexp(2.0 - std::ldexp(1.0, -f.m), bias);
        mpfr_inits2(f.m + 1, x_, y_, r_, static_cast<mpfr_ptr>(nullptr));
    }
    ~Reference()
    {
        mpfr_clears(x_, y_, r_, static_cast<mpfr_ptr>(nullptr));
        mpfr_set_emin(old_emin_);
        mpfr_set_emax(old_emax_);
    }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    // The format's result of op and its status, by the format's rules around MPFR's IEEE result.
    FloatResult operator()(Op op, double a, double b)
    {
        if (op != Op::round) {
            mpfr_set_d(x_, a, MPFR_RNDN);  // exact: a and b are values of the format
            mpfr_set_d(y_, b, MPFR_RNDN);
        }
        int inexact = 0;
        switch (op) {
        case Op::add: inexact = mpfr_add(r_, x_, y_, MPFR_RNDN); break;
        case Op::sub: inexact = mpfr_sub(r_, x_, y_, MPFR_RNDN); break;
        case Op::mul: inexact = mpfr_mul(r_, x_, y_, MPFR_RNDN); break;
        case Op::div: inexact = mpfr_div(r_, x_, y_, MPFR_RNDN); break;
        case Op::sqrt: inexact = mpfr_sqrt(r_, x_, MPFR_RNDN); break;
        case Op::round: inexact = mpfr_set_d(r_, a, MPFR_RNDN); break;  // any double
        }
        inexact = mpfr_subnormalize(r_, inexact, MPFR_RNDN);
        const double r = mpfr_get_d(r_, MPFR_RNDN);
        const bool negative = std::signbit(r);
        const auto under = static_cast<LnsStatus>(static_cast<int>(LnsStatus::pos_underflow) + negative);
        if (std::isnan(r)) {
            return {r, LnsStatus::invalid};
        }
        if (std::isinf(r)) {
            const auto over = static_cast<LnsStatus>(static_cast<int>(LnsStatus::pos_overflow) + negative);
            return {f_.saturate ? std::copysign(largest_, r) : r, over};
        }
        if (r == 0.0) {
            return {r, inexact != 0 ? under : LnsStatus::zero};
        }
        if (!f_.subnormals && std::fabs(r) < min_normal_) {
            return {std::copysign(0.0, r), under};
        }
        return {r, negative ? LnsStatus::neg : LnsStatus::pos};
    }

private:
    Format f_;
    mpfr_exp_t old_emin_, old_emax_;
    double min_normal_, largest_;
    mpfr_t x_, y_, r_;
};

FloatResult computed(const FloatArithmetic& ar, Op op, double a, double b)
{
    switch (op) {
    case Op::add: return ar.add_with_status(a, b);
    case Op::sub: return ar.sub_with_status(a, b);
    case Op::mul: return ar.mul_with_status(a, b);
    case Op::div: return ar.div_with_status(a, b);
    case Op::sqrt: return ar.sqrt_with_status(a);
    default: return ar.from_double_with_status(a);
    }
}

// Compares op on (a, b) and counts it; reports the first few mismatches with their operands.
struct Comparison {
    const FloatArithmetic& ar;
    Reference& ref;
    const char* format;
    long long compared = 0;
    int failures = 0;

    void check(Op op, double a, double b)
    {
        ++compared;
        const FloatResult want = ref(op, a, b);
        const FloatResult got = computed(ar, op, a, b);
        if ((!same(got.word, want.word) || got.status != want.status) && ++failures <= 10) {
            ADD_FAILURE() << format << " " << OP_NAMES[static_cast<int>(op)] << std::hexfloat << " (" << a << ", " << b
                          << "): got " << got.word << " status " << static_cast<int>(got.status) << ", want " << want.word
                          << " status " << static_cast<int>(want.status);
        }
    }
};

long long total_pairs = 0;

void report(const char* format, long long compared)
{
    total_pairs += compared;
    std::printf("%s: %lld operand pairs compared with MPFR\n", format, compared);
}

// Every pair of the 8-bit formats (1 + E + M = 8), in the four combinations of subnormals and
// overflow; infinite operands left out where overflow saturates, since no value is infinite there.
TEST(FloatAgainstMpfr, EveryOperandPairOfEightBitFormats)
{
    for (const auto& [e, m] : {std::pair{4, 3}, std::pair{5, 2}, std::pair{2, 5}}) {
        for (const bool subnormals : {true, false}) {
            for (const bool saturate : {false, true}) {
                const Format f{e, m, subnormals, saturate};
                const FloatArithmetic ar = arithmetic_of(f);
                Reference ref(f);
                const std::string name = ar.label() + " (e" + std::to_string(e) + ",m" + std::to_string(m) + ")";
                Comparison c{ar, ref, name.c_str()};
                std::vector<double> values;
                for (std::uint64_t bits = 0; bits < 256; ++bits) {
                    const double v = decode(f, bits);
                    if (!(saturate && std::isinf(v))) {
                        values.push_back(v);
                    }
                }
                for (const double a : values) {
                    for (const double b : values) {
                        for (const Op op : {Op::add, Op::sub, Op::mul, Op::div}) {
                            c.check(op, a, b);
                        }
                    }
                    c.check(Op::sqrt, a, 0.0);
                }
                report(name.c_str(), c.compared);
            }
        }
    }
}

// Operands that reach the rounding's hard cases: random bit patterns; pairs a few binades apart
// (sums that cancel or straddle midpoints); b near half a unit of a, whose sum falls on or next to
// a midpoint of the format where a double's rounding would decide it wrongly; and the edges
// (zeros, the smallest and largest subnormals and normals, the largest value, 1 and its neighbours,
// infinities, NaN).
std::vector<double> edge_values(const Format& f)
{
    const int bias = (1 << (f.e - 1)) - 1;
    const std::uint64_t all_fraction = (std::uint64_t{1} << f.m) - 1;
    const std::uint64_t one = static_cast<std::uint64_t>(bias) << f.m;
    const std::uint64_t largest = ((static_cast<std::uint64_t>((1 << f.e) - 2)) << f.m) | all_fraction;
    const std::uint64_t patterns[] = {0, 1, 2, all_fraction, all_fraction + 1, all_fraction + 2, one - 1, one,
                                      one + 1, one + 2, largest - 1, largest, largest + 1, largest + 2};
    std::vector<double> v;
    for (const std::uint64_t p : patterns) {
        for (const std::uint64_t sign : {std::uint64_t{0}, std::uint64_t{1} << (f.e + f.m)}) {
            v.push_back(decode(f, p | sign));
        }
    }
    return v;
}

struct OperandSource {
    Format f;
    std::mt19937_64 rng{20270102};

    std::uint64_t pattern(int exponent_field)
    {
        const std::uint64_t fraction = rng() & ((std::uint64_t{1} << f.m) - 1);
        return (static_cast<std::uint64_t>(exponent_field) << f.m) | fraction | ((rng() & 1) << (f.e + f.m));
    }
    int random_exponent() { return static_cast<int>(rng() % static_cast<std::uint64_t>((1 << f.e))); }

    // One pair of the three kinds in turn.
    std::pair<double, double> next(long long i)
    {
        const int ea = random_exponent();
        const std::uint64_t a = pattern(ea);
        switch (i % 3) {
        case 0: return {decode(f, a), decode(f, pattern(random_exponent()))};
        case 1: {
            const int eb = std::clamp(ea + static_cast<int>(rng() % 9) - 4, 0, (1 << f.e) - 1);
            return {decode(f, a), decode(f, pattern(eb))};
        }
        default: {
            // b = half a unit of a, times 1 + k 2^-M for a small k (or a random fraction).
            const int eb = std::clamp(ea - f.m - 1, 0, (1 << f.e) - 1);
            std::uint64_t b = pattern(eb);
            if ((rng() & 1) != 0) {
                b = (b & ~((std::uint64_t{1} << f.m) - 1)) | (rng() % 3);
            }
            return {decode(f, a), decode(f, b)};
        }
        }
    }
};

TEST(FloatAgainstMpfr, RandomAndEdgeOperandsOfWiderFormats)
{
    // The presets, the 19-bit float, the largest formats of the double path and the smallest of
    // the exact path in both directions, the widest exponent with several widths, double itself.
    const Format formats[] = {{5, 10}, {8, 7}, {8, 10}, {8, 23}, {6, 12}, {6, 12, false, true}, {5, 10, true, true},
                              {10, 24}, {10, 25}, {11, 24}, {8, 26}, {9, 40, false}, {11, 51}, {11, 52}, {3, 1}, {7, 30, true, true}};
    constexpr long long RANDOM_PAIRS = 60000;
    for (const Format& f : formats) {
        const FloatArithmetic ar = arithmetic_of(f);
        Reference ref(f);
        const std::string name = ar.label() + " (e" + std::to_string(f.e) + ",m" + std::to_string(f.m) + ")";
        Comparison c{ar, ref, name.c_str()};
        std::vector<double> edges = edge_values(f);
        if (f.saturate) {
            std::erase_if(edges, [](double v) { return std::isinf(v); });
        }
        for (const double a : edges) {
            for (const double b : edges) {
                for (const Op op : OPS) {
                    c.check(op, a, b);
                }
            }
        }
        OperandSource source{f};
        std::uniform_real_distribution<double> log_magnitude(-1100.0, 1030.0);
        for (long long i = 0; i < RANDOM_PAIRS; ++i) {
            auto [a, b] = source.next(i);
            if (f.saturate && (std::isinf(a) || std::isinf(b))) {
                continue;
            }
            for (const Op op : {Op::add, Op::sub, Op::mul, Op::div, Op::sqrt}) {
                c.check(op, a, b);
            }
            // Any double into the format: some near its values, others anywhere in the double's range.
            const double near = a * (1.0 + std::ldexp(static_cast<double>(source.rng() % 1024) - 512.0, -f.m - 10));
            c.check(Op::round, near, 0.0);
            c.check(Op::round, std::exp2(log_magnitude(source.rng)), 0.0);
        }
        report(name.c_str(), c.compared);
    }
    std::printf("all formats: %lld operand pairs compared with MPFR\n", total_pairs);
}

#else

TEST(FloatAgainstMpfr, NeedsGnuMpfr) { GTEST_SKIP() << "GNU MPFR (libmpfr-dev) was not found: the float formats are not checked against it"; }

#endif

// 'single' is the processor's float: the same bits for random patterns of every kind.
TEST(FloatAgainstHardware, SingleIsTheProcessorsFloat)
{
    const FloatArithmetic single = FloatArithmetic::preset("single");
    std::mt19937 rng(7);
    long long compared = 0;
    for (int i = 0; i < 400000; ++i) {
        const float a = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        // b in a's binade give or take a few, half the time: sums that round and cancel.
        std::uint32_t b_bits = static_cast<std::uint32_t>(rng());
        if ((i & 1) != 0) {
            b_bits = (b_bits & 0x807FFFFFU) | ((std::bit_cast<std::uint32_t>(a) & 0x7F800000U) ^ (static_cast<std::uint32_t>(rng() & 7U) << 23));
        }
        const float b = std::bit_cast<float>(b_bits);
        const double da = a, db = b;
        const struct {
            const char* op;
            double got;
            float want;
        } rows[] = {
            {"add", single.add(da, db), a + b},
            {"sub", single.sub(da, db), a - b},
            {"mul", single.mul(da, db), a * b},
            {"div", single.div(da, db), a / b},
            {"sqrt", single.sqrt(da), std::sqrt(a)},
            {"round", single.from_double(da * 1.0000001), static_cast<float>(da * 1.0000001)},
        };
        for (const auto& r : rows) {
            ++compared;
            ASSERT_TRUE(same(r.got, static_cast<double>(r.want)))
                << r.op << std::hexfloat << " (" << a << ", " << b << "): got " << r.got << ", want " << r.want;
        }
    }
    std::printf("single: %lld operand pairs compared with the processor's float\n", compared);
}

}  // namespace
