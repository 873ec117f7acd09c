// Gentleman's square-root-free Givens rotations: the data vector is rotated into the
// factorisation column by column, then the forgetting factor is applied to the diagonal.
#include "estim_b/estim_b_update.h"

#include "lns/lns_arith.h"
#include "lns/lns_convert.h"

namespace {

struct GivensArrays {
    std::int64_t n;
    const double* lambda;
    double *diag, *rot_c, *rot_s, *pivot_row, *row_weight;
};

// Element (row, col), 0-based, of an n-by-n column-major array.
inline std::int64_t at(std::int64_t n, std::int64_t row, std::int64_t col) noexcept
{
    return row + col * n;
}

// Folds the rotated entry w of column j into pivot j: the new diagonal (used unscaled for the
// rotation factors, forgetting applied only afterwards) and the rotation that later columns apply.
void rotate_into_pivot(const GivensArrays& g, std::int64_t j, double w) noexcept
{
    const double delta = g.row_weight[j];
    const double d_old = g.diag[j];
    g.diag[j] = lns_add(g.diag[j], lns_mul(delta, lns_mul(w, w)));
    g.rot_c[j] = lns_div(d_old, g.diag[j]);
    g.rot_s[j] = lns_div(lns_mul(delta, w), g.diag[j]);
    g.diag[j] = lns_mul(g.lambda[0], g.diag[j]);
    g.pivot_row[j] = w;
}

}  // namespace

void estim_b_update(const std::int32_t& n, double* scaled_factor, const double* data_vector, double* pivot_row,
                    double* sample_count, double* inv_row_weight, const double* lambda, double* diag,
                    double* factor, double* rot_s, double* rot_c, double* work_row, double* row_weight) noexcept
{
    const double unit = 1.0;
    double one = 0.0;
    lns_from_double(&unit, 1, &one, nullptr);

    const std::int64_t len = n;
    const GivensArrays g{len, lambda, diag, rot_c, rot_s, pivot_row, row_weight};
    if (len < 1) {
        return;
    }

    // Column 1: the data vector enters with weight one and meets no earlier pivot.
    row_weight[0] = one;
    work_row[0] = data_vector[0];
    rotate_into_pivot(g, 0, work_row[0]);

    for (std::int64_t j = 1; j < len; ++j) {
        work_row[j] = data_vector[j];
        for (std::int64_t k = 0; k < j; ++k) {
            const double r = factor[at(len, j, k)];
            factor[at(len, j, k)] = lns_add(lns_mul(rot_c[k], r), lns_mul(rot_s[k], work_row[j]));
            work_row[j] = lns_sub(work_row[j], lns_mul(pivot_row[k], r));
        }
        row_weight[j] = lns_mul(rot_c[j - 1], row_weight[j - 1]);
        rotate_into_pivot(g, j, work_row[j]);
    }

    sample_count[0] = lns_mul(lambda[0], lns_add(sample_count[0], one));

    inv_row_weight[0] = one;
    for (std::int64_t j = 1; j < len; ++j) {
        for (std::int64_t k = 0; k < j; ++k) {
            scaled_factor[at(len, j, k)] = lns_mul(factor[at(len, j, k)], diag[k]);
        }
        inv_row_weight[j] = lns_div(one, row_weight[j]);
    }
}
