// Gentleman's square-root-free Givens rotations: the instances of the update, and the plug-in's form.
#include "estim_b/estim_b_update.h"

ESTIM_B_UPDATE_INSTANCE(LnsArithmetic);
ESTIM_B_UPDATE_INSTANCE(DoubleArithmetic);
ESTIM_B_UPDATE_INSTANCE(IdealLnsArithmetic);
ESTIM_B_UPDATE_INSTANCE(FixedArithmetic);
ESTIM_B_UPDATE_INSTANCE(FloatArithmetic);
ESTIM_B_UPDATE_INSTANCE(ValuesCarried<LnsArithmetic>);  // a whole record on words

void estim_b_update(const EstimBArrays<LnsArithmetic>& a) noexcept
{
    estim_b_update(LnsArithmetic{}, a);
}
