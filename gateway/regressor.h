// Regressor assembly from the four delay lines, and the column blocks of RegressorWork.
#pragma once

#include <cstdint>

#include "gateway/state.h"

// Column blocks of n doubles each in one argument array; blocks 5 and up belong to the estimator.
struct RegressorWork {
    double *raw, *codes, *normalized, *scales, *widths;
};

// The common blocks in their order; the estimator's own blocks follow.
enum RegressorBlock : int {
    REGRESSOR_RAW,
    REGRESSOR_CODES,
    REGRESSOR_NORMALIZED,
    REGRESSOR_SCALES,
    REGRESSOR_WIDTHS,
    REGRESSOR_COMMON_BLOCKS
};

inline double* regressor_block(double* work, std::int32_t n, int block) noexcept
{
    return work + static_cast<std::int64_t>(block) * n;
}

// Inline: a step takes it on every call, and out of line its five pointers came back through
// memory, where the caller's wider reads of them waited for the narrower stores.
inline RegressorWork regressor_work(double* work, std::int32_t n) noexcept
{
    return {regressor_block(work, n, REGRESSOR_RAW), regressor_block(work, n, REGRESSOR_CODES),
            regressor_block(work, n, REGRESSOR_NORMALIZED), regressor_block(work, n, REGRESSOR_SCALES),
            regressor_block(work, n, REGRESSOR_WIDTHS)};
}

// Number of entries the assembly writes: ny + u_lags*nu + y_lags*ny + w_lags*nw + e_lags*ny,
// each group counted only for a positive lag count (the others are not gathered).
std::int64_t regressor_entries(const StateFields& f) noexcept;

// One past the highest entry of raw that the assembly writes, in the layout f.interleave selects.
std::int64_t regressor_extent(const StateFields& f) noexcept;

// Fills w.raw from the lines: grouped layout when f.interleave is zero, else interleaved.
// Entries not assembled keep what they held.
void build_regressor(const RegressorWork& w, const double* u_line, const double* y_line,
                     const double* w_line, const double* e_line, const StateFields& f) noexcept;
