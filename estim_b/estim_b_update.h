// Estimator B core: one sample of QR recursive least squares by square-root-free Givens
// rotations with exponential forgetting, on arrays of doubles holding LNS words.
#pragma once

#include <cstdint>

// n >= 2: data vector length (n - 1 regressor entries, then the newest output sample).
// Square arrays are n-by-n, column-major with leading dimension n; element (r, c), 0-based,
// at r + c * n. Only their strictly lower triangle is read or written.
//
// State, read and updated: factor (R-bar transposed, unit diagonal implicit), diag (the
// diagonal, kept multiplied by lambda), sample_count. Read only: data_vector, lambda.
// Written over their first n entries: pivot_row (its last entry is the a priori error),
// work_row, row_weight, inv_row_weight, rot_c, rot_s; scaled_factor(j, k) = factor(j, k) * diag(k).
// Allocates nothing; inspects no status.
void estim_b_update(const std::int32_t& n, double* scaled_factor, const double* data_vector, double* pivot_row,
                    double* sample_count, double* inv_row_weight, const double* lambda, double* diag,
                    double* factor, double* rot_s, double* rot_c, double* work_row, double* row_weight) noexcept;
