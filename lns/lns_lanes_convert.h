// Doubles into lane words for records side by side: element i of lane l is the word that
// lns_word_from_double gives for src[l][i]. AVX2 converts four doubles at once (the table
// lookups gathered, every lane's choice by masks) where the row operations take their vector
// path (lns/lns_rows.h); the few values the table does not decide (zeros, subnormals,
// infinities, NaNs, values next to a boundary) take the word form, as lns_word_from_double
// itself sends them to the formula.
#pragma once

#include <cstdint>

#include "lns/lns_lanes.h"

// out[i].w[l] = lns_word_from_double(src[l][i]).word for i < count and every lane l.
void lns_lanes_from_doubles(const double* const* src, std::int64_t count, LnsLanes* out) noexcept;
