// estim_b's update and extraction on LNS_LANES records at once (lns/lns_lanes.h), in AVX2 where the CPU has it.
#include "estim_b/estim_b_extract.h"
#include "estim_b/estim_b_update.h"
#include "lns/lns_lanes_avx2.h"

ESTIM_B_UPDATE_INSTANCE(LnsLanesScalar);
ESTIM_B_EXTRACT_INSTANCE(LnsLanesScalar);

void estim_b_update_lanes(const EstimBArrays<LnsLanesScalar>& a) noexcept
{
    lns_lanes_run(a, [](const auto& ar, const auto& arrays) { estim_b_update(ar, arrays); });
}

void estim_b_extract_lanes(const EstimBArrays<LnsLanesScalar>& a) noexcept
{
    lns_lanes_run(a, [](const auto& ar, const auto& arrays) { estim_b_extract(ar, arrays); });
}
