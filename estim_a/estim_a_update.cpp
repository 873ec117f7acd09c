// U-D factorized recursive least squares: the instances of the update, and the plug-in's form.
#include "estim_a/estim_a_update.h"

ESTIM_A_UPDATE_INSTANCE(LnsArithmetic);
ESTIM_A_UPDATE_INSTANCE(DoubleArithmetic);
ESTIM_A_UPDATE_INSTANCE(IdealLnsArithmetic);
ESTIM_A_UPDATE_INSTANCE(FixedArithmetic);
ESTIM_A_UPDATE_INSTANCE(FloatArithmetic);
ESTIM_A_UPDATE_INSTANCE(ValuesCarried<LnsArithmetic>);  // a whole record on words

void estim_a_update(const EstimAArrays<LnsArithmetic>& a) noexcept
{
    estim_a_update(LnsArithmetic{}, a);
}
