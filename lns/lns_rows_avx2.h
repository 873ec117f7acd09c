// The AVX2 kernels behind lns/lns_rows.h, called only after the CPU check. Each takes the whole
// row, its last partial group of eight by masks. Built where GCC or Clang compile for x86-64
// (lns_rows_avx2.cpp marks its own functions for AVX2, so no build needs a flag for it), but not
// for Windows, where GCC keeps the stack 16-byte aligned and may spill AVX registers with aligned
// stores; elsewhere LNS_ROWS_AVX2 is not defined and the row operations take the scalar forms.
#pragma once

#include <cstdint>

#include "lns/lns_rows.h"
#include "lns/lns_word.h"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && !defined(_WIN32)
#define LNS_ROWS_AVX2 1
#endif

#if defined(LNS_ROWS_AVX2)
// Between these two, every function is compiled for AVX2 (and only those: put them after the includes).
#if defined(__clang__)
#define LNS_AVX2_FUNCTIONS_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define LNS_AVX2_FUNCTIONS_END _Pragma("clang attribute pop")
#else
#define LNS_AVX2_FUNCTIONS_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define LNS_AVX2_FUNCTIONS_END _Pragma("GCC pop_options")
#endif

namespace lns_rows_avx2 {

void mul(const LnsWord* a, const LnsWord* b, LnsWord* out, std::int64_t count) noexcept;
void add(const LnsWord* a, const LnsWord* b, LnsWord* out, std::int64_t count) noexcept;
void sub(const LnsWord* a, const LnsWord* b, LnsWord* out, std::int64_t count) noexcept;
void zero_invalid(LnsWord* w, std::int64_t count) noexcept;
void exchange(LnsWord* u, LnsWord* w, std::int64_t count, LnsWord kappa, LnsWord weighted, bool w_too) noexcept;
void exchange(double* u, double* w, std::int64_t count, LnsWord kappa, LnsWord weighted, bool w_too) noexcept;
void rotate(LnsWord* column, LnsWord* rotated, LnsWord* scaled, std::int64_t count, LnsRotation q) noexcept;
void rotate(double* column, double* rotated, double* scaled, std::int64_t count, LnsRotation q) noexcept;
void residuals(const LnsWord* upper, const LnsWord* z, std::int64_t n, LnsWord* out) noexcept;
void residuals(const double* upper, const double* z, std::int64_t n, double* out) noexcept;

}  // namespace lns_rows_avx2
#endif
