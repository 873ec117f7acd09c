// Estimator C parameter extraction: the instances, and the plug-in's form.
#include "estim_c/estim_c_extract.h"

ESTIM_C_EXTRACT_INSTANCE(LnsArithmetic);
ESTIM_C_EXTRACT_INSTANCE(DoubleArithmetic);
ESTIM_C_EXTRACT_INSTANCE(IdealLnsArithmetic);
ESTIM_C_EXTRACT_INSTANCE(ValuesCarried<LnsArithmetic>);  // a whole record on words

void estim_c_extract(const std::int32_t& n, const double* rho, double* theta, const double* rho_comp,
                     const double* energy_root, double* residual_root) noexcept
{
    estim_c_extract(LnsArithmetic{}, n, rho, theta, rho_comp, energy_root, residual_root);
}
