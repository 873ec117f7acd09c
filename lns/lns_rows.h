// Rows of independent LNS operations on words: eight at a time with AVX2 where the build and the
// CPU have it, one at a time with the word forms elsewhere. Both give the words of the word forms
// bit for bit (statuses are dropped), so a caller may take either; the choice is made once per
// process, from the CPU.
#pragma once

#include <cstdint>
#include <type_traits>

#include "lns/lns_arithmetic.h"
#include "lns/lns_word.h"
#include "lns/values_carried.h"

enum class LnsRowPath : std::uint8_t { scalar, avx2 };

// avx2 when this build has the vector kernels and the CPU runs them.
bool lns_rows_avx2_available() noexcept;
// The path the row operations take: avx2 where available, unless set otherwise.
LnsRowPath lns_row_path() noexcept;
// For benchmarks and tests that set both paths side by side: asking for avx2 where it is not
// available leaves the scalar path.
void lns_set_row_path(LnsRowPath path) noexcept;

// out[i] = a[i] * b[i], a[i] + b[i], a[i] - b[i] for i < count; out may be a or b.
void lns_rows_mul(const LnsWord* a, const LnsWord* b, LnsWord* out, std::int64_t count) noexcept;
void lns_rows_add(const LnsWord* a, const LnsWord* b, LnsWord* out, std::int64_t count) noexcept;
void lns_rows_sub(const LnsWord* a, const LnsWord* b, LnsWord* out, std::int64_t count) noexcept;

// Every LNS_INVALID among w[0 .. count) becomes LNS_ZERO, as the double between two plug-in calls
// makes it; a row without one is only read.
void lns_rows_zero_invalid(LnsWord* w, std::int64_t count) noexcept;

// The rank-one exchange of two rows, from the old values of both: u[i] + kappa * w[i] into
// u[i] and, when w_too, w[i] - u[i] * weighted into w[i], for i < count. On words, or on words
// carried in doubles (read by truncation, as LnsArithmetic reads them).
void lns_rows_exchange(LnsWord* u, LnsWord* w, std::int64_t count, LnsWord kappa, LnsWord weighted,
                       bool w_too) noexcept;
void lns_rows_exchange(double* u, double* w, std::int64_t count, LnsWord kappa, LnsWord weighted,
                       bool w_too) noexcept;

// One column of Givens rotations, all its rows at once, from the old values of the column and
// of the rotated entries: with r = column[i] and w = rotated[i] on entry, column[i] = c r + s w,
// scaled[i] = column[i] * scale and rotated[i] = w - pivot r, for i < count (products in that
// operand order). On words, or on words carried in doubles.
struct LnsRotation {
    LnsWord c, s, pivot, scale;
};
void lns_rows_rotate(LnsWord* column, LnsWord* rotated, LnsWord* scaled, std::int64_t count, LnsRotation q) noexcept;
void lns_rows_rotate(double* column, double* rotated, double* scaled, std::int64_t count, LnsRotation q) noexcept;

// The residuals of a unit upper triangular system, upper packed by rows without its diagonal
// (U(r, c), 1 <= r < c <= n, one row after another from row 1, as estim_a keeps its factor):
// out[r - 1] = z(r) - U(r, n) z(n) - U(r, n - 1) z(n - 1) - ... - U(r, r + 1) z(r + 1) for
// r = 1 .. n - 1, subtracted in that order. out[n - 1] is left as it is.
void lns_rows_residuals(const LnsWord* upper, const LnsWord* z, std::int64_t n, LnsWord* out) noexcept;
void lns_rows_residuals(const double* upper, const double* z, std::int64_t n, double* out) noexcept;

// The arithmetics whose results the row operations give: the 19-bit LNS with statuses dropped,
// on words carried in doubles or kept as words. Arithmetics that watch, count or trace every
// operation run the cores' own loops.
template <class A>
inline constexpr bool lns_rows_serve =
    std::is_same_v<A, LnsArithmetic> || std::is_same_v<A, ValuesCarried<LnsArithmetic>>;
