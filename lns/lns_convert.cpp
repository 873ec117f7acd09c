// Conversions between doubles and LNS words, and the unpack/pack of single words.
#include "lns/lns_convert.h"

#include <cmath>

namespace {

constexpr double LN_2 = 0.6931471805599453;  // the double nearest ln 2, as log(2.0) gives it

}  // namespace

LnsResult lns_word_from_double_by_formula(double x) noexcept
{
    if (x == 0.0) {
        return {LNS_ZERO, LnsStatus::zero};
    }
    // x < 0 and NaN take the negative branch; a NaN log fails both range tests and its
    // truncation gives INT32_MIN, whose log field is zero: the word of -1.0.
    const int sign = x > 0.0 ? 0 : 1;
    const double log_q10 = std::floor((std::log(sign == 0 ? x : -x) / LN_2) * 1024.0 + 0.5);
    if (log_q10 > LNS_LOG_MAX) {
        return {lns_signed_word(LNS_LOG_MAX, sign), lns_overflow_status(sign)};
    }
    if (log_q10 < -LNS_LOG_MAX) {
        return {LNS_ZERO, lns_underflow_status(sign)};
    }
    return {lns_signed_word(trunc_to_int32(log_q10), sign), static_cast<LnsStatus>(sign)};
}

void lns_from_double(const double* src, int count, double* dst, double* status_dst) noexcept
{
    for (int i = 0; i < count; ++i) {
        const LnsResult r = lns_word_from_double(src[i]);
        dst[i] = r.word;
        if (status_dst != nullptr) {
            status_dst[i] = static_cast<double>(r.status);
        }
    }
}

void lns_to_double(const double* src, int count, double* dst) noexcept
{
    for (int i = 0; i < count; ++i) {
        dst[i] = lns_word_to_double(trunc_to_int32(src[i]));
    }
}

void lns_unpack(double word, double& log, double& status) noexcept
{
    const LnsWord w = trunc_to_int32(word);
    const LnsDecoded d = lns_decode(w);
    const bool reserved = d.status == LnsStatus::zero || d.status == LnsStatus::invalid;
    log = reserved ? static_cast<double>(w) : static_cast<double>(d.log_q10);
    status = static_cast<double>(d.status);
}

void lns_pack(double log, double status, double& word, double& status_out) noexcept
{
    const std::int32_t s = trunc_to_int32(status);
    word = lns_encode(trunc_to_int32(log), static_cast<LnsStatus>(s));
    status_out = s;
}
