// The AVX2 form of the regressor quantizer, behind quantize_signal's CPU check: built where the
// row kernels are (lns/lns_rows_avx2.h says where and why), elsewhere the scalar form serves.
#pragma once

#include <cstdint>

#include "lns/lns_rows_avx2.h"

#if defined(LNS_ROWS_AVX2)
namespace quantizer_avx2 {

// Quantizes the count entries four at a time, as quantize_signal does each one; reads and
// writes nothing past them.
void quantize(const double* raw, std::int32_t count, double* normalized, double* codes, const double* widths,
              const double* scales) noexcept;

}  // namespace quantizer_avx2
#endif
