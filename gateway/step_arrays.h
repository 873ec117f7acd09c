// The arrays an estimator's step works on, in one of two forms. A single step (and a run in
// double, or observed) converts its word arrays in place, to the arithmetic's values before the
// update and back to doubles after it. A whole record in an arithmetic that keeps words (the
// 19-bit LNS, ideal_lns, fixed, float: ARITHMETIC_KEEPS_WORDS) keeps them as words from step to
// step instead (ValuesCarried<A>, arrays of its own values), and makes between two steps only what
// the double round trip between two plug-in calls would change: an invalid word becomes the word
// of 0.0 (from_double(to_double(w)) is w for every other word, which the tests check). The doubles
// of the kept words are made for what the step reads as doubles, for the histories, and once at
// the end of the record. Values that are doubles (a float format's) stay in the arrays themselves:
// their round trip changes nothing, so a kept row is converted on the first step only.
#pragma once

#include <cstdint>
#include <iterator>
#include <type_traits>

#include "gateway/arguments.h"
#include "gateway/state.h"
#include "gateway/step_conversions.h"
#include "lns/arithmetics.h"
#include "lns/lns_arithmetic.h"
#include "lns/lns_convert.h"
#include "lns/lns_rows.h"
#include "lns/values_carried.h"

// The 19-bit LNS on arrays of LnsWord: the arithmetic of a whole record's steps in lns.
using ResidentLns = ValuesCarried<LnsArithmetic>;

// An arithmetic whose values a whole record keeps from step to step: words of 32 bits at most,
// in room of their own (ResidentWords), or doubles, in the arrays themselves.
template <class A>
inline constexpr bool kept_in_record = A::keeps_words && (std::is_same_v<ValueOf<A>, LnsWord> || values_are_doubles<A>);

// The round trip of kept words through the doubles between two calls: an invalid word becomes
// the word of 0.0, every other word stays.
template <class A>
void zero_invalid_words(const A& ar, ValueOf<A>* w, std::int64_t count) noexcept
{
    const ValueOf<A> zero = ar.from_double(0.0);
    for (std::int64_t i = 0; i < count; ++i) {
        w[i] = ar.is_invalid(w[i]) ? zero : w[i];
    }
}
inline void zero_invalid_words(const ResidentLns&, LnsWord* w, std::int64_t count) noexcept
{
    lns_rows_zero_invalid(w, count);
}

// How a row that carries words lives in a whole record, besides the default (kept as words,
// its round trip made between the steps).
enum class Residence : std::uint8_t {
    kept,        // words from step to step
    refilled,    // written in doubles before every step (the regressor): converted on every step
    in_doubles,  // written in doubles after the update and never read as words: its round trip through a
                 // word is made in place on every step, as a single step makes it
    written      // words written by the step before it reads them (Carries::words_written)
};

struct ResidenceRule {
    int position;
    int block;  // -1 for the whole argument
    Residence residence;
};

// A run of a record's words: count words from kept + offset.
struct KeptRun {
    std::int64_t offset;
    std::int64_t count;
};

// The word arrays of a whole record (words of 32 bits at most: LnsWord). rows[r] holds counts[r]
// words of table row r, or is null for a row whose array stays in doubles.
struct ResidentWords {
    static constexpr int MAX_ROWS = 32;
    static constexpr int MAX_ARGS = 40;
    LnsWord* rows[MAX_ROWS] = {};
    std::int64_t counts[MAX_ROWS] = {};
    const LnsWord* by_position[MAX_ARGS] = {};  // the words of a whole argument (1-based position - 1)
    LnsWord* kept = nullptr;                     // the rows kept from step to step, one after another,
    std::int64_t kept_count = 0;                 // so that their round trip is one loop
    bool loaded = false;                         // the words hold the state: the first step converted them
    // Where the round trip between the steps is made, when not on every kept word (null): records
    // side by side make it in their lanes on the words that live there (gateway/lane_steps.h).
    const KeptRun* round_trip = nullptr;
    int round_trip_count = 0;
    // From the second step on, the rows refilled in doubles are converted by the caller, not by
    // to_values: records side by side convert them straight into their lanes.
    bool refilled_by_caller = false;
    // The round trip of the rows in doubles (Residence::in_doubles) is made by the caller, on
    // every step: records side by side make it for all their lanes in one pass.
    bool in_doubles_by_caller = false;
    StateFields fields{};                        // the StateVector, unpacked before the first step
};

// Where the word arrays of a batch run go: room for words_needed LnsWord, then start, the steps,
// finish (the arrays get the doubles of the words, or the words themselves for a written row,
// and the StateVector its fields). The steps and finish take the run's arithmetic, one that
// keeps words (ARITHMETIC_KEEPS_WORDS); the words are its values.
struct ResidentSteps {
    std::int64_t (*words_needed)(double* const* data) noexcept;
    void (*start)(ResidentWords& words, LnsWord* room, double* const* data) noexcept;
    void (*step)(ResidentWords& words, const AnyArithmetic& ar, double* const* data) noexcept;
    void (*finish)(const ResidentWords& words, const AnyArithmetic& ar, double* const* data) noexcept;
};

// A plug-in's table as the step arrays read it. Table provides rows (its ArgumentRow array),
// layout (a PluginLayout pointer) and residence (its ResidenceRule array, may be empty).
template <class Table>
constexpr Residence residence_of(int r) noexcept
{
    const ArgumentRow& row = Table::rows[r];
    if (row.carries == Carries::words_written) {
        return Residence::written;
    }
    for (const ResidenceRule& rule : Table::residence) {
        if (rule.position == row.position && rule.block == row.block) {
            return rule.residence;
        }
    }
    return Residence::kept;
}

template <class Table>
constexpr bool row_has_words(int r) noexcept
{
    const Carries c = Table::rows[r].carries;
    return (c == Carries::words || c == Carries::words_written) && residence_of<Table>(r) != Residence::in_doubles;
}

// The table row of an argument (and block), for the drivers' constants.
template <std::size_t R>
constexpr int row_of(const ArgumentRow (&rows)[R], int position, int block = -1) noexcept
{
    for (std::size_t r = 0; r < R; ++r) {
        if (rows[r].position == position && rows[r].block == block) {
            return static_cast<int>(r);
        }
    }
    return -1;
}

// Calls visit(std::integral_constant<int, r>) for every row of the table, in order.
template <class Table, class Visit>
void for_each_row(Visit visit)
{
    [&]<std::size_t... r>(std::index_sequence<r...>) {
        (visit(std::integral_constant<int, static_cast<int>(r)>{}), ...);
    }(std::make_index_sequence<std::size(Table::rows)>{});
}

template <class Table, class A>
struct StepArrays {
    static constexpr bool resident = is_values_carried<A>;
    static constexpr bool in_place = resident && values_are_doubles<A>;  // the kept values are the arrays' own

    const A& ar;
    double* const* data;
    ConversionMemo* memo;  // null for a single step
    ResidentWords* words;  // a whole record in ResidentLns; else null
    std::int32_t n = 0;    // set by to_values

    double* at(int position) const noexcept { return arg(data, position); }

    // The doubles of table row r (a block of RegressorWork counted in n).
    double* doubles(int r) const noexcept
    {
        const ArgumentRow& row = Table::rows[r];
        double* a = arg(data, row.position);
        return row.block >= 0 ? a + static_cast<std::int64_t>(row.block) * n : a;
    }

    // The array of row r in the arithmetic's carried form.
    CarriedOf<A>* carried(int r) const noexcept
    {
        if constexpr (resident && !in_place) {
            return words->rows[r];
        } else {
            return doubles(r);
        }
    }

    // Element i of row r as the doubles between two calls hold it: the double of its word once
    // the words are made, the caller's double before.
    double number(int r, std::int64_t i) const noexcept
    {
        if constexpr (resident && !in_place) {
            if (row_has_words<Table>(r) && words->loaded) {
                return ar.to_double(words->rows[r][i]);
            }
        }
        return doubles(r)[i];
    }

    // Whether the caller makes the words that the driver fills from doubles before the update
    // (records side by side convert them straight into their lanes).
    bool filled_by_caller() const noexcept
    {
        if constexpr (resident && !in_place) {
            return words->refilled_by_caller;
        } else {
            return false;
        }
    }

    // Before the update: the caller's doubles to the arithmetic's values.
    void to_values(const StateFields& f) noexcept
    {
        n = f.regressor_length;
        if constexpr (resident) {
            resident_to_words(f);
        } else {
            for_each_word_array<Table::rows>(*Table::layout, data, f,
                                             [this](double* a, std::int64_t count) { step_to_values(ar, memo, a, count); });
        }
    }

    // The round trip through a word of the rows written in doubles after the update and never
    // read as words (Residence::in_doubles): no step reads their words, so the round trip that a
    // single step makes on both sides of the update is made here at once.
    void round_trip_in_doubles(const StateFields& f) const noexcept
    {
        for_each_row<Table>([&](auto r) {
            constexpr ArgumentRow row = Table::rows[r];
            if constexpr (row.carries == Carries::words && residence_of<Table>(r) == Residence::in_doubles) {
                double* d = doubles(r);
                const std::int64_t count = extent_elements(*Table::layout, row.extent, f);
                for (std::int64_t i = 0; i < count; ++i) {
                    d[i] = ar.to_double(ar.from_double(d[i]));
                }
            }
        });
    }

    // After the update: the values back to doubles (a whole record has nothing to do here).
    void to_doubles(const StateFields& f) noexcept
    {
        if constexpr (!resident) {
            for_each_word_array<Table::rows>(*Table::layout, data, f,
                                             [this](double* a, std::int64_t count) { step_to_doubles(ar, memo, a, count); });
        }
    }

private:
    // Out of line, so that a profile shows the conversions of a step apart from the rest.
    [[gnu::noinline]] void resident_to_words(const StateFields& f) noexcept
    {
        if (words->loaded) {
            // The round trip through the double (nothing for values that are doubles).
            if constexpr (!in_place) {
                if (words->round_trip == nullptr) [[likely]] {
                    zero_invalid_words(ar, words->kept, words->kept_count);
                } else {
                    zero_invalid_runs();
                }
            }
            convert_rows<false>();
        } else {
            convert_rows<true>();
            words->loaded = true;
        }
        if (!words->in_doubles_by_caller) [[likely]] {
            round_trip_in_doubles(f);
        }
    }

    // The round trip of the runs that the caller names (out of line: a single record makes it
    // on all its kept words at once).
    [[gnu::noinline]] void zero_invalid_runs() noexcept
    {
        for (int k = 0; k < words->round_trip_count; ++k) {
            zero_invalid_words(ar, words->kept + words->round_trip[k].offset, words->round_trip[k].count);
        }
    }

    // The rows converted from doubles on this step: every row on the first, else those that
    // are written in doubles between the steps (the rows in doubles: round_trip_in_doubles).
    template <bool first>
    void convert_rows() noexcept
    {
        for_each_row<Table>([&](auto r) {
            constexpr ArgumentRow row = Table::rows[r];
            constexpr Residence residence = residence_of<Table>(r);
            if constexpr (row.carries == Carries::words && residence != Residence::in_doubles) {
                if constexpr ((first || residence == Residence::refilled) && in_place) {
                    double* d = doubles(r);
                    for (std::int64_t i = 0; i < words->counts[r]; ++i) {
                        d[i] = ar.from_double(d[i]);
                    }
                } else if constexpr (first || residence == Residence::refilled) {
                    if (!first && words->refilled_by_caller) [[unlikely]] {
                        return;
                    }
                    LnsWord* w = words->rows[r];
                    const double* d = doubles(r);
                    for (std::int64_t i = 0; i < words->counts[r]; ++i) {
                        w[i] = ar.from_double(d[i]);
                    }
                }
            } else if constexpr (row.carries == Carries::words_written && !in_place) {
                if constexpr (first) {  // what a single step reads from the carried doubles
                    LnsWord* w = words->rows[r];
                    const double* d = doubles(r);
                    for (std::int64_t i = 0; i < words->counts[r]; ++i) {
                        w[i] = doubles_carried(ar).load(d[i]);
                    }
                }
            }
        });
    }
};

// The ResidentSteps of a table.
template <class Table>
struct ResidentStepsOf {
    static StateFields fields(double* const* data) noexcept
    {
        return unpack_state(arg(data, Table::layout->state_arg), Table::layout->state_count);
    }
    static std::int64_t words_needed(double* const* data) noexcept
    {
        const StateFields f = fields(data);
        std::int64_t count = 0;
        for_each_row<Table>([&](auto r) {
            if constexpr (row_has_words<Table>(r)) {
                count += extent_elements(*Table::layout, Table::rows[r].extent, f);
            }
        });
        return count;
    }
    static void start(ResidentWords& words, LnsWord* room, double* const* data) noexcept
    {
        static_assert(std::size(Table::rows) <= ResidentWords::MAX_ROWS);
        words = ResidentWords{};
        const StateFields f = fields(data);
        words.fields = f;
        words.kept = room;
        for (const bool kept : {true, false}) {  // the kept rows first, in one block
            for_each_row<Table>([&](auto r) {
                if constexpr (row_has_words<Table>(r)) {
                    constexpr ArgumentRow row = Table::rows[r];
                    static_assert(row.position <= ResidentWords::MAX_ARGS);
                    if ((residence_of<Table>(r) == Residence::kept) != kept) {
                        return;
                    }
                    words.rows[r] = room;
                    words.counts[r] = extent_elements(*Table::layout, row.extent, f);
                    room += words.counts[r];
                    if (row.block < 0) {
                        words.by_position[row.position - 1] = words.rows[r];
                    }
                }
            });
            if (kept) {
                words.kept_count = room - words.kept;
            }
        }
    }
    template <class A>
    static void finish(const ResidentWords& words, const A& ar, double* const* data) noexcept
    {
        if (!words.loaded) {
            return;  // no step: the arrays are as the caller passed them
        }
        const StateFields& f = words.fields;
        pack_state(f, arg(data, Table::layout->state_arg), Table::layout->state_count);
        for_each_row<Table>([&](auto r) {
            if constexpr (row_has_words<Table>(r) && !values_are_doubles<A>) {  // else the arrays hold them
                constexpr ArgumentRow row = Table::rows[r];
                double* d = arg(data, row.position);
                if (row.block >= 0) {
                    d += static_cast<std::int64_t>(row.block) * f.regressor_length;
                }
                const LnsWord* w = words.rows[r];
                for (std::int64_t i = 0; i < words.counts[r]; ++i) {
                    d[i] = row.carries == Carries::words_written ? doubles_carried(ar).store(w[i]) : ar.to_double(w[i]);
                }
            }
        });
    }
};
