// estim_c's normalization, update and extraction on LNS_LANES records at once (lns/lns_lanes.h), in AVX2 where the CPU has it.
#include "estim_c/estim_c_extract.h"
#include "estim_c/estim_c_normalize.h"
#include "estim_c/estim_c_update.h"
#include "lns/lns_lanes_avx2.h"

ESTIM_C_UPDATE_INSTANCE(LnsLanesScalar);
ESTIM_C_EXTRACT_INSTANCE(LnsLanesScalar);

void estim_c_update_lanes(const EstimCArrays<LnsLanesScalar>& a) noexcept
{
    lns_lanes_run(a, [](const auto& ar, const auto& arrays) { estim_c_update(ar, arrays); });
}

void estim_c_extract_lanes(const EstimCArrays<LnsLanesScalar>& a) noexcept
{
    lns_lanes_run(a, [](const auto& ar, const auto& arrays) { estim_c_extract(ar, arrays); });
}

void estim_c_normalize_lanes(const EstimCNormalizeArrays<LnsLanesScalar>& a) noexcept
{
    lns_lanes_run(a, [](const auto& ar, const auto& arrays) { estim_c_normalize(ar, arrays); });
}
