// Element (i, j), 1-based, of an n-by-n column-major array with leading dimension n.
#pragma once

#include <cstdint>

constexpr std::int64_t estim_c_at(std::int32_t n, std::int32_t i, std::int32_t j) noexcept
{
    return (i - 1) + static_cast<std::int64_t>(j - 1) * n;
}
