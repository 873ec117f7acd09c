// The accuracy of each arithmetic, operation by operation (run by hand; it prints the table of
// doc/arithmetics.md): the largest error in units of the result's last place, the share of
// results that are correctly rounded (within half a unit), the mean signed error, and whether
// results are monotone in each operand, against the exact result in long double (64 bits, far
// beyond the 13 bits of the formats measured). Results that overflow, underflow or are invalid
// are left out: they are counted by the statuses, not measured here.
//
// The unit in the last place: for an LNS 2^-F of the log, so errors are in the log; for fixed
// point 2^-F absolute; for a float 2^(e - M) where 2^e <= |exact| < 2^(e+1) (the smallest
// subnormal's below the normal range). Sums and differences in the LNS depend only on the
// distance of the logs and the signs: they are measured at every distance, with a = 1.
//
// Usage: accuracy [pairs]  (random pairs per operation and arithmetic, default 1000000)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "lns/fixed_arithmetic.h"
#include "lns/float_arithmetic.h"
#include "lns/ideal_lns.h"
#include "lns/lns_arithmetic.h"

namespace {

enum Op { ADD, SUB, MUL, DIV, SQRT, OP_COUNT };
constexpr const char* OP_NAMES[OP_COUNT] = {"add", "sub", "mul", "div", "sqrt"};

struct Stats {
    long long count = 0, correct = 0;
    double largest = 0, sum = 0;
    long long monotone_checks = 0, monotone_breaks = 0;
    std::string first_break;

    void note(double error_ulps)
    {
        ++count;
        correct += std::fabs(error_ulps) <= 0.5 + 1e-9;
        largest = std::max(largest, std::fabs(error_ulps));
        sum += error_ulps;
    }
};

bool is_number(LnsStatus s) { return s == LnsStatus::pos || s == LnsStatus::neg || s == LnsStatus::zero; }

// One arithmetic as the measurement sees it: its values by index (positive, increasing), a random
// operand, and the error of a result in its units of the last place.
template <class A>
struct Subject {
    std::string label;
    A ar;
    std::int64_t positive_count;                            // indices 1 .. positive_count
    std::function<typename A::Value(std::int64_t)> value_at;
    std::function<double(double, long double)> error_ulps;  // result, exact
};

template <class A>
auto result_of(const A& ar, Op op, typename A::Value a, typename A::Value b)
{
    switch (op) {
    case ADD: return ar.add_with_status(a, b);
    case SUB: return ar.sub_with_status(a, b);
    case MUL: return ar.mul_with_status(a, b);
    case DIV: return ar.div_with_status(a, b);
    default: return ar.sqrt_with_status(a);
    }
}

long double exact_of(Op op, long double a, long double b)
{
    switch (op) {
    case ADD: return a + b;
    case SUB: return a - b;
    case MUL: return a * b;
    case DIV: return a / b;
    default: return std::sqrt(a);
    }
}

// Random operands (signs at random, magnitudes uniform over the indices: over the logs for an
// LNS or a float, over the integers on a log scale for fixed point), and runs of consecutive
// values in each operand for monotonicity: results must not fall (add, mul and div by a positive
// number in the first operand, sqrt) or rise (sub and div by a positive number in the second) along a run.
template <class A>
void measure(const Subject<A>& s, long long pairs, Stats (&stats)[OP_COUNT], bool skip_lns_sums)
{
    std::mt19937_64 rng(20270102);
    const auto random_index = [&] {
        return std::clamp<std::int64_t>(
            static_cast<std::int64_t>(std::ceil(std::pow(static_cast<double>(s.positive_count),
                                                         std::uniform_real_distribution<double>(0, 1)(rng)))),
            1, s.positive_count);
    };
    const auto random_value = [&] {
        const auto v = s.value_at(random_index());
        return (rng() & 1) != 0 ? s.ar.sub(s.ar.from_double(0.0), v) : v;
    };
    for (int op = 0; op < OP_COUNT; ++op) {
        if (skip_lns_sums && (op == ADD || op == SUB)) {
            continue;
        }
        for (long long i = 0; i < pairs; ++i) {
            auto a = random_value(), b = random_value();
            if (op == SQRT) {
                a = s.value_at(random_index());
            }
            const auto r = result_of(s.ar, static_cast<Op>(op), a, b);
            if (!is_number(r.status)) {
                continue;
            }
            const long double exact = exact_of(static_cast<Op>(op), s.ar.to_double(a), s.ar.to_double(b));
            if (exact != 0) {
                stats[op].note(s.error_ulps(s.ar.to_double(r.word), exact));
            }
        }
        // Monotonicity: 200 runs of 4096 consecutive positive values in one operand, the other fixed.
        for (int run = 0; run < 200; ++run) {
            const auto fixed_operand = s.value_at(random_index());
            const std::int64_t start = std::min(random_index(), std::max<std::int64_t>(1, s.positive_count - 4096));
            const bool second = (run & 1) != 0 && op != SQRT;
            const int direction = second && (op == SUB || op == DIV) ? -1 : 1;
            double previous = 0;
            bool have_previous = false;
            for (std::int64_t k = start; k < std::min(start + 4096, s.positive_count + 1); ++k) {
                const auto v = s.value_at(k);
                const auto r = second ? result_of(s.ar, static_cast<Op>(op), fixed_operand, v)
                                      : result_of(s.ar, static_cast<Op>(op), v, fixed_operand);
                if (!is_number(r.status)) {
                    have_previous = false;
                    continue;
                }
                const double x = s.ar.to_double(r.word);
                if (have_previous) {
                    ++stats[op].monotone_checks;
                    if ((x - previous) * direction < 0) {
                        if (stats[op].monotone_breaks++ == 0) {
                            char where[160];
                            std::snprintf(where, sizeof where, "%s operand at %.6g, other %.6g", second ? "second" : "first",
                                          s.ar.to_double(v), s.ar.to_double(fixed_operand));
                            stats[op].first_break = where;
                        }
                    }
                }
                previous = x, have_previous = true;
            }
        }
    }
}

// An LNS's sums and differences of a = 1 and b = 2^(-D / 2^F) with either sign of b, at every
// distance D from 0 to the largest; monotone in b when the sum does not fall as D falls.
template <class A>
void lns_sums_at_every_distance(const Subject<A>& s, std::int64_t largest_log, int fraction_bits,
                                const std::function<typename A::Value(std::int64_t)>& word, Stats (&stats)[OP_COUNT])
{
    for (const Op op : {ADD, SUB}) {
        double previous = 0;
        for (std::int64_t d = largest_log; d >= 0; --d) {
            const auto r = result_of(s.ar, op, word(0), word(-d));
            if (!is_number(r.status) || (op == SUB && d == 0)) {
                continue;
            }
            const long double exact = exact_of(op, 1.0L, std::exp2(-static_cast<long double>(d) / (1 << fraction_bits)));
            const double x = s.ar.to_double(r.word);
            stats[op].note(s.error_ulps(x, exact));
            if (d != largest_log) {
                ++stats[op].monotone_checks;
                // b grows as D falls: the sum must not fall, the difference not rise.
                if ((op == ADD ? x < previous : x > previous) && stats[op].monotone_breaks++ == 0) {
                    stats[op].first_break = "b at distance " + std::to_string(d) + " / 2^" + std::to_string(fraction_bits);
                }
            }
            previous = x;
        }
    }
}

void print(const std::string& label, const Stats (&stats)[OP_COUNT])
{
    for (int op = 0; op < OP_COUNT; ++op) {
        const Stats& s = stats[op];
        const std::string monotone = s.monotone_breaks == 0
                                         ? "yes"
                                         : "no: " + std::to_string(s.monotone_breaks) + " of " + std::to_string(s.monotone_checks) +
                                               " steps, first " + s.first_break;
        std::printf("| %s | %s | %.3f | %.3f %% | %+.4f | %s | %lld |\n", label.c_str(), OP_NAMES[op], s.largest,
                    100.0 * static_cast<double>(s.correct) / static_cast<double>(s.count), s.sum / static_cast<double>(s.count),
                    monotone.c_str(), s.count);
    }
}

// ulps of a float result against the exact one, in the exact one's binade.
std::function<double(double, long double)> float_ulps(const FloatArithmetic& f)
{
    const int emin = std::ilogb(f.min_normal());
    const int m = f.fraction_bits();
    return [emin, m](double r, long double exact) {
        const int e = std::max(std::ilogb(static_cast<double>(exact)), emin);
        return static_cast<double>((r - exact) / std::ldexp(1.0L, e - m));
    };
}

std::function<double(double, long double)> log_ulps(int fraction_bits)
{
    return [fraction_bits](double r, long double exact) {
        if (r == 0) {
            return 0.0;  // a result of exact zero is not measured in the log
        }
        return static_cast<double>((std::log2(std::fabs(static_cast<long double>(r))) - std::log2(std::fabs(exact))) *
                                   (1 << fraction_bits));
    };
}

template <class A>
void run_subject(const Subject<A>& s, long long pairs, bool lns_sums)
{
    Stats stats[OP_COUNT];
    measure(s, pairs, stats, lns_sums);
    if constexpr (std::is_same_v<A, LnsArithmetic>) {
        lns_sums_at_every_distance<A>(s, LNS_LOG_MAX, LNS_FRACTION_BITS,
                                      [](std::int64_t log) { return lns_signed_word(static_cast<std::int32_t>(log), 0); }, stats);
    } else if constexpr (std::is_same_v<A, IdealLnsArithmetic>) {
        lns_sums_at_every_distance<A>(s, s.ar.log_max(), s.ar.fraction_bits(),
                                      [&](std::int64_t log) { return s.ar.signed_word(static_cast<std::int32_t>(log), 0); }, stats);
    }
    print(s.label, stats);
}

}  // namespace

int main(int argc, char** argv)
{
    const long long pairs = argc > 1 ? std::atoll(argv[1]) : 1000000;
    std::printf("| arithmetic | operation | largest error (ulp) | correctly rounded | mean signed error (ulp) | monotone | results |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    // Logs from the smallest to the largest in range; index k is log k - largest - 1.
    run_subject(Subject<LnsArithmetic>{"lns", {}, 2 * static_cast<std::int64_t>(LNS_LOG_MAX) + 1,
                                       [](std::int64_t k) { return lns_signed_word(static_cast<std::int32_t>(k - LNS_LOG_MAX - 1), 0); },
                                       log_ulps(LNS_FRACTION_BITS)},
                pairs, true);
    const IdealLnsArithmetic ideal(10);
    run_subject(Subject<IdealLnsArithmetic>{"ideal_lns<10>", ideal, 2 * static_cast<std::int64_t>(ideal.log_max()) + 1,
                                            [ideal](std::int64_t k) {
                                                return ideal.signed_word(static_cast<std::int32_t>(k - ideal.log_max() - 1), 0);
                                            },
                                            log_ulps(10)},
                pairs, true);
    for (const int f : {8, 12}) {
        const FixedArithmetic fixed(19, f);
        run_subject(Subject<FixedArithmetic>{fixed.label(), fixed, fixed.max_value(),
                                             [](std::int64_t k) { return static_cast<std::int32_t>(k); },
                                             [f](double r, long double exact) { return static_cast<double>((r - exact) * std::ldexp(1.0L, f)); }},
                    pairs, false);
    }
    for (const FloatArithmetic& fl : {FloatArithmetic(6, 12), FloatArithmetic::preset("half")}) {
        // Index k: the k-th positive value, the bit pattern k of the format without its sign.
        const int m = fl.fraction_bits(), emin = std::ilogb(fl.min_normal());
        const auto largest = static_cast<std::int64_t>(std::ldexp(1.0, m)) * ((std::int64_t{1} << fl.exponent_bits()) - 1) - 1;
        run_subject(Subject<FloatArithmetic>{fl.label(), fl, largest,
                                             [m, emin](std::int64_t k) {
                                                 const std::int64_t e = k >> m, fraction = k & ((std::int64_t{1} << m) - 1);
                                                 return e == 0 ? std::ldexp(static_cast<double>(fraction), emin - m)
                                                               : std::ldexp(static_cast<double>(fraction + (std::int64_t{1} << m)),
                                                                            static_cast<int>(e) - 1 + emin - m);
                                             },
                                             float_ulps(fl)},
                    pairs, false);
    }
    return 0;
}
