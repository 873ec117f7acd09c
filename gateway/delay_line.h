// Sample delay lines: circular buffers of one block per time instant, written backwards.
#pragma once

#include <cstdint>

// Pushes one block of `channels` samples at `position` and moves `position` back by one block.
// With `difference` nonzero the buffer receives new minus previous raw sample, `prev_samples`
// takes the raw samples, and `new_samples` holds its raw values again on return.
// A line of length <= 0 is never written.
void delay_push(double* buffer, std::int32_t length, double* new_samples, double* prev_samples,
                std::int32_t channels, std::int32_t& position, std::int32_t difference) noexcept;

// Copies `blocks` blocks, newest first (the block starting at position + channels), into
// raw[offset + d * stride + i]. A block is never read across the end of the buffer.
// position may lie up to one line length past the last block (a caller skips blocks by adding
// whole blocks to its write position): with lines of more than 2^30 elements that sum leaves
// the 32-bit range, so it is taken in 64 bits and brought back into the line here.
void delay_gather(double* raw, std::int64_t offset, const double* buffer, std::int64_t position,
                  std::int32_t length, std::int32_t channels, std::int32_t blocks, std::int64_t stride) noexcept;
