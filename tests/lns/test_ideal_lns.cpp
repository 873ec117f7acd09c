// The ideal LNS against a reference of its own in long double: every operand pair at F = 4 and
// F = 6, every word for the unary operations, the 19-bit word at F = 10, the distance of every
// exact correction from a rounding tie, and how often the 19-bit sums differ from the ideal ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lns/ideal_lns.h"
#include "lns/lns_arithmetic.h"
#include "lns/lns_derived_tables.h"

namespace {

// A word of F fraction bits read from the diagram: sign bit 8 + F, log bits 7 + F .. 0.
struct RefNumber {
    bool zero, invalid;
    int sign;
    std::int64_t log;
};

struct RefFormat {
    int f;
    std::int64_t codes() const { return std::int64_t{1} << (9 + f); }  // words, reserved ones included
    std::int64_t log_max() const { return (std::int64_t{1} << (7 + f)) - 1; }
    std::int32_t zero() const { return static_cast<std::int32_t>(std::int64_t{1} << (7 + f)); }
    std::int32_t invalid() const { return 3 * zero(); }
    // The carried integer of code c (0 .. codes - 1): sign-extended when the sign bit is set,
    // except the invalid word.
    std::int32_t carried(std::int64_t c) const
    {
        if (c == invalid()) return invalid();
        return static_cast<std::int32_t>(c >= codes() / 2 ? c - codes() : c);
    }
    RefNumber decode(std::int32_t w) const
    {
        if (w == zero()) return {true, false, 0, 0};
        if (w == invalid()) return {false, true, 1, 0};
        const std::int64_t code = static_cast<std::int64_t>(static_cast<std::uint32_t>(w)) % codes();
        const std::int64_t field = code % (codes() / 2);
        return {false, false, code >= codes() / 2 ? 1 : 0, field > log_max() ? field - codes() / 2 : field};
    }
    // The word and status of sign s and an integer log, out-of-range logs saturated or flushed.
    LnsResult encode(int s, std::int64_t log) const
    {
        if (log > log_max()) return {word(s, log_max()), static_cast<LnsStatus>(4 + s)};
        if (log < -log_max()) return {zero(), static_cast<LnsStatus>(6 + s)};
        return {word(s, log), static_cast<LnsStatus>(s)};
    }
    std::int32_t word(int s, std::int64_t log) const
    {
        const std::int64_t field = log < 0 ? log + codes() / 2 : log;
        return carried(s != 0 ? field + codes() / 2 : field);
    }
    long double value(const RefNumber& x) const
    {
        if (x.zero || x.invalid) return 0.0L;
        const long double m = std::exp2(static_cast<long double>(x.log) / static_cast<long double>(1 << f));
        return x.sign != 0 ? -m : m;
    }
};

// a + b or a - b from the values: the exact sum's log rounded to the nearest multiple of 2^-F.
// near_ties counts results whose log lies within 1e-9 of a rounding boundary, where long double
// could not tell the side.
LnsResult reference_sum(const RefFormat& r, const RefNumber& a, const RefNumber& b, long double va, long double vb,
                        bool subtract, long long& near_ties)
{
    if (a.invalid || b.invalid) return {r.invalid(), LnsStatus::invalid};
    const long double s = subtract ? va - vb : va + vb;
    if (b.zero && !a.zero) return {r.word(a.sign, a.log), static_cast<LnsStatus>(a.sign)};
    if (s == 0.0L) return {r.zero(), LnsStatus::zero};
    const long double scaled = std::log2(std::fabs(s)) * static_cast<long double>(1 << r.f);
    const long double k = std::floor(scaled + 0.5L);
    if (std::fabs(scaled - k) > 0.5L - 1e-9L) ++near_ties;
    return r.encode(s < 0 ? 1 : 0, static_cast<std::int64_t>(k));
}

// The same sum with the log taken once per distance: log2(2^A +- 2^B) = A + log2(1 +- 2^(B - A))
// for A >= B, the second log from log1p in long double, rounded to the nearest multiple of 2^-F.
struct DistanceLogs {
    std::vector<std::int64_t> rounded[2];  // [path][A - B]
    long long near_ties = 0;

    explicit DistanceLogs(const RefFormat& r)
    {
        constexpr long double ln2 = 0.693147180559945309417232121458176568L;
        const auto scale = static_cast<long double>(1 << r.f);
        for (int path = 0; path < 2; ++path) {
            for (std::int64_t d = 0; d <= 2 * r.log_max(); ++d) {
                const long double u = std::exp2(-static_cast<long double>(d) / scale);
                const long double scaled = (path == 0 ? std::log1p(u) : d == 0 ? 0.0L : std::log1p(-u)) / ln2 * scale;
                const long double k = std::floor(scaled + 0.5L);
                if (std::fabs(scaled - k) > 0.5L - 1e-9L) ++near_ties;
                rounded[path].push_back(static_cast<std::int64_t>(k));
            }
        }
    }
};

LnsResult reference_sum_by_distance(const RefFormat& r, const DistanceLogs& logs, const RefNumber& a, const RefNumber& b,
                                    bool subtract)
{
    if (a.invalid || b.invalid) return {r.invalid(), LnsStatus::invalid};
    const int b_sign = b.sign ^ (subtract ? 1 : 0);
    if (a.zero && b.zero) return {r.zero(), LnsStatus::zero};
    if (a.zero) return {r.word(b_sign, b.log), static_cast<LnsStatus>(b_sign)};
    if (b.zero) return {r.word(a.sign, a.log), static_cast<LnsStatus>(a.sign)};
    const int path = a.sign == b_sign ? 0 : 1;
    if (path == 1 && a.log == b.log) return {r.zero(), LnsStatus::zero};
    const bool a_larger = a.log >= b.log;
    const std::int64_t distance = a_larger ? a.log - b.log : b.log - a.log;
    return r.encode(a_larger ? a.sign : b_sign,
                    (a_larger ? a.log : b.log) + logs.rounded[path][static_cast<std::size_t>(distance)]);
}

LnsResult reference_product(const RefFormat& r, const RefNumber& a, const RefNumber& b, bool divide)
{
    if (a.invalid || b.invalid) return {r.invalid(), LnsStatus::invalid};
    if (divide && (b.zero)) return {r.invalid(), LnsStatus::invalid};
    if (a.zero || b.zero) return {r.zero(), LnsStatus::zero};
    return r.encode(a.sign ^ b.sign, divide ? a.log - b.log : a.log + b.log);
}

// Runs body(first, last) over [0, count) in four threads.
template <class Body>
void in_four_threads(std::int64_t count, Body body)
{
    std::vector<std::thread> threads;
    for (std::int64_t t = 0; t < 4; ++t) {
        threads.emplace_back([=] { body(count * t / 4, count * (t + 1) / 4); });
    }
    for (std::thread& t : threads) t.join();
}

struct PairCase {
    int f;
    bool from_values;  // the sum's log per pair, else per distance
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << "F = " << c.f << (c.from_values ? ", per pair" : ", per distance"); }

class IdealLnsPairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(IdealLnsPairs, EveryOperandPairAgainstTheReference)
{
    const RefFormat r{GetParam().f};
    const bool from_values = GetParam().from_values;
    const IdealLnsArithmetic ar(r.f);
    const DistanceLogs logs(r);
    EXPECT_EQ(logs.near_ties, 0) << "the reference cannot decide a log this close to a tie";
    std::vector<std::int32_t> words;
    std::vector<RefNumber> numbers;
    std::vector<long double> values;
    for (std::int64_t c = 0; c < r.codes(); ++c) {
        words.push_back(r.carried(c));
        numbers.push_back(r.decode(words.back()));
        values.push_back(r.value(numbers.back()));
    }
    const auto n = static_cast<std::int64_t>(words.size());
    std::vector<long long> failures(4, 0), ties(4, 0);
    std::vector<std::string> first_failure(4);
    in_four_threads(n, [&](std::int64_t first, std::int64_t last) {
        const auto slot = static_cast<std::size_t>(first * 4 / n);
        for (std::int64_t i = first; i < last; ++i) {
            const auto ui = static_cast<std::size_t>(i);
            for (std::size_t j = 0; j < words.size(); ++j) {
                const struct {
                    const char* op;
                    LnsResult got, want;
                } checks[] = {
                    {"add", ar.add_with_status(words[ui], words[j]),
                     from_values ? reference_sum(r, numbers[ui], numbers[j], values[ui], values[j], false, ties[slot])
                                 : reference_sum_by_distance(r, logs, numbers[ui], numbers[j], false)},
                    {"sub", ar.sub_with_status(words[ui], words[j]),
                     from_values ? reference_sum(r, numbers[ui], numbers[j], values[ui], values[j], true, ties[slot])
                                 : reference_sum_by_distance(r, logs, numbers[ui], numbers[j], true)},
                    {"mul", ar.mul_with_status(words[ui], words[j]), reference_product(r, numbers[ui], numbers[j], false)},
                    {"div", ar.div_with_status(words[ui], words[j]), reference_product(r, numbers[ui], numbers[j], true)},
                };
                for (const auto& c : checks) {
                    if (c.got.word != c.want.word || c.got.status != c.want.status) {
                        if (++failures[slot] == 1) {
                            std::ostringstream text;
                            text << c.op << "(" << words[ui] << ", " << words[j] << ") = " << c.got.word << " status "
                                 << static_cast<int>(c.got.status) << ", reference " << c.want.word << " status "
                                 << static_cast<int>(c.want.status);
                            first_failure[slot] = text.str();
                        }
                    }
                }
            }
        }
    });
    for (std::size_t t = 0; t < 4; ++t) {
        EXPECT_EQ(failures[t], 0) << first_failure[t];
        EXPECT_EQ(ties[t], 0) << "the reference cannot decide a result this close to a tie";
    }
}

// Every pair at F = 4 from the values themselves; at F = 4 and 6 with the log per distance.
INSTANTIATE_TEST_SUITE_P(SmallWidths, IdealLnsPairs,
                         ::testing::Values(PairCase{4, true}, PairCase{4, false}, PairCase{6, false}));

// Square roots, conversions of the words' own values and of the boundaries between them, for
// every word at a few widths.
TEST(IdealLns, EveryWordThroughTheUnaryOperations)
{
    for (const int f : {4, 7, 10, 13, 20}) {
        const RefFormat r{f};
        const IdealLnsArithmetic ar(f);
        const double unit = std::ldexp(1.0, -f);
        for (std::int64_t c = 0; c < r.codes(); c += f > 13 ? 61 : 1) {
            const std::int32_t w = r.carried(c);
            const RefNumber x = r.decode(w);
            const LnsResult root = ar.sqrt_with_status(w);
            const LnsResult want_root = x.invalid || (!x.zero && x.sign != 0) ? LnsResult{r.invalid(), LnsStatus::invalid}
                                        : x.zero ? LnsResult{r.zero(), LnsStatus::zero}
                                                 : r.encode(0, static_cast<std::int64_t>(std::floor(static_cast<double>(x.log) / 2)));
            ASSERT_EQ(root.word, want_root.word) << "sqrt " << w << " at F = " << f;
            ASSERT_EQ(root.status, want_root.status) << "sqrt " << w << " at F = " << f;
            const double v = ar.to_double(w);
            const auto exact = static_cast<double>(r.value(x));
            ASSERT_LE(std::fabs(v - exact), 0x1p-52 * std::fabs(exact)) << "to_double " << w << " at F = " << f;
            if (x.zero || x.invalid) continue;
            const LnsResult back = ar.from_double_with_status(v);
            ASSERT_EQ(back.word, w) << "round trip of " << w << " at F = " << f;
            ASSERT_EQ(back.status, static_cast<LnsStatus>(x.sign));
            // Just inside and outside the upper rounding boundary of the log.
            const double edge = std::exp2((static_cast<double>(x.log) + 0.5) * unit) * (x.sign != 0 ? -1 : 1);
            const LnsResult below = ar.from_double_with_status(edge * (1 - 1e-12));
            const LnsResult above = ar.from_double_with_status(edge * (1 + 1e-12));
            ASSERT_EQ(below.word, w) << "below the boundary above " << w << " at F = " << f;
            ASSERT_EQ(above.word, r.encode(x.sign, x.log + 1).word) << "above the boundary above " << w << " at F = " << f;
        }
        const struct {
            double x;
            LnsResult want;
        } specials[] = {
            {0.0, {r.zero(), LnsStatus::zero}},
            {-0.0, {r.zero(), LnsStatus::zero}},
            {1e300, {r.word(0, r.log_max()), LnsStatus::pos_overflow}},
            {-INFINITY, {r.word(1, r.log_max()), LnsStatus::neg_overflow}},
            {1e-300, {r.zero(), LnsStatus::pos_underflow}},
            {-1e-300, {r.zero(), LnsStatus::neg_underflow}},
            {NAN, {r.word(1, 0), LnsStatus::neg}},
        };
        for (const auto& s : specials) {
            const LnsResult got = ar.from_double_with_status(s.x);
            EXPECT_EQ(got.word, s.want.word) << s.x << " at F = " << f;
            EXPECT_EQ(got.status, s.want.status) << s.x << " at F = " << f;
        }
    }
}

// A word's double is 2^(log / 2^F) as std::pow gives it, bit for bit, for every word: also at the
// widths where it is read from the powers of the log's fraction (up to F = 11), and just above.
TEST(IdealLns, EveryWordsDoubleIsThePowerOfTwoOfItsLog)
{
    for (int f = IDEAL_LNS_MIN_FRACTION_BITS; f <= 12; ++f) {
        const IdealLnsArithmetic ar(f);
        const std::int32_t top = std::int32_t{1} << (7 + f);
        for (std::int32_t log = -top + 1; log < top; ++log) {
            for (const int sign : {0, 1}) {
                const double want = (sign == 0 ? 1 : -1) * std::pow(2.0, std::ldexp(static_cast<double>(log), -f));
                ASSERT_EQ(ar.to_double(ar.signed_word(log, sign)), want) << "log " << log << " at F = " << f;
            }
        }
    }
}

TEST(IdealLns, FractionBitsOutsideTheRangeAreRefused)
{
    EXPECT_THROW(IdealLnsArithmetic(3), std::invalid_argument);
    EXPECT_THROW(IdealLnsArithmetic(21), std::invalid_argument);
    EXPECT_NO_THROW(IdealLnsArithmetic(4));
    EXPECT_NO_THROW(IdealLnsArithmetic(20));
}

// At F = 10 the words are the 19-bit words, and products, quotients, roots and conversions are
// the 19-bit operations' own: every word for the unary ones, random and edge pairs for the others.
TEST(IdealLns, TenFractionBitsAreTheNineteenBitWordApartFromSums)
{
    const IdealLnsArithmetic ideal(10);
    const LnsArithmetic lns;
    EXPECT_EQ(ideal.zero(), LNS_ZERO);
    EXPECT_EQ(ideal.invalid(), LNS_INVALID);
    EXPECT_EQ(ideal.log_max(), LNS_LOG_MAX);
    std::vector<std::int32_t> words;
    for (std::int32_t c = 0; c < (1 << 19); ++c) {
        const std::int32_t w = c == LNS_INVALID ? c : (c >= (1 << 18) ? c - (1 << 19) : c);
        words.push_back(w);
        ASSERT_EQ(ideal.sqrt(w), lns.sqrt(w)) << w;
        ASSERT_EQ(ideal.to_double(w), lns.to_double(w)) << w;
        ASSERT_EQ(ideal.from_double(lns.to_double(w)), lns.from_double(lns.to_double(w))) << w;
    }
    std::mt19937 rng(1010);
    std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
    std::uniform_real_distribution<double> exponent(-140.0, 140.0);
    const std::int32_t edges[] = {LNS_ZERO, LNS_INVALID, 0, 131071, -131073, 131073, -131071, 1, -1};
    for (int i = 0; i < 2000000; ++i) {
        const std::int32_t a = i < 81 ? edges[i / 9] : words[pick(rng)];
        const std::int32_t b = i < 81 ? edges[i % 9] : words[pick(rng)];
        for (const auto& [x, y] : {std::pair{ideal.mul_with_status(a, b), lns.mul_with_status(a, b)},
                                   std::pair{ideal.div_with_status(a, b), lns.div_with_status(a, b)}}) {
            ASSERT_EQ(x.word, y.word) << a << ", " << b;
            ASSERT_EQ(x.status, y.status) << a << ", " << b;
        }
        const double v = std::exp2(exponent(rng)) * (i % 2 == 0 ? 1 : -1);
        const LnsResult x = ideal.from_double_with_status(v), y = lns.from_double_with_status(v);
        ASSERT_EQ(x.word, y.word) << v;
        ASSERT_EQ(x.status, y.status) << v;
    }
}

// No exact correction 2^F log2(1 +- 2^-D) comes within 2^-30 of a half, at any width and any
// delta before the cut-off, while the long double evaluation errs by less than 2^-38: rounding
// it rounds the exact value. (log2(1 + 2^-D) is rational only at D = 0, and log2(1 - 2^-D) only
// at D = 1: there are no exact ties.)
TEST(IdealLns, EveryCorrectionIsFarFromATie)
{
    constexpr long double margin = 0x1p-30L;
    struct Unit {
        int f, path;
    };
    std::vector<Unit> units;
    for (int f = IDEAL_LNS_MIN_FRACTION_BITS; f <= IDEAL_LNS_MAX_FRACTION_BITS; ++f) {
        units.push_back({f, 0});
        units.push_back({f, 1});
    }
    std::vector<long double> closest(units.size(), 1.0L);
    std::vector<std::int64_t> checked(units.size(), 0), table_mismatches(units.size(), 0);
    // The widest widths hold most deltas: dealt out round-robin.
    in_four_threads(4, [&](std::int64_t first, std::int64_t) {
        for (std::size_t u = static_cast<std::size_t>(first); u < units.size(); u += 4) {
            const IdealLnsArithmetic ar(units[u].f);
            const bool tabled = units[u].f <= 14;  // the widths whose corrections are tabulated
            // Corrections fall in magnitude with delta: the first that rounds to 0 is the cut-off.
            for (std::int64_t d = units[u].path;; ++d) {
                const long double v = ideal_lns_exact_correction(units[u].f, units[u].path, d);
                const long rounded = std::lround(v);
                if (tabled && ar.correction(units[u].path, d) != rounded) ++table_mismatches[u];
                if (rounded == 0) {
                    if (ar.correction(units[u].path, d + 1) != 0) ++table_mismatches[u];
                    break;
                }
                closest[u] = std::min(closest[u], std::fabs(std::fabs(v - std::floor(v)) - 0.5L));
                ++checked[u];
            }
        }
    });
    for (std::size_t u = 0; u < units.size(); ++u) {
        EXPECT_EQ(table_mismatches[u], 0) << "F = " << units[u].f << " path " << units[u].path;
    }
    for (std::size_t u = 0; u < units.size(); ++u) {
        EXPECT_GT(closest[u], margin) << "F = " << units[u].f << " path " << units[u].path;
    }
    long double worst = 1.0L;
    for (long double c : closest) worst = std::min(worst, c);
    std::printf("corrections checked: %lld, closest to a tie: %.3Lg of a unit\n",
                static_cast<long long>(std::accumulate(checked.begin(), checked.end(), std::int64_t{0})), worst);
}

// How many of the 2^38 ordered operand pairs of 19-bit words give a different sum (and, as a
// difference is a sum with b's sign inverted, a different difference) in lns and in ideal_lns at
// F = 10. Both results are range_limit(big + correction): the larger log plus a correction that
// depends only on the path and delta, except that the 19-bit correction may be one unit larger
// for a result > 0 (where its 2^-14 value ends in a half). So the pairs
// with one path and one delta split into at most two intervals of big with one correction each,
// and the words differ unless both results saturate, or both flush to zero. Pairs with a
// reserved word are treated alike in both. Counting over delta, path and these intervals counts
// every pair.
struct SumComparison {
    long double differing = 0, by_two_or_more = 0;
    int largest = 0;
};

SumComparison compare_sums_at_ten_bits()
{
    const IdealLnsArithmetic ideal(10);
    constexpr std::int64_t M = LNS_LOG_MAX;
    SumComparison s;
    // Values of big in [lo, hi] with the two corrections, times the ordered pairs per big.
    auto add_interval = [&](std::int64_t lo, std::int64_t hi, std::int64_t c_lns, std::int64_t c_ideal,
                            std::int64_t pairs_per_big) {
        if (lo > hi || c_lns == c_ideal) return;
        const std::int64_t both_saturate_from = M - std::min(c_lns, c_ideal) + 1;
        const std::int64_t both_flush_to = -M - std::max(c_lns, c_ideal) - 1;
        const std::int64_t count = std::max<std::int64_t>(0, std::min(hi, both_saturate_from - 1) - std::max(lo, both_flush_to + 1) + 1);
        const auto pairs = static_cast<long double>(count * pairs_per_big);
        s.differing += pairs;
        const int by = static_cast<int>(std::abs(c_lns - c_ideal));
        if (by >= 2) s.by_two_or_more += pairs;
        if (count > 0) s.largest = std::max(s.largest, by);
    };
    for (int path = 0; path < 2; ++path) {
        for (std::int64_t delta = path; delta <= 2 * M; ++delta) {
            const std::int64_t table_delta = std::min<std::int64_t>(delta, LNS_CORRECTED_DELTAS);
            const LnsRoundedCorrection c = lns_gaussian_log_q10.paths[path][table_delta];
            const std::int64_t c_ideal = ideal.correction(path, delta);
            // Two signs per path, and for delta > 0 either operand may be the larger.
            const std::int64_t pairs_per_big = 2 * (delta == 0 ? 1 : 2);
            const std::int64_t lo = -M + delta, hi = M;
            if (c.for_nonnegative == c.for_negative) {
                add_interval(lo, hi, c.for_nonnegative, c_ideal, pairs_per_big);
                continue;
            }
            // The rounding for a result >= 0 applies where it gives a result > 0.
            const std::int64_t split = 1 - c.for_nonnegative;
            add_interval(lo, std::min(hi, split - 1), c.for_negative, c_ideal, pairs_per_big);
            add_interval(std::max(lo, split), hi, c.for_nonnegative, c_ideal, pairs_per_big);
        }
    }
    return s;
}

TEST(IdealLns, SumsAtTenBitsAgainstTheNineteenBitInterpolation)
{
    const IdealLnsArithmetic ideal(10);
    EXPECT_LE(ideal.correction(0, LNS_CORRECTED_DELTAS), 0);  // both have no correction from there on
    EXPECT_EQ(ideal.correction(0, LNS_CORRECTED_DELTAS), 0);
    EXPECT_EQ(ideal.correction(1, LNS_CORRECTED_DELTAS), 0);
    const SumComparison s = compare_sums_at_ten_bits();
    const long double all_pairs = std::ldexp(1.0L, 38);
    std::printf("F = 10 sums: %.6Lg of 2^38 pairs differ (%.4Lf %%), %.6Lg by two units or more, at most %d units\n",
                s.differing, 100 * s.differing / all_pairs, s.by_two_or_more, s.largest);
    EXPECT_EQ(s.largest, 1) << "the interpolation stays within a unit of the correctly rounded sum";

    // The counting rests on the result being range_limit(big + correction(path, delta, side)):
    // random pairs, compared in both arithmetics, differ exactly where the count says.
    const LnsArithmetic lns;
    std::mt19937 rng(38);
    std::uniform_int_distribution<std::int32_t> code(0, (1 << 19) - 1);
    for (int i = 0; i < 1000000; ++i) {
        const std::int32_t ca = code(rng), cb = code(rng);
        const std::int32_t a = ca >= (1 << 18) && ca != LNS_INVALID ? ca - (1 << 19) : ca;
        const std::int32_t b = cb >= (1 << 18) && cb != LNS_INVALID ? cb - (1 << 19) : cb;
        const LnsResult x = lns.add_with_status(a, b), y = ideal.add_with_status(a, b);
        if (lns_is_reserved(a) || lns_is_reserved(b)) {
            ASSERT_EQ(x.word, y.word) << a << " + " << b;
            continue;
        }
        const int path = lns_sign_bit(a) ^ lns_sign_bit(b);
        const std::int64_t delta = std::abs(lns_log_field(a) - lns_log_field(b));
        const std::int64_t big = std::max(lns_log_field(a), lns_log_field(b));
        if (path == 1 && delta == 0) {
            ASSERT_EQ(x.word, y.word);
            continue;
        }
        const LnsRoundedCorrection c = lns_gaussian_log_q10.paths[path][std::min<std::int64_t>(delta, LNS_CORRECTED_DELTAS)];
        const std::int64_t c_lns = big + c.for_nonnegative > 0 ? c.for_nonnegative : c.for_negative;
        const std::int64_t r_lns = big + c_lns, r_ideal = big + ideal.correction(path, delta);
        const bool same = r_lns == r_ideal || (r_lns > LNS_LOG_MAX && r_ideal > LNS_LOG_MAX) ||
                          (r_lns < -LNS_LOG_MAX && r_ideal < -LNS_LOG_MAX);
        ASSERT_EQ(x.word == y.word, same) << a << " + " << b;
    }
}

}  // namespace
