// The conversions of an estimator's arrays in a step: to LNS words before the estimator
// and back to doubles after it, in place, element by element. A single step converts
// with lns_from_double and lns_to_double. A run of steps on the same arrays may pass a
// ConversionMemo, which spares the conversion to words of every element whose double the
// step before made and nothing has changed since.
#pragma once

#include <cstdint>

#include "lns/lns_arithmetic.h"

// The memo keeps, for every element it follows, the word that the last conversion back to
// doubles started from and the double it made. A double that is still the kept one, bit for
// bit, becomes the kept word again, or LNS_ZERO when the kept word is LNS_INVALID (whose double
// is 0.0): lns_from_double(lns_to_double(w)) is w for every other word, which the tests check
// for all of them. Elements written in doubles between the steps simply take the conversion.
//
// Every step makes the same conversion calls in the same order (the same arrays, the same
// counts, to words and back); the memo finds an element's pair by that order and checks array
// and count. A call that differs, or that finds no room, converts as in a single step.
//
// Room for a call's pairs is taken when the memo first sees the call: from one fixed room, or
// from a reserve function, so that a run holds room for the converted elements only.
using MemoReserve = double* (*)(void* context, std::int64_t doubles);  // null: no room

struct ConversionMemo {
    static constexpr int MAX_CALLS = 128;  // conversion calls per step that the memo follows

    double* room = nullptr;     // fixed room: 2 * capacity doubles
    std::int64_t capacity = 0;  // elements the fixed room can follow
    MemoReserve reserve = nullptr;
    void* reserve_context = nullptr;
    struct Call {
        const double* array;
        std::int64_t count;
        double* pairs;  // count kept words, then their count doubles; null: no room
        bool kept;      // its pairs hold a word and its double for every element
    };
    Call calls[MAX_CALLS] = {};
    int to_words_calls = 0;      // calls of this step so far, to words
    int to_doubles_calls = 0;    // and back to doubles
    std::int64_t used = 0;       // elements given fixed room
};

// room: 2 * capacity doubles that the memo may use for the whole run.
void conversion_memo_start(ConversionMemo& memo, double* room, std::int64_t capacity) noexcept;

// The room of each call from reserve(context, 2 * count), which must not throw and gives null
// when it has none. What it gives must last the whole run; the caller frees it afterwards.
void conversion_memo_start_reserving(ConversionMemo& memo, MemoReserve reserve, void* context) noexcept;

// doubles from the memo's room (fixed or reserved) for another use of the run, or null when it has
// none left; what it gives lasts the whole run, as the pairs do.
double* conversion_memo_take(ConversionMemo& memo, std::int64_t doubles) noexcept;

// Called before every step of the run: the calls of the step pair with those of the step before.
void conversion_memo_next_step(ConversionMemo& memo) noexcept;

// The conversions to words and back on count elements of a, in place. memo may be null: then they are exactly
// lns_from_double and lns_to_double (statuses dropped).
void step_to_words(ConversionMemo* memo, double* a, std::int64_t count) noexcept;
void step_to_doubles(ConversionMemo* memo, double* a, std::int64_t count) noexcept;

// The same conversions in any arithmetic A of the cores: the caller's doubles to A's carried
// values before the estimator, and back after it, element by element. The 19-bit LNS takes the
// forms above, with the memo; another arithmetic converts every element on every step.
template <class A>
void step_to_values(const A& ar, ConversionMemo*, double* a, std::int64_t count) noexcept
{
    for (std::int64_t i = 0; i < count; ++i) {
        a[i] = ar.store(ar.from_double(a[i]));
    }
}
template <class A>
void step_to_doubles(const A& ar, ConversionMemo*, double* a, std::int64_t count) noexcept
{
    for (std::int64_t i = 0; i < count; ++i) {
        a[i] = ar.to_double(ar.load(a[i]));
    }
}
inline void step_to_values(const LnsArithmetic&, ConversionMemo* memo, double* a, std::int64_t count) noexcept
{
    step_to_words(memo, a, count);
}
inline void step_to_doubles(const LnsArithmetic&, ConversionMemo* memo, double* a, std::int64_t count) noexcept
{
    step_to_doubles(memo, a, count);
}
