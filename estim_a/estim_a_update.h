// One sample update of the U-D factorized least-squares estimator, on arrays of LNS words.
#pragma once

#include <cstdint>

// Every double array holds LNS words (scalars are one-element arrays); indices below are 0-based.
//   theta[0 .. n-2]        parameters, loaded into row 1 of the factor and stored back from it;
//                          theta[n-1] is never touched
//   ud_upper[0 .. factor_length-1]  unit upper triangular factor without its diagonal, packed by
//                          rows; factor_length must be n(n-1)/2
//   ud_diag[0 .. n-1]      diagonal factor; ud_diag[0] is the inverse remainder of the output row
//   normalized[0 .. n-1]   data vector: newest output sample, then the regressor entries
//   sample_count, zeta, prior_error          updated or written
//   lambda                 written when forgetting_mode > 0, read otherwise
//   zeta_threshold, lambda_min, forgetting_scale   read only
//   row_errors, weighted_errors, partial_sums      n words of scratch each, left for the caller
// forgetting_mode > 0: computed factor, directional forgetting; 0: fixed factor, directional;
// < 0: fixed factor, exponential forgetting. n >= 2. Allocates nothing.
void estim_a_update(double* theta, double* ud_upper, double* ud_diag, const double* normalized,
                    const std::int32_t& factor_length, const std::int32_t& n, double* sample_count,
                    double* zeta, const double* zeta_threshold, double* prior_error, double* lambda,
                    const std::int32_t& forgetting_mode, const double* lambda_min,
                    const double* forgetting_scale, double* row_errors, double* weighted_errors,
                    double* partial_sums) noexcept;
