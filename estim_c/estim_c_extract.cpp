// Estimator C parameter extraction: the instances, and the plug-in's form.
#include "estim_c/estim_c_extract.h"

ESTIM_C_EXTRACT_INSTANCE(LnsArithmetic);
ESTIM_C_EXTRACT_INSTANCE(DoubleArithmetic);
ESTIM_C_EXTRACT_INSTANCE(IdealLnsArithmetic);
ESTIM_C_EXTRACT_INSTANCE(FixedArithmetic);
ESTIM_C_EXTRACT_INSTANCE(FloatArithmetic);
ESTIM_C_EXTRACT_INSTANCE(ValuesCarried<LnsArithmetic>);  // a whole record on words

void estim_c_extract(const EstimCArrays<LnsArithmetic>& a) noexcept
{
    estim_c_extract(LnsArithmetic{}, a);
}
