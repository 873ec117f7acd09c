// The conversions of a step in the observing arithmetics: a monitored step checks the watched
// array (theta) as it goes back to doubles; a traced step writes down the words the update
// starts from and those it leaves. Both convert every element on every step, with no memo, so
// that every conversion is an operation of the arithmetic and is observed.
#pragma once

#include <cstdint>

#include "gateway/step_conversions.h"
#include "lns/monitoring_arithmetic.h"
#include "lns/tracing_arithmetic.h"

template <class A>
void step_to_doubles(const MonitoringArithmetic<A>& ar, ConversionMemo*, double* a, std::int64_t count) noexcept
{
    ar.check_watched(a, count);
    for (std::int64_t i = 0; i < count; ++i) {
        a[i] = ar.to_double(ar.load(a[i]));
    }
}

template <class A>
void step_to_values(const TracingArithmetic<A>& ar, ConversionMemo*, double* a, std::int64_t count) noexcept
{
    for (std::int64_t i = 0; i < count; ++i) {
        a[i] = ar.store(ar.from_double(a[i]));
    }
    ar.trace().array_words(0, a, count);
}

template <class A>
void step_to_doubles(const TracingArithmetic<A>& ar, ConversionMemo*, double* a, std::int64_t count) noexcept
{
    ar.trace().array_words(1, a, count);
    for (std::int64_t i = 0; i < count; ++i) {
        a[i] = ar.to_double(ar.load(a[i]));
    }
}
