// Back substitution from the last parameter up. The terms are accumulated one at a time from
// the nearest parameter outward and divided once at the end: LNS sums are not associative.
#include "estim_b/estim_b_extract.h"

#include "lns/lns_words.h"

void estim_b_extract(const std::int32_t& n, const double* scaled_factor, const double* diag, double* theta) noexcept
{
    const std::int64_t len = n;
    const std::int64_t last = len - 1;  // row of the right-hand side
    for (std::int64_t c = len - 2; c >= 0; --c) {
        const double* column = scaled_factor + c * len;
        LnsWord t = word(column[last]);
        for (std::int64_t j = c + 1; j < last; ++j) {
            t = word_sub(t, word_mul(word(theta[j]), word(column[j])));
        }
        theta[c] = word_div(t, word(diag[c]));
    }
}
