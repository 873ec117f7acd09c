// The ideal LNS of F fraction bits: the 19-bit word's rules at any width, sums correctly rounded.
#include "lns/ideal_lns.h"

#include <cmath>
#include <mutex>
#include <stdexcept>
#include <string>

#include "lns/lns_int.h"

namespace {

constexpr double LN_2 = 0.6931471805599453;  // the double nearest ln 2, as log(2.0) gives it
constexpr long double LN_2_LONG = 0.693147180559945309417232121458176568L;

// Corrections are tabulated up to this F (two tables of about 14 * 2^F entries, 1.9 MB at 14);
// above it they are computed when needed.
constexpr int TABLED_FRACTION_BITS_MAX = 14;

// The rounded corrections of one path for every delta below the cut-off, built once per F and
// path and kept for the process (4.4 MB for every F up to 14), so that the runs of a study do not
// build them again; safe to call from several threads.
std::shared_ptr<const std::vector<std::int32_t>> correction_table(int f, int path, std::int64_t cutoff)
{
    static std::mutex guard;
    static std::shared_ptr<const std::vector<std::int32_t>> tables[TABLED_FRACTION_BITS_MAX + 1][2];
    const std::lock_guard<std::mutex> lock(guard);
    std::shared_ptr<const std::vector<std::int32_t>>& kept = tables[f][path];
    if (!kept) {
        auto t = std::make_shared<std::vector<std::int32_t>>(static_cast<std::size_t>(cutoff));
        for (std::int64_t d = path; d < cutoff; ++d) {
            (*t)[static_cast<std::size_t>(d)] =
                static_cast<std::int32_t>(std::lround(ideal_lns_exact_correction(f, path, d)));
        }
        kept = std::move(t);
    }
    return kept;
}

// Powers 2^(k / 2^F), k = 0 .. 2^F - 1, as std::pow gives them, for the F up to which a word's
// double is the power of its fraction scaled by its integer part bit for bit (std::pow is not
// correctly rounded everywhere, so the two differ in a few words from F = 12 on; the tests check
// every word up to this F). Built once per F for the process.
constexpr int POWERS_FRACTION_BITS_MAX = 11;

std::shared_ptr<const std::vector<double>> power_table(int f)
{
    static std::mutex guard;
    static std::shared_ptr<const std::vector<double>> tables[POWERS_FRACTION_BITS_MAX + 1];
    const std::lock_guard<std::mutex> lock(guard);
    std::shared_ptr<const std::vector<double>>& kept = tables[f];
    if (!kept) {
        auto t = std::make_shared<std::vector<double>>(std::size_t{1} << f);
        for (std::size_t k = 0; k < t->size(); ++k) {
            (*t)[k] = std::pow(2.0, std::ldexp(static_cast<double>(k), -f));
        }
        kept = std::move(t);
    }
    return kept;
}

}  // namespace

long double ideal_lns_exact_correction(int fraction_bits, int path, std::int64_t delta) noexcept
{
    const long double d = std::ldexp(static_cast<long double>(delta), -fraction_bits);
    // The difference path as 1 - 2^-D = -expm1(-D ln 2): no cancellation next to the pole.
    const long double g = path == 0 ? std::log2(1.0L + std::exp2(-d)) : std::log2(-std::expm1(-d * LN_2_LONG));
    return std::ldexp(g, fraction_bits);
}

IdealLnsArithmetic::IdealLnsArithmetic(int fraction_bits) : f_(fraction_bits), cutoff_{0, 0}
{
    if (fraction_bits < IDEAL_LNS_MIN_FRACTION_BITS || fraction_bits > IDEAL_LNS_MAX_FRACTION_BITS) {
        throw std::invalid_argument("ideal_lns: fraction_bits is " + std::to_string(fraction_bits) + ", expected " +
                                    std::to_string(IDEAL_LNS_MIN_FRACTION_BITS) + " to " +
                                    std::to_string(IDEAL_LNS_MAX_FRACTION_BITS));
    }
    top_ = std::int32_t{1} << (7 + f_);
    sign_value_ = std::int32_t{1} << (8 + f_);
    scale_ = std::ldexp(1.0, f_);
    unit_ = std::ldexp(1.0, -f_);
    if (f_ <= POWERS_FRACTION_BITS_MAX) {
        power_table_ = power_table(f_);
        powers_ = power_table_->data();
    }
    const std::int64_t largest_delta = 2 * static_cast<std::int64_t>(log_max());
    for (int path = 0; path < 2; ++path) {
        // Both |F| and |G| fall with D: the cut-off, the first delta whose rounded correction is
        // 0, is found by bisection.
        std::int64_t lo = 1, hi = largest_delta + 1;  // correction(lo) != 0 is not needed: lo moves up
        while (lo < hi) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (std::lround(ideal_lns_exact_correction(f_, path, mid)) == 0) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        cutoff_[path] = lo;
        if (f_ <= TABLED_FRACTION_BITS_MAX) {
            table_[path] = correction_table(f_, path, lo);
            tabled_[path] = table_[path]->data();
        }
    }
}

LnsResult IdealLnsArithmetic::from_double_with_status(double x) const noexcept
{
    if (x == 0.0) {
        return {zero(), LnsStatus::zero};
    }
    // As for 19-bit words: x < 0 and NaN take the negative branch; a NaN log truncates to
    // INT32_MIN, whose log field is zero.
    const int sign = x > 0.0 ? 0 : 1;
    const double log = std::floor((std::log(sign == 0 ? x : -x) / LN_2) * scale_ + 0.5);
    if (log > log_max()) {
        return {signed_word(log_max(), sign), static_cast<LnsStatus>(sign + 4)};
    }
    if (log < -log_max()) {
        return {zero(), static_cast<LnsStatus>(sign + 6)};
    }
    return {signed_word(trunc_to_int32(log), sign), static_cast<LnsStatus>(sign)};
}

IdealLnsArithmetic::Value IdealLnsArithmetic::load(Carried c) const noexcept
{
    return trunc_to_int32(c);
}
