// An arithmetic that watches the results of another and returns them unchanged: per operation
// kind, how many results had each status, the step at which each status first came, and the
// range of the logs of the results that are numbers. What a run needs to say where it
// saturated, flushed to zero or went invalid, without changing a bit of it.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "lns/arithmetic.h"
#include "lns/lns_word.h"

// The operation kinds with a result status, in the order the records and the traces number them.
enum class OpKind : int { mul, div, sqrt, add, sub, from_double };
inline constexpr int OP_KIND_COUNT = 6;
inline constexpr const char* OP_KIND_NAMES[OP_KIND_COUNT] = {"mul", "div", "sqrt", "add", "sub", "from_double"};
inline constexpr int LNS_STATUS_COUNT = 8;  // LnsStatus pos .. neg_underflow

// A result that stands for a number (in range or saturated) has a log; zero and invalid have none.
constexpr bool status_has_log(LnsStatus s) noexcept
{
    return s == LnsStatus::pos || s == LnsStatus::neg || s == LnsStatus::pos_overflow || s == LnsStatus::neg_overflow;
}

struct KindRecord {
    std::int64_t count[LNS_STATUS_COUNT] = {};
    std::int64_t first_step[LNS_STATUS_COUNT] = {};  // 0: the status never came
    double log_min = std::numeric_limits<double>::infinity();   // log2 |result|; +inf: no number yet
    double log_max = -std::numeric_limits<double>::infinity();
};

// What a monitored run keeps. step is the run's step (1-based), set by the run before each step.
// watched (null: none) is the array whose values the conversion back to doubles checks, the
// first watched_count of them: watched_invalid is set when one of them is invalid or not finite.
struct MonitorRecord {
    KindRecord kinds[OP_KIND_COUNT];
    std::int64_t step = 1;
    const double* watched = nullptr;
    std::int64_t watched_count = 0;
    bool watched_invalid = false;

    void note(OpKind kind, LnsStatus status, double log2_magnitude) noexcept
    {
        KindRecord& k = kinds[static_cast<int>(kind)];
        const auto s = static_cast<int>(status);
        if (k.count[s]++ == 0) {
            k.first_step[s] = step;
        }
        if (status_has_log(status)) {
            k.log_min = log2_magnitude < k.log_min ? log2_magnitude : k.log_min;
            k.log_max = log2_magnitude > k.log_max ? log2_magnitude : k.log_max;
        }
    }
};

// A monitor over an arithmetic reads what its description says of a value (lns/arithmetic.h):
// log2_magnitude, is_invalid, and for one without statuses status_of.
template <DescribedArithmetic A>
class MonitoringArithmetic {
public:
    using Value = typename A::Value;
    using Carried = typename A::Carried;
    static constexpr const char* name = A::name;

    // record must outlive this arithmetic; it is added to, never reset.
    MonitoringArithmetic(const A& inner, MonitorRecord& record) noexcept : inner_(inner), record_(&record) {}

    // With statuses, the inner arithmetic's own; else its results are classed (status_of).
    Value mul(Value a, Value b) const noexcept
    {
        return either(OpKind::mul, [&](const auto& i) { return i.mul_with_status(a, b); },
                      [&](const auto& i) { return i.mul(a, b); });
    }
    Value div(Value a, Value b) const noexcept
    {
        return either(OpKind::div, [&](const auto& i) { return i.div_with_status(a, b); },
                      [&](const auto& i) { return i.div(a, b); });
    }
    Value add(Value a, Value b) const noexcept
    {
        return either(OpKind::add, [&](const auto& i) { return i.add_with_status(a, b); },
                      [&](const auto& i) { return i.add(a, b); });
    }
    Value sub(Value a, Value b) const noexcept
    {
        return either(OpKind::sub, [&](const auto& i) { return i.sub_with_status(a, b); },
                      [&](const auto& i) { return i.sub(a, b); });
    }
    Value sqrt(Value a) const noexcept
    {
        return either(OpKind::sqrt, [&](const auto& i) { return i.sqrt_with_status(a); },
                      [&](const auto& i) { return i.sqrt(a); });
    }
    // The conversion of a NaN keeps the inner arithmetic's result (in an LNS the word of -1.0,
    // whose status says nothing wrong) but is noted as invalid: the double read was no number.
    Value from_double(double x) const noexcept
    {
        if constexpr (ArithmeticWithStatus<A>) {
            return from_double_with_status(x).word;
        } else {
            return noted_classed(OpKind::from_double, inner_.from_double(x));
        }
    }
    double to_double(Value a) const noexcept { return inner_.to_double(a); }

    ResultOf<A> mul_with_status(Value a, Value b) const noexcept requires ArithmeticWithStatus<A>
    { return noted(OpKind::mul, inner_.mul_with_status(a, b)); }
    ResultOf<A> div_with_status(Value a, Value b) const noexcept requires ArithmeticWithStatus<A>
    { return noted(OpKind::div, inner_.div_with_status(a, b)); }
    ResultOf<A> add_with_status(Value a, Value b) const noexcept requires ArithmeticWithStatus<A>
    { return noted(OpKind::add, inner_.add_with_status(a, b)); }
    ResultOf<A> sub_with_status(Value a, Value b) const noexcept requires ArithmeticWithStatus<A>
    { return noted(OpKind::sub, inner_.sub_with_status(a, b)); }
    ResultOf<A> sqrt_with_status(Value a) const noexcept requires ArithmeticWithStatus<A>
    { return noted(OpKind::sqrt, inner_.sqrt_with_status(a)); }
    ResultOf<A> from_double_with_status(double x) const noexcept requires ArithmeticWithStatus<A>
    {
        const ResultOf<A> r = inner_.from_double_with_status(x);
        if (std::isnan(x)) {
            record_->note(OpKind::from_double, LnsStatus::invalid, 0.0);
            return r;
        }
        return noted(OpKind::from_double, r);
    }

    Value load(Carried c) const noexcept { return inner_.load(c); }
    Carried store(Value a) const noexcept { return inner_.store(a); }

    const A& inner() const noexcept { return inner_; }
    MonitorRecord& record() const noexcept { return *record_; }

    // The check of the watched array as it goes back to doubles: any invalid value among its
    // first watched_count elements of carried values a.
    void check_watched(const Carried* a, std::int64_t count) const noexcept
    {
        if (a != record_->watched) {
            return;
        }
        const std::int64_t n = count < record_->watched_count ? count : record_->watched_count;
        for (std::int64_t i = 0; i < n; ++i) {
            record_->watched_invalid |= inner_.is_invalid(inner_.load(a[i]));
        }
    }

private:
    // One operation noted: through its status form where A has one, else its result classed.
    // Each form is a generic lambda, so the one A lacks is never instantiated.
    template <class WithStatus, class Plain>
    Value either(OpKind kind, WithStatus with_status, Plain plain) const noexcept
    {
        if constexpr (ArithmeticWithStatus<A>) {
            return noted(kind, with_status(inner_)).word;
        } else {
            return noted_classed(kind, plain(inner_));
        }
    }

    ResultOf<A> noted(OpKind kind, ResultOf<A> r) const noexcept
    {
        record_->note(kind, r.status, status_has_log(r.status) ? inner_.log2_magnitude(r.word) : 0.0);
        return r;
    }

    Value noted_classed(OpKind kind, Value v) const noexcept
    {
        const LnsStatus s = inner_.status_of(v);
        record_->note(kind, s, status_has_log(s) ? inner_.log2_magnitude(v) : 0.0);
        return v;
    }

    A inner_;
    MonitorRecord* record_;
};
