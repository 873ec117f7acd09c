// The AVX2 form of the regressor quantizer, behind quantize_signal's CPU check: built where the
// row kernels are (lns/lns_rows_avx2.h says where and why), elsewhere the scalar form serves.
#pragma once

#include <cstdint>

#include "lns/lns_rows_avx2.h"

#if defined(LNS_ROWS_AVX2)
namespace quantizer_avx2 {

// Quantizes entries 0 .. count - count % 4 four at a time, as quantize_signal does each one;
// returns how many it did, the rest being left to the scalar form.
std::int32_t quantize_groups(const double* raw, std::int32_t count, double* normalized, double* codes,
                             const double* widths, const double* scales) noexcept;

}  // namespace quantizer_avx2
#endif
