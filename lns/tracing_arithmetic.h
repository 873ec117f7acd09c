// An arithmetic that writes down every operation of another, in order: its kind, operands,
// result value and status, the golden vectors that a hardware model is checked against. The
// results are those of the arithmetic it wraps, bit for bit.
#pragma once

#include <cstdint>

#include "lns/arithmetic.h"
#include "lns/monitoring_arithmetic.h"

// Where a trace goes: two column-major tables that the caller provides, each with room for a
// number of rows. Rows past the room are counted but not written, so that a first run with no
// room finds the sizes and a second one fills tables of those sizes.
//   operations  op_room x TRACE_OP_COLUMNS: step, kind (OpKind), a, b, result, status; a is the
//               double converted for from_double, b is 0 for sqrt and from_double
//   words       word_room x TRACE_WORD_COLUMNS: step, 0 for an input (words as the update finds
//               them, after the conversion) or 1 for an output (as it leaves them, before the
//               conversion back), the argument (1-based position in the plug-in's call), the
//               element within it (0-based), the word
//   calls       call_room x TRACE_CALL_COLUMNS: step, the argument (1-based), the element (0-based),
//               the double: every element of the K arrays as the traced step finds them, the
//               call that a replay of the step starts from (written only where counts is set)
// Values are carried as in the plug-ins' arrays: words as integers (negative numbers
// sign-extended), an IEEE double as itself.
enum TraceOpColumn : int { TRACE_OP_STEP, TRACE_OP_KIND, TRACE_OP_A, TRACE_OP_B, TRACE_OP_RESULT, TRACE_OP_STATUS,
                           TRACE_OP_COLUMNS };
enum TraceWordColumn : int { TRACE_WORD_STEP, TRACE_WORD_IO, TRACE_WORD_ARGUMENT, TRACE_WORD_ELEMENT, TRACE_WORD_VALUE,
                             TRACE_WORD_COLUMNS };
enum TraceCallColumn : int { TRACE_CALL_STEP, TRACE_CALL_ARGUMENT, TRACE_CALL_ELEMENT, TRACE_CALL_VALUE,
                             TRACE_CALL_COLUMNS };

struct TraceBuffer {
    double* operations = nullptr;
    std::int64_t op_room = 0, op_count = 0;
    double* words = nullptr;
    std::int64_t word_room = 0, word_count = 0;
    std::int64_t step = 0;  // written in the first column; set by the run
    double* calls = nullptr;
    std::int64_t call_room = 0, call_count = 0;
    // The plug-in's arrays, to tell which argument a converted array is part of, and their
    // elements (null: the call is not written down).
    double* const* data = nullptr;
    int array_count = 0;
    const std::int64_t* counts = nullptr;

    void operation(OpKind kind, double a, double b, double result, LnsStatus status) noexcept
    {
        const double row[TRACE_OP_COLUMNS] = {static_cast<double>(step), static_cast<double>(kind), a, b, result,
                                              static_cast<double>(status)};
        put_row(operations, op_room, op_count, row);
    }

    // The count words at a (carried in doubles) as inputs (io 0) or outputs (io 1) of the step.
    void array_words(int io, const double* a, std::int64_t count) noexcept
    {
        int argument = 0;
        std::int64_t offset = 0;
        locate(a, argument, offset);
        for (std::int64_t i = 0; i < count; ++i) {
            const double row[TRACE_WORD_COLUMNS] = {static_cast<double>(step), static_cast<double>(io),
                                                    static_cast<double>(argument), static_cast<double>(offset + i),
                                                    a[i]};
            put_row(words, word_room, word_count, row);
        }
    }

    // Every element of the arrays as they are now, the step's call (nothing when counts is null).
    void call_arrays() noexcept
    {
        for (int k = 0; counts != nullptr && k < array_count; ++k) {
            for (std::int64_t i = 0; i < counts[k]; ++i) {
                const double row[TRACE_CALL_COLUMNS] = {static_cast<double>(step), static_cast<double>(k + 1),
                                                        static_cast<double>(i), data[k][i]};
                put_row(calls, call_room, call_count, row);
            }
        }
    }

private:
    // Row count of a column-major table with room rows, written while there is room.
    template <int Columns>
    static void put_row(double* table, std::int64_t room, std::int64_t& count, const double (&row)[Columns]) noexcept
    {
        if (count < room) {
            for (int j = 0; j < Columns; ++j) {
                table[count + j * room] = row[j];
            }
        }
        ++count;
    }

    // The argument whose array holds a: the one that starts last at or before it (arrays do
    // not overlap). 0 when none does.
    void locate(const double* a, int& argument, std::int64_t& offset) const noexcept
    {
        const auto at = reinterpret_cast<std::uintptr_t>(a);
        std::uintptr_t best = 0;
        for (int k = 0; k < array_count; ++k) {
            const auto start = reinterpret_cast<std::uintptr_t>(data[k]);
            if (data[k] != nullptr && start <= at && (argument == 0 || start > best)) {
                best = start;
                argument = k + 1;
            }
        }
        offset = argument == 0 ? 0 : static_cast<std::int64_t>((at - best) / sizeof(double));
    }
};

// Each operation is written down once: through its status form where A has one (the status-free
// form then derives from it), else as A computes it, its result classed (A::status_of).
template <DescribedArithmetic A>
class TracingArithmetic {
public:
    using Value = typename A::Value;
    using Carried = typename A::Carried;
    static constexpr const char* name = A::name;

    // trace must outlive this arithmetic.
    TracingArithmetic(const A& inner, TraceBuffer& trace) noexcept : inner_(inner), trace_(&trace) {}

    Value mul(Value a, Value b) const noexcept
    {
        return either(OpKind::mul, a, b, [&](const auto& i) { return i.mul_with_status(a, b); },
                      [&](const auto& i) { return i.mul(a, b); });
    }
    Value div(Value a, Value b) const noexcept
    {
        return either(OpKind::div, a, b, [&](const auto& i) { return i.div_with_status(a, b); },
                      [&](const auto& i) { return i.div(a, b); });
    }
    Value add(Value a, Value b) const noexcept
    {
        return either(OpKind::add, a, b, [&](const auto& i) { return i.add_with_status(a, b); },
                      [&](const auto& i) { return i.add(a, b); });
    }
    Value sub(Value a, Value b) const noexcept
    {
        return either(OpKind::sub, a, b, [&](const auto& i) { return i.sub_with_status(a, b); },
                      [&](const auto& i) { return i.sub(a, b); });
    }
    Value sqrt(Value a) const noexcept
    {
        return either(OpKind::sqrt, a, Value{}, [&](const auto& i) { return i.sqrt_with_status(a); },
                      [&](const auto& i) { return i.sqrt(a); });
    }
    Value from_double(double x) const noexcept
    {
        if constexpr (ArithmeticWithStatus<A>) {
            return from_double_with_status(x).word;
        } else {
            const Value v = inner_.from_double(x);
            trace_->operation(OpKind::from_double, x, 0.0, inner_.store(v), inner_.status_of(v));
            return v;
        }
    }
    double to_double(Value a) const noexcept { return inner_.to_double(a); }

    ResultOf<A> mul_with_status(Value a, Value b) const noexcept requires ArithmeticWithStatus<A>
    { return traced(OpKind::mul, a, b, inner_.mul_with_status(a, b)); }
    ResultOf<A> div_with_status(Value a, Value b) const noexcept requires ArithmeticWithStatus<A>
    { return traced(OpKind::div, a, b, inner_.div_with_status(a, b)); }
    ResultOf<A> add_with_status(Value a, Value b) const noexcept requires ArithmeticWithStatus<A>
    { return traced(OpKind::add, a, b, inner_.add_with_status(a, b)); }
    ResultOf<A> sub_with_status(Value a, Value b) const noexcept requires ArithmeticWithStatus<A>
    { return traced(OpKind::sub, a, b, inner_.sub_with_status(a, b)); }
    ResultOf<A> sqrt_with_status(Value a) const noexcept requires ArithmeticWithStatus<A>
    { return traced(OpKind::sqrt, a, Value{}, inner_.sqrt_with_status(a)); }
    ResultOf<A> from_double_with_status(double x) const noexcept requires ArithmeticWithStatus<A>
    {
        const ResultOf<A> r = inner_.from_double_with_status(x);
        trace_->operation(OpKind::from_double, x, 0.0, inner_.store(r.word), r.status);
        return r;
    }

    Value load(Carried c) const noexcept { return inner_.load(c); }
    Carried store(Value a) const noexcept { return inner_.store(a); }

    const A& inner() const noexcept { return inner_; }
    TraceBuffer& trace() const noexcept { return *trace_; }

private:
    template <class WithStatus, class Plain>
    Value either(OpKind kind, Value a, Value b, WithStatus with_status, Plain plain) const noexcept
    {
        if constexpr (ArithmeticWithStatus<A>) {
            return traced(kind, a, b, with_status(inner_)).word;
        } else {
            const Value v = plain(inner_);
            trace_->operation(kind, inner_.store(a), inner_.store(b), inner_.store(v), inner_.status_of(v));
            return v;
        }
    }

    ResultOf<A> traced(OpKind kind, Value a, Value b, ResultOf<A> r) const noexcept
    {
        trace_->operation(kind, inner_.store(a), inner_.store(b), inner_.store(r.word), r.status);
        return r;
    }

    A inner_;
    TraceBuffer* trace_;
};
