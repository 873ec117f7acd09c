// Conversions between doubles and LNS words, element by element; in place is allowed.
#pragma once

#include "lns/lns_word.h"

LnsResult lns_word_from_double(double x) noexcept;
double lns_word_to_double(LnsWord w) noexcept;

// dst[i] <- word of src[i]; status_dst[i] <- its status unless status_dst is null. count <= 0: nothing.
void lns_from_double(const double* src, int count, double* dst, double* status_dst) noexcept;

// dst[i] <- value of word src[i] (zero and invalid words give +0.0). count <= 0: nothing.
void lns_to_double(const double* src, int count, double* dst) noexcept;
