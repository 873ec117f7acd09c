// Delay lines: one block per time instant, written backwards, never split at the buffer's end.
#include "gateway/delay_line.h"

void delay_push_blocks(double* buffer, std::int32_t length, double* new_samples, double* prev_samples,
                       std::int32_t channels, std::int32_t& position, std::int32_t difference) noexcept
{
    delay_line_detail::push(buffer, length, new_samples, prev_samples, channels, position, difference);
}

void delay_gather_blocks(double* raw, std::int64_t offset, const double* buffer, std::int64_t position,
                         std::int32_t length, std::int32_t channels, std::int32_t blocks, std::int64_t stride) noexcept
{
    delay_line_detail::gather(raw, offset, buffer, position, length, channels, blocks, stride);
}
