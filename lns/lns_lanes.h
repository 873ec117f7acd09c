// Records side by side in the 19-bit LNS: a value is LNS_LANES words, one per record (its
// lane), and every operation works lane by lane, giving in each lane the word of the word form
// (lns_muldiv.h, lns_addsub.h) on that lane's operands. The cores run on it unchanged; their few
// choices by value are made lane by lane through less and select (lns/arithmetic.h).
//
// This is the scalar form, a loop over the lanes: it runs everywhere. Where the build and the
// CPU have AVX2 (lns/lns_rows.h decides), lns/lns_lanes_avx2.h gives the same words eight at a
// time; the cores' lane entries choose between the two.
//
// Sixteen lanes, two vectors of eight: the cores are chains of dependent operations, and an
// LNS sum waits on a table read, so one vector of eight leaves the processor idle most of the
// time; two independent vectors per operation fill that wait.
#pragma once

#include <cstdint>

#include "lns/arithmetic.h"
#include "lns/lns_convert.h"
#include "lns/lns_operations.h"
#include "lns/lns_word.h"

inline constexpr int LNS_LANES = 16;

// One word per lane; lane l holds record l of a group.
struct alignas(32) LnsLanes {
    LnsWord w[LNS_LANES];
};

// A choice per lane: all bits set where it holds, zero elsewhere (the form AVX2 compares give).
struct alignas(32) LnsLaneMask {
    std::int32_t m[LNS_LANES];
};

// The order of the numbers that words stand for, as an integer: the order of their doubles
// (lns_word_to_double is increasing in the log and gives 0.0 for LNS_ZERO and LNS_INVALID).
constexpr std::int32_t lns_order_key(LnsWord w) noexcept
{
    if (lns_is_reserved(w)) {
        return 0;
    }
    const std::int32_t magnitude = lns_log_field(w) + (1 << 18);  // >= 1 for every log in range
    return lns_sign_bit(w) == 1 ? -magnitude : magnitude;
}

struct LnsLanesScalar {
    using Value = LnsLanes;
    using Carried = LnsLanes;
    using Mask = LnsLaneMask;

    Value mul(Value a, Value b) const noexcept { return each(a, b, lns_mul_with_status); }
    Value div(Value a, Value b) const noexcept { return each(a, b, lns_div_with_status); }
    Value add(Value a, Value b) const noexcept { return each(a, b, lns_add_with_status); }
    Value sub(Value a, Value b) const noexcept { return each(a, b, lns_sub_with_status); }
    Value sqrt(Value a) const noexcept { return each(a, a, [](LnsWord x, LnsWord) { return lns_sqrt_with_status(x); }); }
    Value from_double(double x) const noexcept { return broadcast(lns_word_from_double(x).word); }

    Mask less(Value a, Value b) const noexcept
    {
        Mask m;
        for (int l = 0; l < LNS_LANES; ++l) {
            m.m[l] = lns_word_to_double(a.w[l]) < lns_word_to_double(b.w[l]) ? -1 : 0;
        }
        return m;
    }
    Value select(const Mask& where, Value if_set, Value otherwise) const noexcept
    {
        Value v;
        for (int l = 0; l < LNS_LANES; ++l) {
            v.w[l] = where.m[l] != 0 ? if_set.w[l] : otherwise.w[l];
        }
        return v;
    }
    bool any(const Mask& where) const noexcept
    {
        bool found = false;
        for (const std::int32_t m : where.m) {
            found = found || m != 0;
        }
        return found;
    }
    bool all(const Mask& where) const noexcept
    {
        bool every = true;
        for (const std::int32_t m : where.m) {
            every = every && m != 0;
        }
        return every;
    }

    Value load(Carried c) const noexcept { return c; }
    Carried store(Value a) const noexcept { return a; }

    static Value broadcast(LnsWord w) noexcept
    {
        Value v;
        for (LnsWord& x : v.w) {
            x = w;
        }
        return v;
    }

private:
    template <class Op>
    static Value each(const Value& a, const Value& b, Op op) noexcept
    {
        Value v;
        for (int l = 0; l < LNS_LANES; ++l) {
            v.w[l] = op(a.w[l], b.w[l]).word;
        }
        return v;
    }
};

static_assert(CoreArithmetic<LnsLanesScalar>);
