// Sample delay lines: circular buffers of one block per time instant, written backwards.
#pragma once

#include <cstdint>
#include <type_traits>

// The bodies of delay_push and delay_gather for a count of channels that is an int32 or a
// constant: a step pushes four lines and gathers up to five, mostly of one channel, and for one
// channel the call and the loops around its sample cost more than the sample, so that case is
// compiled inline with the count as a constant.
namespace delay_line_detail {

using OneChannel = std::integral_constant<std::int32_t, 1>;

template <class Channels>
void push(double* buffer, std::int32_t length, double* new_samples, double* prev_samples, Channels channels,
          std::int32_t& position, std::int32_t difference) noexcept
{
    if (length <= 0) {
        return;
    }
    if (difference != 0) {
        for (std::int32_t i = 0; i < channels; ++i) {
            const double t = new_samples[i];
            new_samples[i] = t - prev_samples[i];
            prev_samples[i] = t;
        }
    }
    for (std::int32_t i = 0; i < channels; ++i) {
        buffer[static_cast<std::int64_t>(position) + i] = new_samples[i];
    }
    // 64-bit so that no value of the fields can overflow; checked calls stay far inside int32.
    std::int64_t next = static_cast<std::int64_t>(position) - channels;
    if (next < 0) {
        next = static_cast<std::int64_t>(length) - channels;
    }
    position = static_cast<std::int32_t>(next);
    if (difference != 0) {
        for (std::int32_t i = 0; i < channels; ++i) {
            new_samples[i] = prev_samples[i];
        }
    }
}

template <class Channels>
void gather(double* raw, std::int64_t offset, const double* buffer, std::int64_t position, std::int32_t length,
            Channels channels, std::int32_t blocks, std::int64_t stride) noexcept
{
    // One subtraction each brings start and every block back into the line: the callers' skips
    // stay below one line length, and no block starts a whole length past start.
    std::int64_t start = position + channels;
    if (start >= length) {
        start -= length;
    }
    for (std::int32_t d = 0; d < blocks; ++d) {
        std::int64_t src = start + static_cast<std::int64_t>(d) * channels;
        if (src >= length) {
            src -= length;
        }
        const std::int64_t dst = offset + static_cast<std::int64_t>(d) * stride;
        for (std::int32_t i = 0; i < channels; ++i) {
            raw[dst + i] = buffer[src + i];
        }
    }
}

}  // namespace delay_line_detail

// The forms for any count of channels, out of line.
void delay_push_blocks(double* buffer, std::int32_t length, double* new_samples, double* prev_samples,
                       std::int32_t channels, std::int32_t& position, std::int32_t difference) noexcept;
void delay_gather_blocks(double* raw, std::int64_t offset, const double* buffer, std::int64_t position,
                         std::int32_t length, std::int32_t channels, std::int32_t blocks, std::int64_t stride) noexcept;

// Pushes one block of `channels` samples at `position` and moves `position` back by one block.
// With `difference` nonzero the buffer receives new minus previous raw sample, `prev_samples`
// takes the raw samples, and `new_samples` holds its raw values again on return.
// A line of length <= 0 is never written.
inline void delay_push(double* buffer, std::int32_t length, double* new_samples, double* prev_samples,
                       std::int32_t channels, std::int32_t& position, std::int32_t difference) noexcept
{
    if (channels == 1) {
        delay_line_detail::push(buffer, length, new_samples, prev_samples, delay_line_detail::OneChannel{}, position,
                                difference);
    } else {
        delay_push_blocks(buffer, length, new_samples, prev_samples, channels, position, difference);
    }
}

// Copies `blocks` blocks, newest first (the block starting at position + channels), into
// raw[offset + d * stride + i]. A block is never read across the end of the buffer.
// position may lie up to one line length past the last block (a caller skips blocks by adding
// whole blocks to its write position): with lines of more than 2^30 elements that sum leaves
// the 32-bit range, so it is taken in 64 bits and brought back into the line here.
inline void delay_gather(double* raw, std::int64_t offset, const double* buffer, std::int64_t position,
                         std::int32_t length, std::int32_t channels, std::int32_t blocks, std::int64_t stride) noexcept
{
    if (channels == 1) {
        delay_line_detail::gather(raw, offset, buffer, position, length, delay_line_detail::OneChannel{}, blocks, stride);
    } else {
        delay_gather_blocks(raw, offset, buffer, position, length, channels, blocks, stride);
    }
}
