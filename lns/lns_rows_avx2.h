// The AVX2 kernels behind lns/lns_rows.h, compiled in lns_rows_avx2.cpp with -mavx2 and called
// only after the CPU check. Each takes the whole row, its last partial group of eight by masks.
#pragma once

#include <cstdint>

#include "lns/lns_word.h"

namespace lns_rows_avx2 {

void mul(const LnsWord* a, const LnsWord* b, LnsWord* out, std::int64_t count) noexcept;
void add(const LnsWord* a, const LnsWord* b, LnsWord* out, std::int64_t count) noexcept;
void sub(const LnsWord* a, const LnsWord* b, LnsWord* out, std::int64_t count) noexcept;
void exchange(LnsWord* u, LnsWord* w, std::int64_t count, LnsWord kappa, LnsWord weighted, bool w_too) noexcept;
void exchange(double* u, double* w, std::int64_t count, LnsWord kappa, LnsWord weighted, bool w_too) noexcept;
void residuals(const LnsWord* upper, const LnsWord* z, std::int64_t n, LnsWord* out) noexcept;
void residuals(const double* upper, const double* z, std::int64_t n, double* out) noexcept;

}  // namespace lns_rows_avx2
