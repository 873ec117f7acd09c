// Regressor assembly: the current output block, then the lag groups in the grouped or interleaved layout.
#include "gateway/regressor.h"

#include "gateway/delay_line.h"

namespace {

// Sums of products of 32-bit fields fit in 64 bits only term by term; saturate rather than overflow.
std::int64_t add_saturating(std::int64_t a, std::int64_t b) noexcept
{
    if (b > 0 && a > INT64_MAX - b) {
        return INT64_MAX;
    }
    if (b < 0 && a < INT64_MIN - b) {
        return INT64_MIN;
    }
    return a + b;
}

std::int64_t product(std::int32_t a, std::int32_t b) noexcept
{
    return static_cast<std::int64_t>(a) * b;
}

std::int64_t max64(std::int64_t a, std::int64_t b) noexcept { return a > b ? a : b; }

// Stride of the interleaved pairs: one input block and one past-output block per lag.
std::int64_t interleave_stride(const StateFields& f) noexcept
{
    return (f.u_lags > 0 ? f.u_channels : 0) + static_cast<std::int64_t>(f.y_lags > 0 ? f.y_channels : 0);
}

// One past the last entry written by `blocks` blocks of `channels` from `offset` with `stride`.
std::int64_t group_end(std::int64_t offset, std::int32_t channels, std::int32_t blocks, std::int64_t stride) noexcept
{
    if (blocks <= 0 || channels <= 0) {
        return 0;
    }
    // (blocks - 1) * stride < 2^63 for 32-bit blocks and a stride of two 32-bit channel counts.
    return add_saturating(add_saturating(offset, (static_cast<std::int64_t>(blocks) - 1) * stride), channels);
}

// A group is gathered only for a positive lag count; otherwise it has no entries.
std::int64_t group_entries(std::int32_t lags, std::int32_t channels) noexcept
{
    return lags > 0 ? product(lags, channels) : 0;
}

}  // namespace

std::int64_t regressor_entries(const StateFields& f) noexcept
{
    std::int64_t a = f.y_channels;
    a = add_saturating(a, group_entries(f.u_lags, f.u_channels));
    a = add_saturating(a, group_entries(f.y_lags, f.y_channels));
    a = add_saturating(a, group_entries(f.w_lags, f.w_channels));
    a = add_saturating(a, group_entries(f.e_lags, f.y_channels));
    return a;
}

std::int64_t regressor_extent(const StateFields& f) noexcept
{
    const std::int64_t entries = regressor_entries(f);
    if (f.interleave == 0) {
        return entries;
    }
    // The lag pairs may run past the tail or leave gaps; the tail groups end at `entries`.
    const std::int64_t s = interleave_stride(f);
    const std::int64_t ny = f.y_channels;
    const std::int64_t u_end = group_end(ny, f.u_channels, f.u_lags, s);
    const std::int64_t y_offset = ny + (f.u_lags > 0 ? f.u_channels : 0);
    const std::int64_t y_end = group_end(y_offset, f.y_channels, f.y_lags, s);
    return max64(max64(entries, ny), max64(u_end, y_end));
}

void build_regressor(const RegressorWork& w, const double* u_line, const double* y_line,
                     const double* w_line, const double* e_line, const StateFields& f) noexcept
{
    const std::int32_t nu = f.u_channels;
    const std::int32_t ny = f.y_channels;
    const std::int32_t nw = f.w_channels;
    // First positions and offsets stay in 64 bits: u_delay * nu + u_position reaches about twice
    // u_length, past the 32-bit range once a line holds more than 2^30 elements.
    const std::int64_t u_first = product(f.u_delay, nu) + f.u_position;
    const std::int64_t y_first = static_cast<std::int64_t>(ny) + f.y_position;

    delay_gather(w.raw, 0, y_line, f.y_position, f.y_length, ny, 1, ny);

    std::int64_t tail = ny;
    if (f.interleave == 0) {
        if (f.u_lags > 0) {
            delay_gather(w.raw, tail, u_line, u_first, f.u_length, nu, f.u_lags, nu);
            tail += product(f.u_lags, nu);
        }
        if (f.y_lags > 0) {
            delay_gather(w.raw, tail, y_line, y_first, f.y_length, ny, f.y_lags, ny);
            tail += product(f.y_lags, ny);
        }
    } else {
        const std::int64_t s = interleave_stride(f);
        std::int64_t pair = ny;
        if (f.u_lags > 0) {
            delay_gather(w.raw, pair, u_line, u_first, f.u_length, nu, f.u_lags, s);
            pair += nu;
            tail += product(f.u_lags, nu);
        }
        if (f.y_lags > 0) {
            delay_gather(w.raw, pair, y_line, y_first, f.y_length, ny, f.y_lags, s);
            tail += product(f.y_lags, ny);
        }
    }
    if (f.w_lags > 0) {
        delay_gather(w.raw, tail, w_line, f.w_position, f.w_length, nw, f.w_lags, nw);
        tail += product(f.w_lags, nw);
    }
    if (f.e_lags > 0) {
        delay_gather(w.raw, tail, e_line, f.e_position, f.e_length, ny, f.e_lags, ny);
    }
}
