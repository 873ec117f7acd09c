// Whether a core run in IEEE double and a test's own double model agree within a few roundings:
// both perform the same operations in the same order, so anything more is a different algorithm.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

inline ::testing::AssertionResult same_to_double_rounding(const char* what, std::size_t k, double core, double model)
{
    if (std::fabs(core - model) <= 1e-13 * std::fabs(model) + 1e-300) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << what << "[" << k << "]: core " << core << ", model " << model;
}
