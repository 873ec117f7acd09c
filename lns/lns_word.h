// The 19-bit LNS word: sign bit 18, an 18-bit two's complement log2 with 10 fraction bits.
#pragma once

#include <cstdint>

// A word carried as a 32-bit integer: positive numbers 0 .. 262143, negative numbers
// sign-extended from bit 18 (-262144 .. -1), LNS_ZERO and LNS_INVALID as below.
using LnsWord = std::int32_t;

inline constexpr LnsWord LNS_ZERO = 131072;     // sign 0, reserved log 0x20000: exact zero
inline constexpr LnsWord LNS_INVALID = 393216;  // sign 1, reserved log: undefined result

inline constexpr LnsWord LNS_ONE = 0;           // sign 0, log 0: the word of 1.0

inline constexpr std::int32_t LNS_LOG_MAX = 131071;  // largest log in range; -LNS_LOG_MAX smallest
inline constexpr std::int32_t LNS_LOG_FIELD_MIN = -131072;  // the reserved words' log field
inline constexpr int LNS_WORD_BITS = 19;  // the sign, 8 integer and 10 fraction bits of the log
inline constexpr int LNS_FRACTION_BITS = 10;
inline constexpr std::int32_t LNS_FRACTION_MASK = (1 << LNS_FRACTION_BITS) - 1;

enum class LnsStatus : std::int32_t {
    pos,
    neg,
    zero,
    invalid,
    pos_overflow,
    neg_overflow,
    pos_underflow,
    neg_underflow
};

// The status of a result beyond the range, for sign 0 or 1: overflow saturates, underflow
// flushes to zero; the negative status follows the positive one.
constexpr LnsStatus lns_overflow_status(int sign) noexcept
{
    return static_cast<LnsStatus>(static_cast<int>(LnsStatus::pos_overflow) + sign);
}
constexpr LnsStatus lns_underflow_status(int sign) noexcept
{
    return static_cast<LnsStatus>(static_cast<int>(LnsStatus::pos_underflow) + sign);
}
static_assert(lns_overflow_status(1) == LnsStatus::neg_overflow && lns_underflow_status(1) == LnsStatus::neg_underflow);

struct LnsResult {
    LnsWord word;
    LnsStatus status;
};

constexpr int lns_sign_bit(LnsWord w) noexcept { return static_cast<int>((static_cast<std::uint32_t>(w) >> 18) & 1U); }

// Bits 17 .. 0 read as an 18-bit two's complement number.
constexpr std::int32_t lns_log_field(LnsWord w) noexcept { return ((w & 0x3FFFF) ^ 0x20000) - 0x20000; }

// The word of a number in range with sign 0 or 1: bits 17 .. 0 of L, and bits 18 to 31 set for
// a negative number. Written without a branch, since signs come at random.
constexpr LnsWord lns_signed_word(std::int32_t log_q10, int sign) noexcept
{
    return (log_q10 & 0x3FFFF) | (-sign * 0x40000);
}

// The word for a log L under a status: the one rule that builds every result word.
constexpr LnsWord lns_encode(std::int32_t log_q10, LnsStatus s) noexcept
{
    switch (s) {
    case LnsStatus::zero:
    case LnsStatus::pos_underflow:
    case LnsStatus::neg_underflow:
        return LNS_ZERO;
    case LnsStatus::invalid:
        return LNS_INVALID;
    case LnsStatus::neg:
    case LnsStatus::neg_overflow:
        return lns_signed_word(log_q10, 1);
    default:
        return lns_signed_word(log_q10, 0);
    }
}

// A raw result log with sign s (0 or 1): saturates above the range, flushes to zero below it.
constexpr LnsResult lns_range_limit(std::int64_t log_q10, int sign) noexcept
{
    if (log_q10 > LNS_LOG_MAX) [[unlikely]] {
        return {lns_signed_word(LNS_LOG_MAX, sign), lns_overflow_status(sign)};
    }
    if (log_q10 < -LNS_LOG_MAX) [[unlikely]] {
        return {LNS_ZERO, lns_underflow_status(sign)};
    }
    return {lns_signed_word(static_cast<std::int32_t>(log_q10), sign), static_cast<LnsStatus>(sign)};
}

// LNS_ZERO or LNS_INVALID: the reserved log 0x20000 with nothing above bit 18. One test for both,
// so that operations take one well-predicted branch for the rare special operands.
constexpr bool lns_is_reserved(LnsWord w) noexcept { return (w & ~0x40000) == 0x20000; }

static_assert(lns_is_reserved(LNS_ZERO) && lns_is_reserved(LNS_INVALID));
// Sums find both reserved words with one test of the smaller log field.
static_assert(lns_log_field(LNS_ZERO) == LNS_LOG_FIELD_MIN && lns_log_field(LNS_INVALID) == LNS_LOG_FIELD_MIN);
static_assert(!lns_is_reserved(-131072) && !lns_is_reserved(0x120000) && !lns_is_reserved(0));

// A decoded operand: only the statuses pos, neg, zero and invalid occur.
struct LnsDecoded {
    int sign;
    std::int32_t log_q10;
    LnsStatus status;
};

constexpr LnsDecoded lns_decode(LnsWord w) noexcept
{
    if (w == LNS_ZERO) {
        return {0, 0, LnsStatus::zero};
    }
    if (w == LNS_INVALID) {
        return {1, 0, LnsStatus::invalid};
    }
    const int sign = lns_sign_bit(w);
    return {sign, lns_log_field(w), static_cast<LnsStatus>(sign)};
}

// Decodes one word carried in a double. For LNS_ZERO and LNS_INVALID the log output is the word itself.
void lns_unpack(double word, double& log, double& status) noexcept;

// Encodes one word; status_out is the status as the integer it was truncated to.
void lns_pack(double log, double status, double& word, double& status_out) noexcept;
