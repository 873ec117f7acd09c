// The LNS operations on words, for the estimators' loops: the arrays carry words as doubles, and
// a loop that reads them into LnsWord locals once spares a conversion between double and
// integer at every operation. The results are those of lns_mul, lns_div, ... on the carried doubles.
#pragma once

#include "lns/lns_arith.h"
#include "lns/lns_int.h"

inline LnsWord word_mul(LnsWord a, LnsWord b) noexcept { return lns_mul_with_status(a, b).word; }
inline LnsWord word_div(LnsWord a, LnsWord b) noexcept { return lns_div_with_status(a, b).word; }
inline LnsWord word_add(LnsWord a, LnsWord b) noexcept { return lns_add_with_status(a, b).word; }
inline LnsWord word_sub(LnsWord a, LnsWord b) noexcept { return lns_sub_with_status(a, b).word; }
inline LnsWord word_sqrt(LnsWord a) noexcept { return lns_sqrt_with_status(a).word; }

// The word an array element carries.
inline LnsWord word(double carried) noexcept { return trunc_to_int32(carried); }
