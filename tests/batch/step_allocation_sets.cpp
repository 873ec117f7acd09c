// The estim_c array set of the allocation test, in a file of its own: the estim_b and estim_c
// fixtures each define arg() and cannot share a source file.
#include "tests/estim_c/estim_c_fixture.h"

ArraySet estim_c_allocation_set()
{
    EstimCConfig c;
    c.e_lags = 1;
    c.w_lags = 1;
    return estim_c_fixture(c);
}
