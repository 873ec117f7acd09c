// estim_a's update on LNS_LANES records at once (lns/lns_lanes.h), in AVX2 where the CPU has it.
#include "estim_a/estim_a_update.h"
#include "lns/lns_lanes_avx2.h"

ESTIM_A_UPDATE_INSTANCE(LnsLanesScalar);

void estim_a_update_lanes(const EstimAArrays<LnsLanesScalar>& a) noexcept
{
    lns_lanes_run(a, [](const auto& ar, const auto& arrays) { estim_a_update(ar, arrays); });
}
