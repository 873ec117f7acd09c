// Gentleman's square-root-free Givens rotations: the instances of the update, and the plug-in's form.
#include "estim_b/estim_b_update.h"

ESTIM_B_UPDATE_INSTANCE(LnsArithmetic);
ESTIM_B_UPDATE_INSTANCE(DoubleArithmetic);
ESTIM_B_UPDATE_INSTANCE(IdealLnsArithmetic);
ESTIM_B_UPDATE_INSTANCE(ValuesCarried<LnsArithmetic>);  // a whole record on words

void estim_b_update(const std::int32_t& n, double* scaled_factor, const double* data_vector, double* pivot_row,
                    double* sample_count, double* inv_row_weight, const double* lambda, double* diag,
                    double* factor, double* rot_s, double* rot_c, double* work_row, double* row_weight) noexcept
{
    estim_b_update(LnsArithmetic{}, n, scaled_factor, data_vector, pivot_row, sample_count, inv_row_weight, lambda,
                   diag, factor, rot_s, rot_c, work_row, row_weight);
}
