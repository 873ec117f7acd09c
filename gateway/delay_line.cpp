// Delay lines: one block per time instant, written backwards, never split at the buffer's end.
#include "gateway/delay_line.h"

void delay_push(double* buffer, std::int32_t length, double* new_samples, double* prev_samples,
                std::int32_t channels, std::int32_t& position, std::int32_t difference) noexcept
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

void delay_gather(double* raw, std::int64_t offset, const double* buffer, std::int64_t position,
                  std::int32_t length, std::int32_t channels, std::int32_t blocks, std::int64_t stride) noexcept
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
