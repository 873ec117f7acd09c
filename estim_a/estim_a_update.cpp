// U-D factorized recursive least squares: the instances of the update, and the plug-in's form.
#include "estim_a/estim_a_update.h"

ESTIM_A_UPDATE_INSTANCE(LnsArithmetic);
ESTIM_A_UPDATE_INSTANCE(DoubleArithmetic);
ESTIM_A_UPDATE_INSTANCE(IdealLnsArithmetic);
ESTIM_A_UPDATE_INSTANCE(ValuesCarried<LnsArithmetic>);  // a whole record on words

void estim_a_update(double* theta, double* ud_upper, double* ud_diag, const double* normalized,
                    const std::int32_t& n, double* sample_count, double* zeta, const double* zeta_threshold,
                    double* prior_error, double* lambda, const std::int32_t& forgetting_mode,
                    const double* lambda_min, const double* forgetting_scale, double* row_errors,
                    double* weighted_errors, double* partial_sums) noexcept
{
    estim_a_update(LnsArithmetic{}, theta, ud_upper, ud_diag, normalized, n, sample_count, zeta, zeta_threshold,
                   prior_error, lambda, forgetting_mode, lambda_min, forgetting_scale, row_errors, weighted_errors,
                   partial_sums);
}
