// Regressor quantizer: scale by the clip level into [-1, 1] and cut to a grid of b bits.
#pragma once

#include <cstdint>

// The codes are in units of 2^-14: a code of QUANTIZER_CODE_ONE is 1.0.
inline constexpr double QUANTIZER_CODE_ONE = 16384.0;

// For each of the n entries: raw -> normalized and codes (units of 2^-14), with per-entry
// scales (<= 0 passes the entry through) and widths (1 .. 14 cuts it to its grid).
void quantize_signal(const double* raw, const std::int32_t& n, double* normalized, double* codes,
                     const double* widths, const double* scales) noexcept;

// Clears the low 15 - b bits of the magnitude of c (toward zero); b in 1 .. 14.
void truncate_code(std::int16_t& c, const std::int16_t& b) noexcept;
