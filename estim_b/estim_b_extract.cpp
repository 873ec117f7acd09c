// Back substitution from the last parameter up: the instances, and the plug-in's form.
#include "estim_b/estim_b_extract.h"

ESTIM_B_EXTRACT_INSTANCE(LnsArithmetic);
ESTIM_B_EXTRACT_INSTANCE(DoubleArithmetic);
ESTIM_B_EXTRACT_INSTANCE(IdealLnsArithmetic);
ESTIM_B_EXTRACT_INSTANCE(FixedArithmetic);
ESTIM_B_EXTRACT_INSTANCE(FloatArithmetic);
ESTIM_B_EXTRACT_INSTANCE(ValuesCarried<LnsArithmetic>);  // a whole record on words

void estim_b_extract(const EstimBArrays<LnsArithmetic>& a) noexcept
{
    estim_b_extract(LnsArithmetic{}, a);
}
