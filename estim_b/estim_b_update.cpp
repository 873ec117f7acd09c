// Gentleman's square-root-free Givens rotations: the data vector is rotated into the
// factorisation column by column, then the forgetting factor is applied to the diagonal.
#include "estim_b/estim_b_update.h"

#include "lns/lns_convert.h"
#include "lns/lns_words.h"

namespace {

struct GivensArrays {
    std::int64_t n;
    LnsWord lambda;
    double *diag, *rot_c, *rot_s, *pivot_row, *row_weight;
};

// Element (row, col), 0-based, of an n-by-n column-major array.
inline std::int64_t at(std::int64_t n, std::int64_t row, std::int64_t col) noexcept
{
    return row + col * n;
}

// Folds the rotated entry w of column j into pivot j: the new diagonal (used unscaled for the
// rotation factors, forgetting applied only afterwards) and the rotation that later columns apply.
void rotate_into_pivot(const GivensArrays& g, std::int64_t j, LnsWord w) noexcept
{
    const LnsWord delta = word(g.row_weight[j]);
    const LnsWord d_old = word(g.diag[j]);
    const LnsWord d_new = word_add(d_old, word_mul(delta, word_mul(w, w)));
    g.rot_c[j] = word_div(d_old, d_new);
    g.rot_s[j] = word_div(word_mul(delta, w), d_new);
    g.diag[j] = word_mul(g.lambda, d_new);
    g.pivot_row[j] = w;
}

}  // namespace

void estim_b_update(const std::int32_t& n, double* scaled_factor, const double* data_vector, double* pivot_row,
                    double* sample_count, double* inv_row_weight, const double* lambda, double* diag,
                    double* factor, double* rot_s, double* rot_c, double* work_row, double* row_weight) noexcept
{
    const double unit = 1.0;
    double one_carried = 0.0;
    lns_from_double(&unit, 1, &one_carried, nullptr);
    const LnsWord one = word(one_carried);

    const std::int64_t len = n;
    if (len < 1) {
        return;
    }
    const GivensArrays g{len, word(lambda[0]), diag, rot_c, rot_s, pivot_row, row_weight};

    // Column 1: the data vector enters with weight one and meets no earlier pivot.
    row_weight[0] = one;
    work_row[0] = data_vector[0];
    rotate_into_pivot(g, 0, word(data_vector[0]));

    for (std::int64_t j = 1; j < len; ++j) {
        // w: entry j of the data vector, rotated by every earlier pivot in turn.
        LnsWord w = word(data_vector[j]);
        for (std::int64_t k = 0; k < j; ++k) {
            const LnsWord r = word(factor[at(len, j, k)]);
            factor[at(len, j, k)] = word_add(word_mul(word(rot_c[k]), r), word_mul(word(rot_s[k]), w));
            w = word_sub(w, word_mul(word(pivot_row[k]), r));
        }
        work_row[j] = w;
        row_weight[j] = word_mul(word(rot_c[j - 1]), word(row_weight[j - 1]));
        rotate_into_pivot(g, j, w);
    }

    sample_count[0] = word_mul(g.lambda, word_add(word(sample_count[0]), one));

    inv_row_weight[0] = one;
    for (std::int64_t j = 1; j < len; ++j) {
        for (std::int64_t k = 0; k < j; ++k) {
            scaled_factor[at(len, j, k)] = word_mul(word(factor[at(len, j, k)]), word(diag[k]));
        }
        inv_row_weight[j] = word_div(one, word(row_weight[j]));
    }
}
