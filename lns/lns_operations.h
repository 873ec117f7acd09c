// The five LNS operations in both forms: the word forms with their status (lns_addsub.h,
// lns_muldiv.h) and the calling forms that the plug-ins use on words carried in doubles
// (truncated toward zero; the status dropped). LnsArithmetic (lns_arithmetic.h) wraps them for
// the cores; lns/arithmetic.h holds what every arithmetic provides.
#pragma once

#include "lns/lns_addsub.h"
#include "lns/lns_int.h"
#include "lns/lns_muldiv.h"
#include "lns/lns_word.h"

inline double lns_mul(double a, double b) noexcept { return lns_mul_with_status(trunc_to_int32(a), trunc_to_int32(b)).word; }
inline double lns_div(double a, double b) noexcept { return lns_div_with_status(trunc_to_int32(a), trunc_to_int32(b)).word; }
inline double lns_sqrt(double a) noexcept { return lns_sqrt_with_status(trunc_to_int32(a)).word; }
inline double lns_add(double a, double b) noexcept { return lns_add_with_status(trunc_to_int32(a), trunc_to_int32(b)).word; }
inline double lns_sub(double a, double b) noexcept { return lns_sub_with_status(trunc_to_int32(a), trunc_to_int32(b)).word; }
