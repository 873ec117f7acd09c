// Normalized recursive Gram-Schmidt orthogonalization: the instances, and the plug-in's form.
#include "estim_c/estim_c_update.h"

ESTIM_C_UPDATE_INSTANCE(LnsArithmetic);
ESTIM_C_UPDATE_INSTANCE(DoubleArithmetic);
ESTIM_C_UPDATE_INSTANCE(IdealLnsArithmetic);
ESTIM_C_UPDATE_INSTANCE(FixedArithmetic);
ESTIM_C_UPDATE_INSTANCE(FloatArithmetic);
ESTIM_C_UPDATE_INSTANCE(ValuesCarried<LnsArithmetic>);  // a whole record on words

void estim_c_update(const EstimCArrays<LnsArithmetic>& a) noexcept
{
    estim_c_update(LnsArithmetic{}, a);
}
